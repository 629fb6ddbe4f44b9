/*
 * Implements the throwaway database. The constructor fills ConnectionSettings either for SQLite in
 * the temporary folder or for the PostgreSQL server named by environment variables. create()
 * writes inifile.ini and runs the program's own creation code. open() hands out named connections
 * and remembers their names. The destructor closes every remembered connection and, for a
 * PostgreSQL database that create() made, drops that database.
 */
#include "TestDatabase.h"

#include "Connection.h"
#include "DatabaseCreator.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

namespace ovantis::test {

// The postgres instance appears whenever the port variable is set, even when it is set to an empty
// value.
std::vector<std::string> engines()
{
    std::vector<std::string> out{"sqlite"};
    if (qEnvironmentVariableIsSet("OVANTIS_TEST_PG_PORT"))
        out.push_back("postgres");
    return out;
}

std::string engineParamName(const testing::TestParamInfo<std::string>& info)
{
    return info.param;
}

TestDatabase::TestDatabase(const std::string& engine)
{
    m_settings.folder = m_dir.path();
    if (engine == "postgres") {
        m_settings.driver = QStringLiteral("postgres");
        m_settings.serverName =
            qEnvironmentVariable("OVANTIS_TEST_PG_HOST", QStringLiteral("127.0.0.1")) +
            QLatin1Char(',') + qEnvironmentVariable("OVANTIS_TEST_PG_PORT");
        m_settings.userId =
            qEnvironmentVariable("OVANTIS_TEST_PG_USER", QStringLiteral("postgres"));
        m_settings.password = QString();
        // Each instance gets a fresh name: t_ followed by the first 20 of the UUID's 32 hex
        // digits, so tests sharing one server do not collide.
        m_settings.databaseName =
            QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128).left(20);
    } else {
        m_settings.driver = QStringLiteral("sqlite");
        m_settings.databaseName = QStringLiteral("dwe_qavo");
    }
}

QString TestDatabase::iniPath() const
{
    return m_dir.filePath(QStringLiteral("inifile.ini"));
}

bool TestDatabase::createFirstVersion(QString* error)
{
    // The flag only steers the next create(); it is cleared at once, so any later create() builds
    // the current version.
    m_firstVersion = true;
    const bool ok = create(QStringLiteral("admin-pass"), error);
    m_firstVersion = false;
    return ok;
}

bool TestDatabase::create(const QString& adminPassword, QString* error)
{
    QFile ini(iniPath());
    if (ini.open(QIODevice::WriteOnly)) {
        QString text = QStringLiteral("[data]\nserver_name=%1\ndatabase_name=%2\nUser ID=%3\n"
                                      "Password=%4\ndriver=%5\n")
                           .arg(m_settings.serverName, m_settings.databaseName, m_settings.userId,
                                m_settings.password, m_settings.driver);
        ini.write(text.toUtf8());
    }
    QString err;
    // Only CreateResult::Created counts as success; any other result copies the creator's message
    // into error when the caller asked for it.
    const bool ok =
        (m_firstVersion ? createFirstVersionDatabase(m_settings, adminPassword, &err)
                        : createDatabase(m_settings, adminPassword, &err)) == CreateResult::Created;
    if (!ok && error)
        *error = err;
    // m_created decides whether the destructor drops the PostgreSQL database.
    m_created = ok;
    return ok;
}

QSqlDatabase TestDatabase::open(const QString& connectionName)
{
    QString err;
    if (!openConnection(m_settings, connectionName, &err))
        ADD_FAILURE() << "cannot open test database: " << err.toStdString();
    // The name is recorded even when opening failed, so the destructor still removes that
    // connection.
    if (!m_connections.contains(connectionName))
        m_connections << connectionName;
    // Passing false returns the connection in whatever state openConnection left it, without a
    // second attempt to open it.
    return QSqlDatabase::database(connectionName, false);
}

TestDatabase::~TestDatabase()
{
    for (const QString& name : m_connections) {
        if (QSqlDatabase::contains(name)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }
    // The drop runs from a separate connection to the postgres database, because a database cannot
    // be dropped from a session connected to it; "with (force)" ends any sessions still attached.
    if (m_created && m_settings.isPostgres()) {
        const QString admin = QStringLiteral("test_drop");
        {
            // The inner block destroys this handle before removeDatabase, so Qt does not find the
            // connection still in use.
            QSqlDatabase db = prepareConnection(m_settings, admin, QStringLiteral("postgres"));
            if (db.open()) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("drop database if exists \"%1\" with (force)")
                           .arg(m_settings.databaseName));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(admin);
    }
}

} // namespace ovantis::test
