/*
 * Lets a reader on a PostgreSQL hot standby wait for the primary's writes. isStandby asks the
 * server whether it is in recovery. waitForReplay reads the primary's current WAL position once,
 * then polls the standby every 50 ms with one prepared query. It stops when replay reaches that
 * position, when replay is paused, or when the deadline passes.
 */
#include "Standby.h"

#include "Dialect.h"
#include "Sql.h"

#include <QDeadlineTimer>
#include <QSqlQuery>
#include <QThread>

namespace ovantis {

bool isStandby(QSqlDatabase db)
{
    if (engineOf(db) != Engine::Postgres)
        return false;
    QSqlQuery q(db);
    return sql::exec(q, QStringLiteral("select pg_is_in_recovery()")) && q.next() &&
           q.value(0).toBool();
}

bool waitForReplay(QSqlDatabase primary, QSqlDatabase standby, int timeoutMs, QString* error)
{
    // The same connection name means the same connection, so there is nothing to wait for.
    if (primary.connectionName() == standby.connectionName() || !isStandby(standby))
        return true;
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QSqlQuery p(primary);
    if (!sql::exec(p, QStringLiteral("select pg_current_wal_lsn()::text")) || !p.next())
        return fail(QStringLiteral("无法读取主服务器的同步位置。"));
    const QString target = p.value(0).toString();
    const QDeadlineTimer deadline(timeoutMs);
    QSqlQuery q(standby);
    // Before any WAL has been replayed the replay position is null; coalesce turns the comparison
    // into false so the loop keeps waiting.
    if (!q.prepare(QStringLiteral("select coalesce(pg_last_wal_replay_lsn() >= cast(:lsn as "
                                  "pg_lsn), false), pg_is_wal_replay_paused()")))
        return fail(QStringLiteral("无法读取只读服务器的同步位置。"));
    for (;;) {
        q.bindValue(QStringLiteral(":lsn"), target);
        if (!sql::exec(q) || !q.next())
            return fail(QStringLiteral("无法读取只读服务器的同步位置。"));
        const bool reached = q.value(0).toBool();
        const bool paused = q.value(1).toBool();
        // Releases the result so the prepared statement can run again on the next pass with the
        // position bound afresh.
        q.finish();
        if (reached)
            return true;
        if (paused)
            return fail(QStringLiteral("只读服务器已暂停同步，尚未收到主服务器的最新数据。"));
        // Seconds in the message are rounded up: a timeoutMs of 1500 is shown as 2.
        if (deadline.hasExpired())
            return fail(QStringLiteral("只读服务器在 %1 秒内未能赶上主服务器，请稍后重试。")
                            .arg((timeoutMs + 999) / 1000));
        QThread::msleep(50);
    }
}

} // namespace ovantis
