#include "Dialect.h"

#include <QSqlDriver>

namespace ovantis {

Engine engineOf(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL") ? Engine::Postgres : Engine::Sqlite;
}

QString engineName(Engine engine)
{
    return engine == Engine::Postgres ? QStringLiteral("postgres") : QStringLiteral("sqlite");
}

namespace dialect {

QString serverTime(Engine engine)
{
    if (engine == Engine::Postgres)
        return QStringLiteral("select localtimestamp(3) as date_time");
    return QStringLiteral("select strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime') as date_time");
}

QString dateText(Engine engine, const QString& column)
{
    if (engine == Engine::Postgres)
        return QStringLiteral("to_char(%1, 'YYYY-MM-DD')").arg(column);
    return QStringLiteral("substr(%1, 1, 10)").arg(column);
}

QString lockPerson(Engine engine)
{
    if (engine == Engine::Postgres)
        return QStringLiteral("select bianh from qavo_jbxx where bianh = :bh for update");
    return QStringLiteral("select bianh from qavo_jbxx where bianh = :bh");
}

QString lockNewAssessmentNumbers(Engine engine)
{
    if (engine == Engine::Postgres)
        return QStringLiteral("select pg_advisory_xact_lock(73516002)");
    return {};
}

} // namespace dialect
} // namespace ovantis
