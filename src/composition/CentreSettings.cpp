#include "CentreSettings.h"

#include "AuditTrail.h"
#include "Sql.h"
#include "WriteTransaction.h"

#include "Jpeg.h"

#include <QFile>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>

namespace ovantis::composition {

using namespace ovantis::report;

namespace {

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

std::optional<CentreDetails> loadCentre(const QSqlDatabase& db, QString* error)
{
    QSqlQuery q(db);
    if (!sql::exec(q, QStringLiteral("select danwmc,dizl,beiz from qavo_pgzx"))) {
        fail(error, sql::reason(q));
        return std::nullopt;
    }
    CentreDetails d;
    if (q.next()) {
        d.rowExists = true;
        d.danwmc = q.value(0);
        d.dizl = q.value(1);
        d.beiz = q.value(2);
    }
    return d;
}

bool storeCentre(const QSqlDatabase& db, const QString& name, const QString& address,
                 QString* error)
{
    const QString mc = name.trimmed();
    if (mc.isEmpty())
        return fail(error, QStringLiteral("the centre name is empty"));
    WriteTransaction t(db);
    QString why;
    if (!t.begin(&why))
        return fail(error, why);
    QSqlQuery q(db);
    if (!sql::exec(q, QStringLiteral("select count(*) from qavo_pgzx")) || !q.next())
        return fail(error, sql::reason(q));
    const bool empty = q.value(0).toLongLong() == 0;
    q.prepare(empty ? QStringLiteral("insert into qavo_pgzx(danwmc,dizl) values(:mc,:dz)")
                    : QStringLiteral("update qavo_pgzx set danwmc=:mc,dizl=:dz"));
    q.bindValue(QStringLiteral(":mc"), mc);
    q.bindValue(QStringLiteral(":dz"), address.trimmed());
    if (!sql::exec(q))
        return fail(error, sql::reason(q));
    QSqlDatabase conn = db;
    if (!writeAudit(conn, {audit::CentreChanged, {}, {}, name.trimmed()}, &why))
        return fail(error, why);
    if (!t.commit(&why))
        return fail(error, why);
    return true;
}

std::optional<QByteArray> loadCover(const QSqlDatabase& db, QString* error)
{
    QSqlQuery q(db);
    if (!sql::exec(q, QStringLiteral("select  tup_id,beijtp  from sys_bgfm"))) {
        fail(error, sql::reason(q));
        return std::nullopt;
    }
    if (!q.next() || q.value(1).isNull())
        return QByteArray();
    return q.value(1).toByteArray();
}

bool storeCover(const QSqlDatabase& db, const QByteArray& jpeg, QString* error)
{
    if (jpeg.isEmpty())
        return fail(error, QStringLiteral("no picture to store"));
    WriteTransaction t(db);
    QString why;
    if (!t.begin(&why))
        return fail(error, why);
    QSqlQuery q(db);
    if (!sql::exec(q, QStringLiteral("delete from sys_bgfm")))
        return fail(error, sql::reason(q));
    q.prepare(QStringLiteral("insert into sys_bgfm(tup_id,beijtp) values(:tp,:pic)"));
    q.bindValue(QStringLiteral(":tp"), 1);
    q.bindValue(QStringLiteral(":pic"), jpeg);
    if (!sql::exec(q))
        return fail(error, sql::reason(q));
    QSqlDatabase conn = db;
    if (!writeAudit(conn, {audit::CoverChanged, {}, {}, QString()}, &why))
        return fail(error, why);
    if (!t.commit(&why))
        return fail(error, why);
    return true;
}

QByteArray coverJpegFromFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, file.errorString());
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (looksLikeJpeg(bytes) && !decodeJpeg(bytes).isNull())
        return bytes;
    const QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        fail(error, QStringLiteral("%1 is no picture that can be read").arg(path));
        return {};
    }
    return encodeJpeg(image, 90, error);
}

} // namespace ovantis::composition
