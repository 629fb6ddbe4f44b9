// Several workstations on one database: simultaneous saves, a record-number change racing a
// save, the restore guard, and reconnecting after the server restarted or the file vanished.

#include "Backup.h"
#include "Connection.h"
#include "DatabaseUsers.h"
#include "EngineFixture.h"
#include "QuestionnaireData.h"
#include "RecordNumberChange.h"
#include "TDM.h"
#include "widgets/ConnectionGuard.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace ovantis;
using ovantis::test::EngineFixture;
using ovantis::test::TestDatabase;

namespace {

// An operator who is not the administrator: saving and finishing an open assessment is open to
// every operator.
const Operator kNurse{QStringLiteral("nurse1"), QStringLiteral("护士")};

// Returns -1 for a failed or empty query, so a broken statement never matches an expected count.
int readInt(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// ASSERT_TRUE inside this void helper only ends the helper on failure; the calling test goes on.
void addPersonRow(QSqlDatabase db, const QString& bh)
{
    QSqlQuery q(db);
    q.prepare(
        "insert into qavo_jbxx (bianh, xingm, xingb, nianl) values (:bh, '工作站', '男', 40)");
    q.bindValue(":bh", bh);
    ASSERT_TRUE(q.exec());
}

// Starts the save worker from the tests folder with the ini that create() wrote. The pause is
// always passed, and 0 means no pause. The process is returned even when it did not start, after
// that failure has been recorded.
std::unique_ptr<QProcess> startWorker(const TestDatabase& t, const QString& bh, int count,
                                      int pauseMs = 0)
{
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral(OVANTIS_TESTS_DIR "/ovantis-save-worker"),
             {t.iniPath(), bh, QString::number(count), QString::number(pauseMs)});
    EXPECT_TRUE(p->waitForStarted());
    return p;
}

// Blocks for up to two minutes; empty lines are dropped, leaving one line per save or retry as the
// worker prints them.
QStringList outputOf(QProcess& p)
{
    EXPECT_TRUE(p.waitForFinished(120000));
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class Workstations : public EngineFixture
{
protected:
    Workstations() : EngineFixture(Setup().withPassword(QStringLiteral("admin-pass"))) {}
};

// Three separate processes save 25 assessments each into one database at the same time.
TEST_P(Workstations, SimultaneousSavesAllSucceedWithDistinctNumbersInOrder)
{
    TestDatabase& t = database();
    QSqlDatabase db = t.open();
    addPersonRow(db, "W1");
    addPersonRow(db, "W2");
    addPersonRow(db, "W3");
    const int each = 25;
    std::vector<std::unique_ptr<QProcess>> workers;
    for (const char* bh : {"W1", "W2", "W3"})
        workers.push_back(startWorker(t, bh, each));
    QSet<int> numbers;
    int ok = 0;
    for (auto& w : workers) {
        for (const QString& line : outputOf(*w)) {
            // Any wait or fail line fails the test, because with the server up every save must
            // succeed.
            EXPECT_TRUE(line.startsWith("ok ")) << line.toStdString();
            if (line.startsWith("ok ")) {
                ++ok;
                numbers.insert(line.mid(3).toInt());
            }
        }
    }
    EXPECT_EQ(ok, 3 * each);
    // Distinct numbers from all processes, together with a count equal to the maximum, mean that
    // each number from 1 to 75 was used exactly once.
    EXPECT_EQ(numbers.size(), 3 * each);
    // Highest + 1 each time: no gap, no duplicate.
    EXPECT_EQ(readInt(db, "select count(*) from qavo_id"), 3 * each);
    EXPECT_EQ(readInt(db, "select max(qavo_id) from qavo_id"), 3 * each);
    // Each worker save writes one row per section table under its number, so each table holds 75
    // distinct qavo_id values.
    for (const char* table : {"qavo_mqzk", "qavo_ssyy", "qavo_ydfs", "qavo_shfs", "qavo_tgjc"})
        EXPECT_EQ(readInt(db, QStringLiteral("select count(distinct qavo_id) from %1").arg(table)),
                  3 * each)
            << table;
}

TEST_P(Workstations, RecordNumberChangeRacingSavesMovesEverythingOrNothing)
{
    TestDatabase& t = database();
    QSqlDatabase db = t.open();
    addPersonRow(db, "R1");
    // 40 saves, 5 ms apart, so the worker is still saving when the change runs.
    auto worker = startWorker(t, "R1", 40, 5);
    // Let some saves land, then renumber while the worker keeps saving.
    for (int i = 0; i < 200 && readInt(db, "select count(*) from qavo_id") < 5; ++i)
        QThread::msleep(20);
    QString err;
    const bool changed = records::changeRecordNumber(db, "R1", "R2", &err);
    EXPECT_TRUE(changed) << err.toStdString();
    const QStringList lines = outputOf(*worker);
    const int ok = static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("ok "); }));
    // Saves after the change find the old number gone and fail; none is half-moved.
    EXPECT_EQ(readInt(db, "select count(*) from qavo_id"), ok);
    for (const char* table :
         {"qavo_id", "qavo_mqzk", "qavo_ssyy", "qavo_ydfs", "qavo_shfs", "qavo_tgjc"})
        EXPECT_EQ(
            readInt(db, QStringLiteral("select count(*) from %1 where bianh = 'R1'").arg(table)), 0)
            << table;
    EXPECT_EQ(readInt(db, "select count(*) from qavo_id where bianh = 'R2'"), ok);
}

