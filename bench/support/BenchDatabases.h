#pragma once
// What the benchmarks over a large register share: the engines they run on, the numbers 1..n as
// a statement's rows on either engine, the population statements run in one transaction, and the
// throwaway PostgreSQL database dropped at the end.

#include "Connection.h"
#include "DatabaseCreator.h"
#include "Settings.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

#include <cstdio>
#include <optional>

namespace ovantis::bench {

// SQLite in folder/Data/<name>.db.
inline ConnectionSettings sqliteSettings(const QString& folder, const QString& name)
{
    ConnectionSettings s;
    s.folder = folder;
    QDir(folder).mkpath(QStringLiteral("Data"));
    s.databaseName = name;
    return s;
}

// PostgreSQL when OVANTIS_TEST_PG_PORT names a server (host OVANTIS_TEST_PG_HOST, default
// 127.0.0.1; user OVANTIS_TEST_PG_USER, default postgres), in a database of its own named
// <prefix><8 random characters>.
inline std::optional<ConnectionSettings> postgresSettings(const QString& prefix)
{
    if (!qEnvironmentVariableIsSet("OVANTIS_TEST_PG_PORT"))
        return std::nullopt;
    ConnectionSettings pg;
    pg.driver = QStringLiteral("postgres");
    pg.serverName = qEnvironmentVariable("OVANTIS_TEST_PG_HOST", QStringLiteral("127.0.0.1")) +
                    QLatin1Char(',') + qEnvironmentVariable("OVANTIS_TEST_PG_PORT");
    pg.userId = qEnvironmentVariable("OVANTIS_TEST_PG_USER", QStringLiteral("postgres"));
    pg.databaseName = prefix + QUuid::createUuid().toString(QUuid::Id128).left(8);
    return pg;
}

// Creates the database as the program does and opens it under the connection name; false with
// *error when either fails.
inline bool createAndOpen(const ConnectionSettings& s, const QString& connectionName,
                          QString* error)
{
    return createDatabase(s, QStringLiteral("bench"), error) == CreateResult::Created &&
           openConnection(s, connectionName, error);
}

// "with n(i) as (...) ": the rows i = 1..n, to be followed by a select from n.
inline QString numbers(qint64 n, bool postgres)
{
    return postgres ? QStringLiteral("with n(i) as (select generate_series(1, %1)) ").arg(n)
                    : QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 "
                                     "from n where i < %1) ")
                          .arg(n);
}

// Runs the statements in one transaction and analyzes the tables; false (after printing the
// database's reason) when one fails.
inline bool populate(QSqlDatabase& db, const QStringList& statements)
{
    db.transaction();
    for (const QString& sql : statements) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            std::fprintf(stderr, "populate: %s\n", qPrintable(q.lastError().text()));
            db.rollback();
            return false;
        }
    }
    db.commit();
    QSqlQuery(db).exec(QStringLiteral("analyze"));
    return true;
}

// Drops a benchmark's PostgreSQL database; nothing for SQLite (its folder goes with the run).
inline void dropDatabase(const ConnectionSettings& s)
{
    if (!s.isPostgres())
        return;
    {
        QSqlDatabase admin =
            prepareConnection(s, QStringLiteral("drop"), QStringLiteral("postgres"));
        if (admin.open())
            QSqlQuery(admin).exec(
                QStringLiteral("drop database if exists \"%1\" with (force)").arg(s.databaseName));
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("drop"));
}

} // namespace ovantis::bench
