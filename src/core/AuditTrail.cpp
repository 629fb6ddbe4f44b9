#include "AuditTrail.h"

#include "Dialect.h"
#include "WriteTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace ovantis {

namespace {
QString s_operator;
QString s_workstation;

QString nowExpression(Engine engine)
{
    return engine == Engine::Postgres
               ? QStringLiteral("localtimestamp(3)")
               : QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')");
}

} // namespace

void setAuditActor(const QString& operatorCode, const QString& workstation)
{
    s_operator = operatorCode;
    s_workstation = workstation;
}

QString auditWorkstation()
{
    return s_workstation;
}

bool writeAudit(QSqlDatabase& db, const AuditEntry& e, QString* error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into sys_czrz (czsj, yonghdm, gongzz, dongz, bianh, "
                             "qavo_id, shuom) values (%1, :op, :ws, :act, :bh, :id, :text)")
                  .arg(nowExpression(engineOf(db))));
    q.bindValue(QStringLiteral(":op"), s_operator.left(12));
    q.bindValue(QStringLiteral(":ws"), s_workstation.left(50));
    q.bindValue(QStringLiteral(":act"), e.action.left(20));
    q.bindValue(QStringLiteral(":bh"),
                e.bianh.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : e.bianh.left(10));
    q.bindValue(QStringLiteral(":id"), e.qavoId.isValid() && !e.qavoId.isNull()
                                           ? QVariant(e.qavoId.toInt())
                                           : QVariant(QMetaType(QMetaType::Int)));
    q.bindValue(QStringLiteral(":text"), e.description.left(200));
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

bool auditedWrite(const QSqlDatabase& db, const AuditEntry& entry,
                  const std::function<bool(QString* error)>& write, QString* error)
{
    QSqlDatabase conn = db;
    WriteTransaction transaction(conn);
    return transaction.begin(error) && write(error) && writeAudit(conn, entry, error) &&
           transaction.commit(error);
}

bool readAudit(QSqlDatabase& db, const AuditFilter& f, QList<AuditRow>* rows, QString* error)
{
    QString sql = QStringLiteral("select czsj, yonghdm, gongzz, dongz, bianh, qavo_id, shuom "
                                 "from sys_czrz where 1=1");
    if (f.from.isValid())
        sql += QStringLiteral(" and czsj >= :from");
    if (f.to.isValid())
        sql += QStringLiteral(" and czsj < :to");
    if (!f.operatorCode.isEmpty())
        sql += QStringLiteral(" and lower(yonghdm) = lower(:op)");
    if (!f.bianh.isEmpty())
        sql += QStringLiteral(" and bianh = :bh");
    sql += QStringLiteral(" order by czsj desc, id desc limit %1").arg(qMax(1, f.limit));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    if (f.from.isValid())
        q.bindValue(QStringLiteral(":from"), dialect::dayStart(f.from));
    if (f.to.isValid())
        q.bindValue(QStringLiteral(":to"), dialect::dayStart(f.to.addDays(1)));
    if (!f.operatorCode.isEmpty())
        q.bindValue(QStringLiteral(":op"), f.operatorCode);
    if (!f.bianh.isEmpty())
        q.bindValue(QStringLiteral(":bh"), f.bianh);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    rows->clear();
    while (q.next())
        rows->append({dialect::readDateTime(q.value(0)), q.value(1).toString(),
                      q.value(2).toString(), q.value(3).toString(), q.value(4).toString(),
                      q.value(5), q.value(6).toString()});
    return true;
}

QStringList auditOperators(QSqlDatabase& db, QString* error)
{
    QStringList out;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select distinct yonghdm from sys_czrz where yonghdm is not null "
                               "order by yonghdm"))) {
        if (error)
            *error = q.lastError().text();
        return out;
    }
    while (q.next())
        out << q.value(0).toString();
    return out;
}

static QString csvField(QString s)
{
    // A leading =, +, - or @ would be read as a formula by spreadsheet programs.
    if (!s.isEmpty() && QStringLiteral("=+-@").contains(s.front()))
        s.prepend(QLatin1Char('\''));
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) ||
        s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'))) {
        s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        s = QLatin1Char('"') + s + QLatin1Char('"');
    }
    return s;
}

QByteArray auditCsv(const QList<AuditRow>& rows)
{
    QString out = QStringLiteral("时间,操作员,工作站,操作,编号,评估号,说明\r\n");
    for (const AuditRow& r : rows) {
        const QStringList fields{dialect::displayDateTime(r.time),
                                 r.operatorCode,
                                 r.workstation,
                                 r.action,
                                 r.bianh,
                                 r.qavoId.isNull() ? QString() : r.qavoId.toString(),
                                 r.description};
        QStringList quoted;
        for (const QString& f : fields)
            quoted << csvField(f);
        out += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

} // namespace ovantis
