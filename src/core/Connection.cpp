#include "Connection.h"

#include "Dialect.h"
#include "SchemaUpgrade.h"
#include "SqlScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

namespace ovantis {

QSqlDatabase prepareConnection(const ConnectionSettings& s, const QString& connectionName,
                               const QString& databaseName)
{
    if (s.isPostgres()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(s.host());
        db.setPort(s.port());
        db.setDatabaseName(databaseName);
        db.setUserName(s.userId);
        db.setPassword(s.password);
        // The workstation's name travels as the application name, as it did with the
        // original server's Workstation ID.
        QString app = s.serverName;
        app.replace(QLatin1Char('\\'), QString()).replace(QLatin1Char('\''), QString());
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name='%1'").arg(app));
        db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(databaseName);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    return db;
}

bool openConnection(const ConnectionSettings& s, const QString& connectionName, QString* error,
                    OpenFailure* failure)
{
    if (const QString problem = s.problem(); !problem.isEmpty()) {
        if (error)
            *error = problem;
        if (failure)
            *failure = OpenFailure::Settings;
        return false;
    }
    if (failure)
        *failure = OpenFailure::Connection;
    if (QSqlDatabase::contains(connectionName)) {
        QSqlDatabase::database(connectionName, false).close();
        QSqlDatabase::removeDatabase(connectionName);
    }
    QString name = s.databaseName;
    if (!s.isPostgres()) {
        name = s.sqliteFile();
        if (!QFileInfo::exists(name)) {
            if (error)
                *error = QStringLiteral("database file not found: %1").arg(name);
            return false;
        }
    }
    QSqlDatabase db = prepareConnection(s, connectionName, name);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    const UpgradeResult upgraded = upgradeDatabase(db, s, error);
    if (upgraded == UpgradeResult::TooNew || upgraded == UpgradeResult::Failed) {
        db.close();
        if (failure)
            *failure = OpenFailure::Schema;
        return false;
    }
    if (!runSessionScripts(db, error)) {
        db.close();
        return false;
    }
    if (failure)
        *failure = OpenFailure::None;
    return true;
}

static QStringList scripts(const QString& engine, bool session)
{
    QStringList out;
    const QDir dir(QStringLiteral(":/database"));
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        if (f.startsWith(QLatin1String("session")) != session)
            continue;
        const QStringList parts = f.split(QLatin1Char('.'));
        // name.sql for every engine, name.<engine>.sql for one
        if (parts.size() == 2 || (parts.size() == 3 && parts.at(1) == engine))
            out << dir.filePath(f);
    }
    return out;
}

QStringList creationScripts(const QString& engine)
{
    return scripts(engine, false);
}
QStringList sessionScripts(const QString& engine)
{
    return scripts(engine, true);
}

QString readScript(const QString& resourcePath)
{
    QFile f(resourcePath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

bool runSessionScripts(QSqlDatabase& db, QString* error)
{
    for (const QString& path : sessionScripts(engineName(engineOf(db)))) {
        if (!runSqlScript(db, readScript(path), error))
            return false;
    }
    return true;
}

} // namespace ovantis
