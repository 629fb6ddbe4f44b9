// What a refused statement leaves behind: the log line and the reason handed to the caller carry
// the server's message and code, never the person's data the statement held.

#include "Connection.h"
#include "EngineFixture.h"
#include "PasswordHash.h"
#include "Sql.h"

#include <QProcess>
#include <QSqlQuery>
#include <QStringList>
#include <gtest/gtest.h>

using namespace ovantis;
using ovantis::test::TestDatabase;

namespace {

QStringList s_logged;

void keepMessage(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QByteArray(context.category) == "ovantis.sql")
        s_logged << message;
}

// Collects what the ovantis.sql category writes while it lives.
class SqlLog
{
public:
    SqlLog() : m_previous(qInstallMessageHandler(keepMessage)) { s_logged.clear(); }
    ~SqlLog() { qInstallMessageHandler(m_previous); }
    QString text() const { return s_logged.join(QLatin1Char('\n')); }

private:
    QtMessageHandler m_previous;
};

const QString kName = QStringLiteral("李秘密");
const QString kIdNumber = QStringLiteral("110101199001011234");
const QString kPhone = QStringLiteral("13912345678");
const QString kNumber = QStringLiteral("LK01");

const sql::Params kPerson{{QStringLiteral("bh"), kNumber},
                          {QStringLiteral("xm"), kName},
                          {QStringLiteral("sfz"), kIdNumber},
                          {QStringLiteral("dh"), kPhone}};

const QString kInsertPerson =
    QStringLiteral("insert into qavo_jbxx (bianh, xingm, shenfzh, lianxfs) values (:bh, :xm, "
                   ":sfz, :dh)");

// The values that must appear nowhere, each with a name for the failure message.
QStringList personalValues(const QString& hash)
{
    return {kName, kIdNumber, kPhone, kNumber, hash, hash.section(QLatin1Char('$'), -2, -2)};
}

} // namespace

class SqlReasons : public ovantis::test::EngineFixture
{
protected:
    SqlReasons() : EngineFixture(Setup().withoutDatabase()) {}
};

// A NOT NULL and a unique violation with a person's data bound, the unique one also under an
// operator's password hash: the statement is refused, the reason is there (with the SQLSTATE on
// PostgreSQL), and neither the log nor the reason holds any of the values.
TEST_P(SqlReasons, RefusedStatementsKeepPersonalValuesOutOfLogAndReason)
{
    TestDatabase t(GetParam());
    ASSERT_TRUE(t.create());
    QSqlDatabase db = t.open();
    const QString hash = hashPassword(QStringLiteral("护士的密码"));
    ASSERT_FALSE(hash.isEmpty());
    ASSERT_EQ(sql::rowsChanged(db, kInsertPerson, kPerson), 1);
    ASSERT_EQ(sql::rowsChanged(db,
                               QStringLiteral("insert into sys_yhxx (yonghdm, yonghmc, mim) "
                                              "values (:code, :name, :hash)"),
                               {{QStringLiteral("code"), QStringLiteral("nurse")},
                                {QStringLiteral("name"), kName},
                                {QStringLiteral("hash"), hash}}),
              1);

    struct Case
    {
        const char* what;
        QString statement;
        sql::Params params;
        const char* sqlstate;
    };
    sql::Params noNumber = kPerson;
    noNumber.insert(QStringLiteral("bh"), QVariant(QMetaType::fromType<QString>()));
    const std::vector<Case> cases{
        {"person without record number", kInsertPerson, noNumber, "23502"},
        {"person under a taken record number", kInsertPerson, kPerson, "23505"},
        {"operator under a taken code",
         QStringLiteral(
             "insert into sys_yhxx (yonghdm, yonghmc, mim) values (:code, :name, :hash)"),
         {{QStringLiteral("code"), QStringLiteral("nurse")},
          {QStringLiteral("name"), kName},
          {QStringLiteral("hash"), hash}},
         "23505"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SqlLog log;
        QString error;
        EXPECT_EQ(sql::rowsChanged(db, c.statement, c.params, &error), -1);
        const QString logged = log.text();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(logged.contains(error)) << logged.toStdString();
        if (t.isPostgres()) {
            EXPECT_TRUE(error.contains(QLatin1String(c.sqlstate))) << error.toStdString();
        }
        for (const QString& value : personalValues(hash)) {
            EXPECT_FALSE(error.contains(value)) << error.toStdString();
            EXPECT_FALSE(logged.contains(value)) << logged.toStdString();
        }
    }
}

// A program that opens an older database upgrades it; when a step is refused, the command-line
// tool prints the reason. On PostgreSQL a row check the upgrade trips over names the failing row
// (the person's record number among it) in its detail: none of it reaches the tool's output.
TEST_P(SqlReasons, ToolOutputCarriesNoRowOfARefusedUpgrade)
{
    TestDatabase t(GetParam());
    if (!t.isPostgres())
        GTEST_SKIP() << "SQLite cannot add a check to a table that exists";
    ASSERT_TRUE(t.createFirstVersion());
    {
        QSqlDatabase raw =
            prepareConnection(t.settings(), QStringLiteral("raw"), t.settings().databaseName);
        ASSERT_TRUE(raw.open());
        sql::Params person = kPerson;
        person.insert(QStringLiteral("nl"), 40);
        ASSERT_EQ(sql::rowsChanged(raw,
                                   QStringLiteral("insert into qavo_jbxx (bianh, xingm, shenfzh, "
                                                  "lianxfs, nianl) values (:bh, :xm, :sfz, :dh, "
                                                  ":nl)"),
                                   person),
                  1);
        ASSERT_EQ(sql::rowsChanged(raw,
                                   QStringLiteral("insert into qavo_id (qavo_id, bianh, cis, "
                                                  "zhuangt, lurrq) values (1, :bh, 1, '完成', "
                                                  "current_timestamp)"),
                                   {{QStringLiteral("bh"), kNumber}}),
                  1);
        // Rows written before the check are not checked until they change, as the upgrade does.
        QString error;
        ASSERT_GE(sql::rowsChanged(raw,
                                   QStringLiteral("alter table qavo_id add constraint ck_no_lk "
                                                  "check (bianh <> 'LK01') not valid"),
                                   {}, &error),
                  0)
            << error.toStdString();
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));

    QProcess tool;
    tool.start(QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-report"),
               {QStringLiteral("--settings"), t.iniPath(), QStringLiteral("--bianh"), kNumber,
                QStringLiteral("--json")});
    ASSERT_TRUE(tool.waitForFinished(120000));
    const QString output =
        QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    EXPECT_NE(tool.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("23514"))) << output.toStdString();
    for (const QString& value : {kName, kIdNumber, kPhone, kNumber + QLatin1Char(',')})
        EXPECT_FALSE(output.contains(value)) << output.toStdString();
}

OVANTIS_ON_EVERY_ENGINE(SqlReasons);
