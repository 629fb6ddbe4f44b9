// Settings that cannot be used are refused in every program with a message; files that hold
// the centre's data are limited to their owner.

#include "Backup.h"
#include "Connection.h"
#include "DatabaseCreator.h"
#include "FileFaults.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ovantis;

using ovantis::test::modeOf;

namespace {

// Each case is a driver and database name to write, and a fragment the resulting problem() text
// must contain.
struct BadSetting
{
    const char* driver;
    const char* databaseName;
    const char* messagePart;
};

} // namespace

TEST(SettingsProblems, UnknownDriverOrPathInTheNameIsRefusedEverywhere)
{
    // The cases are an unknown driver, names holding '/', '\' or "..", and an empty name.
    const BadSetting cases[] = {
        {"mysql", "dwe_qavo", "sqlite 或 postgres"},
        {"sqlite", "a/b/c", "路径分隔符"},
        {"sqlite", "../../x", "路径分隔符"},
        {"sqlite", "..", "路径分隔符"},
        {"sqlite", "a\\b", "路径分隔符"},
        {"sqlite", "", "不能为空"},
    };
    for (const BadSetting& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " / " + c.databaseName);
        QTemporaryDir dir;
        const QString ini = dir.filePath("inifile.ini");
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[data]\ndatabase_name=%1\ndriver=%2\n")
                    .arg(QString::fromUtf8(c.databaseName), QString::fromUtf8(c.driver))
                    .toUtf8());
        f.close();
        const ConnectionSettings s = ConnectionSettings::load(ini);
        EXPECT_TRUE(s.problem().contains(QString::fromUtf8(c.messagePart)))
            << s.problem().toStdString();

        QString err;
        OpenFailure failure = OpenFailure::None;
        // openConnection, createDatabase, backupDatabase and the ovantis-db tool all refuse. The
        // first two return exactly problem() as their error, and the tool exits 2.
        EXPECT_FALSE(openConnection(s, "bad", &err, &failure));
        EXPECT_EQ(failure, OpenFailure::Settings);
        EXPECT_EQ(err, s.problem());
        // Dropping the connection name lets the next case reuse "bad".
        QSqlDatabase::removeDatabase("bad");
        EXPECT_EQ(createDatabase(s, "pw", &err), CreateResult::Failed);
        EXPECT_EQ(err, s.problem());
        EXPECT_FALSE(backupDatabase(s, nullptr, &err));

        QProcess p;
        p.setProcessEnvironment([] {
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert("OVANTIS_ADMIN_PASSWORD", "pw");
            return env;
        }());
        p.start(QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-db"),
                {QStringLiteral("create"), QStringLiteral("--settings"), ini});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 2);
        // Nothing was created, inside the folder or beside it.
        QDir top(dir.path());
        top.cdUp();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{"inifile.ini"});
        EXPECT_FALSE(QFileInfo::exists(top.filePath("x.db")));
    }
    // Letter case of a valid driver does not matter; an empty value means the default.
    ConnectionSettings s;
    // A default ConnectionSettings with driver "PostgreS" has no problem, so driver names are
    // matched without regard to case.
    s.driver = "PostgreS";
    EXPECT_TRUE(s.problem().isEmpty());
}

TEST(PrivateFiles, DatabaseJournalAndBackupsAreForTheOwnerOnly)
{
    test::TestDatabase t("sqlite");
    ASSERT_TRUE(t.create());
    const QString file = t.settings().sqliteFile();
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(QFileInfo(file).absolutePath()), 0700);

    QSqlDatabase db = t.open();
    QSqlQuery q(db);
    // "begin immediate" with an insert keeps the journal file on disk, so its mode can be read
    // before the commit.
    ASSERT_TRUE(q.exec("begin immediate"));
    ASSERT_TRUE(q.exec("insert into qavo_jbxx (bianh, xingm) values ('P1', '私密')"));
    EXPECT_EQ(modeOf(file + "-journal"), 0600);
    ASSERT_TRUE(q.exec("commit"));

    QString backup, err;
    ASSERT_TRUE(backupDatabase(t.settings(), &backup, &err)) << err.toStdString();
    // The backup file, like the database, is readable and writable by its owner only.
    EXPECT_EQ(modeOf(backup), 0600);
    EXPECT_EQ(modeOf(backupFolder(t.settings())), 0700);
}
