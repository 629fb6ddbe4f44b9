#include "ReferenceValues.h"

#include "AuditTrail.h"
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace ovantis {

QString boundText(const QVariant& bound)
{
    if (bound.isNull() || !bound.isValid())
        return {};
    bool ok = false;
    const double v = bound.toString().trimmed().toDouble(&ok);
    if (!ok)
        return {};
    // Two decimals are stored; print them without trailing zeros.
    return QString::number(std::round(v * 100.0) / 100.0, 'f', 2)
        .remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

QString displayText(const ReferenceRange& r)
{
    return boundText(r.min) + QLatin1Char('-') + boundText(r.max) + r.unit;
}

ReferenceRange loadReferenceRange(const QSqlDatabase& db, const QString& table,
                                  const QString& column, bool* exists)
{
    ReferenceRange r;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select min_value, max_value, danw from qavo_sjzd "
                             "where biaomc=:bm and duiyzd=:zd"));
    q.bindValue(QStringLiteral(":bm"), table);
    q.bindValue(QStringLiteral(":zd"), column);
    const bool found = q.exec() && q.next();
    if (exists)
        *exists = found;
    if (found) {
        r.min = q.value(0).isNull() ? QVariant() : QVariant(q.value(0).toDouble());
        r.max = q.value(1).isNull() ? QVariant() : QVariant(q.value(1).toDouble());
        r.unit = q.value(2).toString();
    }
    return r;
}

QString storedDisplayText(const QSqlDatabase& db, const QString& table, const QString& column)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select duiyz from qavo_sjzd where biaomc=:bm and duiyzd=:zd"));
    q.bindValue(QStringLiteral(":bm"), table);
    q.bindValue(QStringLiteral(":zd"), column);
    if (q.exec() && q.next())
        return q.value(0).toString();
    return {};
}

static QVariant boundValue(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QVariant(QMetaType(QMetaType::Double));
    return std::round(v.toDouble() * 100.0) / 100.0;
}

static bool saveReferenceRangeRow(const QSqlDatabase& db, const QString& table,
                                  const QString& column, const ReferenceRange& range,
                                  QString* error)
{
    const QString text = displayText(range);
    if (text.size() > kReferenceTextWidth) {
        if (error)
            *error = QStringLiteral("参考值“%1”共%2个字符,超过了%3个字符,请缩短单位或数值!")
                         .arg(text)
                         .arg(text.size())
                         .arg(kReferenceTextWidth);
        return false;
    }
    bool exists = false;
    loadReferenceRange(db, table, column, &exists);
    QSqlQuery q(db);
    bool prepared = false;
    if (exists) {
        prepared =
            q.prepare(QStringLiteral("update qavo_sjzd set min_value=:mn, max_value=:mx, danw=:dw, "
                                     "duiyz=:yz where biaomc=:bm and duiyzd=:zd"));
    } else {
        prepared =
            q.prepare(QStringLiteral("insert into qavo_sjzd (biaomc, duiyzd, min_value, max_value, "
                                     "danw, duiyz) values (:bm, :zd, :mn, :mx, :dw, :yz)"));
    }
    q.bindValue(QStringLiteral(":bm"), table);
    q.bindValue(QStringLiteral(":zd"), column);
    q.bindValue(QStringLiteral(":mn"), boundValue(range.min));
    q.bindValue(QStringLiteral(":mx"), boundValue(range.max));
    q.bindValue(QStringLiteral(":dw"), range.unit);
    q.bindValue(QStringLiteral(":yz"), text);
    if (!prepared || !q.exec()) {
        if (error)
            *error = QStringLiteral("参考值保存不成功!\n%1").arg(q.lastError().text());
        return false;
    }
    return true;
}

bool saveReferenceRange(const QSqlDatabase& db, const QString& table, const QString& column,
                        const ReferenceRange& range, QString* error)
{
    return auditedWrite(
        db,
        {audit::ReferenceChanged,
         {},
         {},
         table + QLatin1Char('.') + column + QLatin1Char(' ') + displayText(range)},
        [&](QString* e) { return saveReferenceRangeRow(db, table, column, range, e); }, error);
}

} // namespace ovantis