TEST_P(Workstations, RestoreWaitsUntilNobodyElseUsesTheDatabase)
{
    TestDatabase& t = database();
    QString file, err;
    // The backup comes first, so listBackups has exactly one entry to compare against after the
    // refusal.
    ASSERT_TRUE(backupDatabase(t.settings(), &file, &err)) << err.toStdString();
    {
        // Another workstation (PostgreSQL) or a running program (SQLite) is connected.
        TDM other(nullptr, "other_workstation");
        // A second TDM under its own connection name; while it lives, otherDatabaseUsers counts 1,
        // and restore must refuse with a message giving that count.
        ASSERT_TRUE(other.open(t.settings(), &err)) << err.toStdString();
        EXPECT_EQ(otherDatabaseUsers(t.settings(), &err), 1);
        EXPECT_FALSE(restoreDatabase(t.settings(), file, "admin-pass", &err));
        EXPECT_TRUE(err.contains(QStringLiteral("还有1个"))) << err.toStdString();
        EXPECT_EQ(listBackups(t.settings()).size(), 1); // refused before anything was done
    }
    // Leaving the block destroys other and closes its connection, so the count drops to 0 and the
    // restore goes ahead.
    EXPECT_EQ(otherDatabaseUsers(t.settings(), &err), 0);
    EXPECT_TRUE(restoreDatabase(t.settings(), file, "admin-pass", &err)) << err.toStdString();
}

OVANTIS_ON_EVERY_ENGINE(Workstations);

// A PostgreSQL server of this test's own, so that restarting it disturbs no other test.
class PrivateServer
{
public:
    // The port comes from the process id and falls between 41000 and 49999, so concurrent test
    // processes are unlikely to collide. ok() stays false when the PostgreSQL 15 tools are absent.
    PrivateServer()
    {
        m_port = 41000 + getpid() % 9000;
        if (!QFile::exists(bin("initdb")))
            return;
        // Under root the tools run as user postgres through runuser, and that user needs to own
        // the folder.
        if (getuid() == 0)
            QProcess::execute("chown", {"postgres:postgres", m_dir.path()});
        // Trust authentication lets in the empty password that TestDatabase sets.
        m_ok = run("initdb", {"-D", m_dir.path() + "/data", "-U", "postgres", "-A", "trust", "-E",
                              "UTF8", "--locale=C.UTF-8"}) &&
               start();
    }
    ~PrivateServer()
    {
        // Immediate shutdown is enough, because the data goes away with the temporary folder.
        if (m_ok)
            run("pg_ctl", {"-D", m_dir.path() + "/data", "-m", "immediate", "-w", "stop"});
    }
    bool ok() const { return m_ok; }
    int port() const { return m_port; }
    bool start()
    {
        // -w waits up to 30 s until the server accepts connections; the socket goes into the
        // private folder, and fsync=off speeds up writes.
        return run("pg_ctl", {"-D", m_dir.path() + "/data", "-l", m_dir.path() + "/log", "-w", "-t",
                              "30", "-o",
                              QStringLiteral("-p %1 -c listen_addresses=127.0.0.1 -k %2 "
                                             "-c fsync=off")
                                  .arg(m_port)
                                  .arg(m_dir.path()),
                              "start"});
    }
    // Fast shutdown ends open sessions, which is what breaks the data module's connection in the
    // test.
    bool stop()
    {
        return run("pg_ctl", {"-D", m_dir.path() + "/data", "-m", "fast", "-w", "stop"});
    }

private:
    static QString bin(const QString& tool) { return "/usr/lib/postgresql/15/bin/" + tool; }
    bool run(const QString& tool, const QStringList& args)
    {
        QProcess p;
        if (getuid() == 0)
            p.start("runuser", QStringList{"-u", "postgres", "--", bin(tool)} + args);
        else
            p.start(bin(tool), args);
        // Succeeds only for a normal exit with code 0 within one minute.
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }
    QTemporaryDir m_dir;
    int m_port = 0;
    bool m_ok = false;
};

