#include "ReferenceValues.h"

#include "AuditTrail.h"
#include "Sql.h"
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
    const auto row =
        sql::firstRow(db,
                      QStringLiteral("select min_value, max_value, danw from qavo_sjzd "
                                     "where biaomc=:bm and duiyzd=:zd"),
                      {{QStringLiteral("bm"), table}, {QStringLiteral("zd"), column}});
    const bool found = row && !row->isEmpty();
    if (exists)
        *exists = found;
    if (found) {
        r.min = row->value(0).isNull() ? QVariant() : QVariant(row->value(0).toDouble());
        r.max = row->value(1).isNull() ? QVariant() : QVariant(row->value(1).toDouble());
        r.unit = row->value(2).toString();
    }
    return r;
}

QString storedDisplayText(const QSqlDatabase& db, const QString& table, const QString& column)
{
    const auto row = sql::firstRow(
        db, QStringLiteral("select duiyz from qavo_sjzd where biaomc=:bm and duiyzd=:zd"),
        {{QStringLiteral("bm"), table}, {QStringLiteral("zd"), column}});
    return row ? row->value(0).toString() : QString();
}

static QVariant boundValue(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QVariant(QMetaType(QMetaType::Double));
    return std::round(v.toDouble() * 100.0) / 100.0;
}

QString referenceRangeProblem(const ReferenceRange& range)
{
    if (!range.min.isNull() && !range.max.isNull() && range.min.toDouble() > range.max.toDouble())
        return QStringLiteral("最小值%1大于最大值%2，请检查!")
            .arg(boundText(range.min), boundText(range.max));
    const QString text = displayText(range);
    if (text.size() > kReferenceTextWidth)
        return QStringLiteral("参考值“%1”共%2个字符,超过了%3个字符,请缩短单位或数值!")
            .arg(text)
            .arg(text.size())
            .arg(kReferenceTextWidth);
    return QString();
}

static bool saveReferenceRangeRow(const QSqlDatabase& db, const QString& table,
                                  const QString& column, const ReferenceRange& range,
                                  QString* error)
{
    const QString text = displayText(range);
    if (const QString problem = referenceRangeProblem(range); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    bool exists = false;
    loadReferenceRange(db, table, column, &exists);
    const QString statement =
        exists ? QStringLiteral("update qavo_sjzd set min_value=:mn, max_value=:mx, danw=:dw, "
                                "duiyz=:yz where biaomc=:bm and duiyzd=:zd")
               : QStringLiteral("insert into qavo_sjzd (biaomc, duiyzd, min_value, max_value, "
                                "danw, duiyz) values (:bm, :zd, :mn, :mx, :dw, :yz)");
    QString why;
    if (sql::rowsChanged(db, statement,
                         {{QStringLiteral("bm"), table},
                          {QStringLiteral("zd"), column},
                          {QStringLiteral("mn"), boundValue(range.min)},
                          {QStringLiteral("mx"), boundValue(range.max)},
                          {QStringLiteral("dw"), range.unit},
                          {QStringLiteral("yz"), text}},
                         &why) < 0) {
        if (error)
            *error = QStringLiteral("参考值保存不成功!\n%1").arg(why);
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
