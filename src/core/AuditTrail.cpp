/*
 * Records who did what in table sys_czrz and reads it back. setAuditActor keeps the operator and
 * workstation in file-level state, and every later writeAudit names them. writeAudit inserts one
 * row stamped by the database's own clock expression and cuts each field to its column width.
 * auditedWrite runs the caller's write, then the entry, then the commit on one connection,
 * stopping at the first failure. readAudit builds a filtered query that returns the newest rows
 * first, auditOperators lists the distinct operators, and auditCsv turns rows into a CSV document.
 */
#include "AuditTrail.h"

#include "ColumnWidths.h"
#include "CsvCell.h"
#include "Dialect.h"
#include "Sql.h"
#include "WriteTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace ovantis {

namespace {
// Empty until setAuditActor runs, so entries written before login carry an empty operator.
QString s_operator;
QString s_workstation;

// Both branches give local time to the millisecond: localtimestamp(3) on PostgreSQL, and
// strftime's %f (seconds with milliseconds) on SQLite.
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
    // The time is spliced in as SQL text because it is an expression, while every other field is
    // bound. left() cuts over-long text instead of failing the insert, so a 22-character action is
    // stored as its first 20. An empty bianh and an invalid or null qavoId are bound as typed
    // nulls.
    return sql::rowsChanged(
               db,
               QStringLiteral("insert into sys_czrz (czsj, yonghdm, gongzz, dongz, bianh, "
                              "qavo_id, shuom) values (%1, :op, :ws, :act, :bh, :id, :text)")
                   .arg(nowExpression(engineOf(db))),
               {{QStringLiteral("op"), s_operator.left(12)},
                {QStringLiteral("ws"), s_workstation.left(50)},
                {QStringLiteral("act"), e.action.left(20)},
                {QStringLiteral("bh"), e.bianh.isEmpty()
                                           ? QVariant(QMetaType(QMetaType::QString))
                                           : QVariant(e.bianh.left(kRecordNumberLength))},
                {QStringLiteral("id"), e.qavoId.isValid() && !e.qavoId.isNull()
                                           ? QVariant(e.qavoId.toInt())
                                           : QVariant(QMetaType(QMetaType::Int))},
                {QStringLiteral("text"), e.description.left(200)}},
               error) >= 0;
}

bool auditedWrite(const QSqlDatabase& db, const AuditEntry& entry,
                  const std::function<bool(QString* error)>& write, QString* error)
{
    // A copy of the handle, because the transaction and writeAudit need a non-const one; it refers
    // to the same connection.
    QSqlDatabase conn = db;
    WriteTransaction transaction(conn);
    // Short-circuits, so the commit is reached only when the write and the entry both succeed, and
    // error holds the first failure's reason.
    return transaction.begin(error) && write(error) && writeAudit(conn, entry, error) &&
           transaction.commit(error);
}

bool readAudit(QSqlDatabase& db, const AuditFilter& f, QList<AuditRow>* rows, QString* error)
{
    // "where 1=1" lets each filter append " and …" without tracking whether it is the first.
    QString statement = QStringLiteral("select czsj, yonghdm, gongzz, dongz, bianh, qavo_id, "
                                       "shuom from sys_czrz where 1=1");
    sql::Params params;
    if (f.from.isValid()) {
        statement += QStringLiteral(" and czsj >= :from");
        params.insert(QStringLiteral("from"), dialect::dayStart(f.from));
    }
    if (f.to.isValid()) {
        statement += QStringLiteral(" and czsj < :to");
        // The upper bound is exclusive at the start of the following day, so entries late on the
        // `to` day are still included.
        params.insert(QStringLiteral("to"), dialect::dayStart(f.to.addDays(1)));
    }
    if (!f.operatorCode.isEmpty()) {
        // lower() on both sides makes the operator match case-insensitive.
        statement += QStringLiteral(" and lower(yonghdm) = lower(:op)");
        params.insert(QStringLiteral("op"), f.operatorCode);
    }
    if (!f.bianh.isEmpty()) {
        statement += QStringLiteral(" and bianh = :bh");
        params.insert(QStringLiteral("bh"), f.bianh);
    }
    // qMax keeps the limit at least 1, so a zero or negative limit still returns the newest row.
    // "id desc" orders entries that share a timestamp.
    statement += QStringLiteral(" order by czsj desc, id desc limit %1").arg(qMax(1, f.limit));
    QSqlQuery q(db);
    if (!sql::exec(q, statement, params, error))
        return false;
    // Cleared only after the query succeeded, so on failure the caller's list is left untouched.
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
    // On failure the list is returned empty with *error set, so an empty result alone does not
    // tell a failure from an empty trail.
    if (!sql::exec(q,
                   QStringLiteral("select distinct yonghdm from sys_czrz where yonghdm is not null "
                                  "order by yonghdm"),
                   {}, error))
        return out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QByteArray auditCsv(const QList<AuditRow>& rows)
{
    QList<QStringList> lines;
    lines.reserve(rows.size());
    for (const AuditRow& r : rows)
        lines << QStringList{dialect::displayDateTime(r.time),
                             r.operatorCode,
                             r.workstation,
                             r.action,
                             r.bianh,
                             r.qavoId.isNull() ? QString() : r.qavoId.toString(),
                             r.description};
    // Splitting the header on commas gives seven columns, in the same order as each row's cells.
    return csvDocument(
        QStringLiteral("时间,操作员,工作站,操作,编号,评估号,说明").split(QLatin1Char(',')), lines);
}

} // namespace ovantis