TEST(Reconnect, AfterAServerRestartTheNextActionWorksAndNothingTypedIsLost)
{
    // Skipped unless the shared server is configured; without the PostgreSQL tools, server.ok()
    // then fails the test.
    if (!qEnvironmentVariableIsSet("OVANTIS_TEST_PG_PORT"))
        GTEST_SKIP() << "PostgreSQL tests run under scripts/test";
    PrivateServer server;
    ASSERT_TRUE(server.ok()) << "cannot start a private PostgreSQL server";
    // The private server for this test only: the tests after it in the same process use the
    // shared one again.
    const QByteArray sharedPort = qgetenv("OVANTIS_TEST_PG_PORT");
    // The destructor puts the shared port back however the test ends, including after a failed
    // ASSERT.
    struct RestorePort
    {
        QByteArray port;
        ~RestorePort() { qputenv("OVANTIS_TEST_PG_PORT", port); }
    } restore{sharedPort};
    qputenv("OVANTIS_TEST_PG_PORT", QByteArray::number(server.port()));
    // TestDatabase reads the port in its constructor, so it must be constructed after qputenv.
    TestDatabase t("postgres");
    ASSERT_TRUE(t.create());
    QString err;
    TDM dm(nullptr, "reconnect");
    ASSERT_TRUE(dm.open(t.settings(), &err)) << err.toStdString();
    addPersonRow(dm.ADOConn(), "C1");
    records::QuestionnaireData data(dm);
    data.createNew("C1");
    data.setValue("qavo_tgjc", "sheng", 1.80);
    data.setValue("qavo_tgjc", "tiz", 81);

    // The server restarts while the operator types; the next statement on the old session
    // fails, the check that precedes an action reopens it.
    ASSERT_TRUE(server.stop());
    // With the server down, the check fails with the connection message.
    EXPECT_FALSE(dm.ensureConnected(&err));
    EXPECT_TRUE(err.contains(QStringLiteral("无法连接数据库"))) << err.toStdString();
    ASSERT_TRUE(server.start());
    int reconnects = 0;
    // Connected only after the failed check, so the count covers just the reopenings that follow.
    QObject::connect(&dm, &TDM::reconnected, [&] { ++reconnects; });
    ASSERT_TRUE(dm.ensureConnected(&err)) << err.toStdString();
    EXPECT_EQ(reconnects, 1) << "paged results are told to read their rows again";
    ASSERT_TRUE(dm.ensureConnected(&err));
    EXPECT_EQ(reconnects, 1) << "a live connection is left as it is";
    // The values set before the restart are still held by data and are saved now.
    const records::AssessmentResult saved = data.save(kNurse, "C1");
    ASSERT_TRUE(saved) << records::resultMessage(saved).toStdString();
    EXPECT_EQ(readInt(dm.ADOConn(), "select count(*) from qavo_tgjc where tiz = 81"), 1);
    // The per-connection result tables are there again.
    EXPECT_EQ(readInt(dm.ADOConn(), "select count(*) from qavo_gxy"), 0);

    // A restart between two actions is not even noticed by the operator.
    ASSERT_TRUE(server.stop());
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(dm.ensureConnected(&err)) << err.toStdString();
    // Only the single assessment saved earlier is present; the restart between actions lost
    // nothing.
    EXPECT_EQ(readInt(dm.ADOConn(), "select count(*) from qavo_id"), 1);
    dm.close();
}

TEST(Reconnect, VanishedSqliteFileHoldsTheClickBackWithAMessageUntilItIsBack)
{
    TestDatabase t("sqlite");
    ASSERT_TRUE(t.create());
    QString err;
    TDM dm(nullptr, "vanishing");
    ASSERT_TRUE(dm.open(t.settings(), &err)) << err.toStdString();
    // Installed on the whole application, the guard sees the click before the button does.
    gui::ConnectionGuard guard(dm);
    qApp->installEventFilter(&guard);

    QPushButton button("保存");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    button.show();

    const QString file = t.settings().sqliteFile();
    // Renaming makes the file vanish without deleting it, so it can be put back.
    ASSERT_TRUE(QFile::rename(file, file + ".away"));
    QTest::mouseClick(&button, Qt::LeftButton);
    // The click never reaches the button, and exactly one message names the missing file.
    EXPECT_EQ(clicks, 0);
    ASSERT_EQ(gui::MessageBox::shown().size(), 1u);
    EXPECT_TRUE(gui::MessageBox::shown().back().text.contains(QStringLiteral("找不到数据库文件")));

    ASSERT_TRUE(QFile::rename(file + ".away", file));
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // Still one message, so the second click passed without a new one.
    EXPECT_EQ(gui::MessageBox::shown().size(), 1u);
    // Reading sys_yhxx through the same connection shows that the database is usable again.
    EXPECT_EQ(readInt(dm.ADOConn(), "select count(*) from sys_yhxx"), 1);
    qApp->removeEventFilter(&guard);
}
