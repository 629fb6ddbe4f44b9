#pragma once
// The fixture of the tests that run on every engine: a throwaway database on the engine the
// suite is instantiated with, created before each test and dropped after it, and what a suite
// asks for on top (a connection of its own, or the data module as the program opens it).
//
//     class Persons : public ovantis::test::EngineFixture
//     {
//     protected:
//         Persons() : EngineFixture(Setup().withDataModule(QStringLiteral("persons"))) {}
//     };
//     TEST_P(Persons, ...) { addPerson("A01"); EXPECT_EQ(countOf("qavo_jbxx"), 1); }
//     OVANTIS_ON_EVERY_ENGINE(Persons);

#include "TDM.h"
#include "TestAssessments.h"
#include "TestDatabase.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

#include <memory>
#include <string>

// Instantiates a suite of TEST_Ps on SQLite and, when a server is given, on PostgreSQL; the
// tests are named Engines/Suite.Test/sqlite and Engines/Suite.Test/postgres.
#define OVANTIS_ON_EVERY_ENGINE(Suite)                                                             \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::ValuesIn(::ovantis::test::engines()),      \
                             ::ovantis::test::engineParamName)

namespace ovantis::test {

class EngineFixture : public ::testing::TestWithParam<std::string>
{
public:
    // What SetUp makes: Setup().withDataModule(QStringLiteral("gui")), ...
    struct Setup
    {
        // false: no database; the tests create their own (their creation is what they check).
        bool create = true;
        // The administrator's password.
        QString password = QStringLiteral("pw");
        // Opens a connection of that name; db() is it.
        QString connection;
        // Opens a data module under that connection name; db() is its connection.
        QString dataModule;

        Setup& withoutDatabase()
        {
            create = false;
            return *this;
        }
        Setup& withPassword(const QString& p)
        {
            password = p;
            return *this;
        }
        Setup& withConnection(const QString& name)
        {
            connection = name;
            return *this;
        }
        Setup& withDataModule(const QString& name)
        {
            dataModule = name;
            return *this;
        }
    };

protected:
    EngineFixture();
    explicit EngineFixture(Setup setup);

    void SetUp() override;
    // Drops the data module, then the database; a suite's own TearDown calls it last.
    void TearDown() override;

    const std::string& engine() const { return GetParam(); }
    bool isPostgres() const { return engine() == "postgres"; }

    TestDatabase& database() { return *m_database; }
    TDM& dm() { return *m_dm; }
    // The data module's connection, or the suite's own.
    QSqlDatabase db() const;
    // Closes the data module and opens a new one under the same name.
    void reopenDataModule();

    // A person registered as the program registers one (records::insertPerson).
    void addPerson(const QString& bh, const QString& name = QStringLiteral("张三"),
                   const QString& sex = QStringLiteral("男"), int age = 40);
    // A person (when a.person is given) and one assessment with its section rows.
    void addAssessment(const Assessment& a);
    // Rows of a table, optionally only those `where` selects.
    int countOf(const QString& table, const QString& where = {});
    // Rows of one person in the person table, the assessment table and the five section tables.
    int rowsOf(const QString& bh);
    // The first value of the first row, or an invalid value; :bh is bound when bh is given.
    QVariant scalar(const QString& sql, const QString& bh = {});
    // Runs a statement unprepared (PostgreSQL cannot prepare every DDL statement).
    bool exec(const QString& sql);

private:
    void openDataModule();

    Setup m_setup;
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<TDM> m_dm;
    QSqlDatabase m_db;
};

} // namespace ovantis::test
