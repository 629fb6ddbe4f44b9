#pragma once
// A throwaway database for one test, created by the same code as the shipped one, on SQLite
// (a file in a temporary folder) or on the PostgreSQL server that the test script started.

#include <gtest/gtest.h>

#include "Settings.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace ovantis::test {

// "sqlite" always; "postgres" too when OVANTIS_TEST_PG_PORT is set.
std::vector<std::string> engines();
// Name for parameterised test instances.
std::string engineParamName(const testing::TestParamInfo<std::string>& info);

class TestDatabase
{
public:
    explicit TestDatabase(const std::string& engine);
    ~TestDatabase();

    // Creates the database (administrator password as given); false with a message on failure.
    bool create(const QString& adminPassword = QStringLiteral("admin-pass"),
                QString* error = nullptr);
    // Creates the database as the first release did: creation scripts only, no schema version.
    bool createFirstVersion(QString* error = nullptr);
    // Opens a connection under the given name (a second name acts as a second workstation).
    QSqlDatabase open(const QString& connectionName = QStringLiteral("test"));

    const ConnectionSettings& settings() const { return m_settings; }
    // Folder holding inifile.ini (written by create()) and Data/.
    QString folder() const { return m_dir.path(); }
    QString iniPath() const;
    bool isPostgres() const { return m_settings.isPostgres(); }

private:
    QTemporaryDir m_dir;
    ConnectionSettings m_settings;
    QStringList m_connections;
    bool m_created = false;
    bool m_firstVersion = false;
};

} // namespace ovantis::test
