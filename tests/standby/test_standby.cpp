// Statistics, export, ovantis-report and the windows of the main menu read through a hot
// standby named in inifile.ini (readonly_server_name): counts follow the standby's replay, not
// the primary, and a standby that cannot serve leaves the primary in its place with one notice.
// Each test starts its own primary and standby (initdb, pg_basebackup -R) on free ports in private
// folders, as the postgres account when run as root, and stops them at the end.

#include "AppState.h"
#include "Connection.h"
#include "DatabaseCreator.h"
#include "Export.h"
#include "GuiDriver.h"
#include "Standby.h"
#include "Statistics.h"
#include "TDM.h"
#include "main/TFrm_main.h"
#include "query/TFrm_sfzh.h"
#include "stats/TFrm_tjfx.h"
#include "widgets/MessageBox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace ovantis;
using namespace ovantis::test;

namespace {

// Fixed location of the PostgreSQL 15 server programs; tests are skipped when any of them is
// missing.
const QString kPgBin = QStringLiteral("/usr/lib/postgresql/15/bin/");

bool pgBinariesPresent()
{
    for (const char* tool : {"initdb", "pg_ctl", "pg_basebackup", "postgres"})
        if (!QFileInfo(kPgBin + QLatin1String(tool)).isExecutable())
            return false;
    return true;
}

// A port nobody listens on at the moment.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// One PostgreSQL server in a private folder, stopped when it goes.
class Server
{
public:
    // As root, the folder is handed to the postgres account, because run() then starts every
    // server program as that user and it must write here. A failed chown is recorded as a test
    // failure, but construction goes on.
    Server()
    {
        if (::geteuid() == 0) {
            if (const passwd* pw = ::getpwnam("postgres"))
                if (::chown(QFile::encodeName(m_dir.path()).constData(), pw->pw_uid, pw->pw_gid))
                    ADD_FAILURE() << "cannot hand the folder to postgres";
        }
    }
    // Stops only a server that start() reported as running, in immediate mode, and waits for it to
    // stop.
    ~Server()
    {
        if (m_started)
            run(kPgBin + QStringLiteral("pg_ctl"),
                {"-D", dataDir(), "-m", "immediate", "-w", "stop"});
    }

    // Created by initdb or pg_basebackup; it does not exist before either runs.
    QString dataDir() const { return m_dir.filePath(QStringLiteral("data")); }
    int port() const { return m_port; }

    // Runs a server program, as postgres when we are root; its output on failure.
    static bool run(const QString& program, const QStringList& args, QString* output = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (::geteuid() == 0)
            p.start(QStringLiteral("runuser"), QStringList{"-u", "postgres", "--", program} + args);
        else
            p.start(program, args);
        const bool ok =
            p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && !p.exitCode();
        if (output)
            *output = QString::fromLocal8Bit(p.readAll());
        return ok;
    }

    // A new cluster that accepts replication connections of the role repl from 127.0.0.1.
    bool initPrimary(QString* output)
    {
        // Trust authentication with the superuser postgres, so neither the tests nor the standby
        // need a password.
        if (!run(kPgBin + QStringLiteral("initdb"),
                 {"-D", dataDir(), "-U", "postgres", "-A", "trust", "-E", "UTF8",
                  "--locale=C.UTF-8"},
                 output))
            return false;
        QFile hba(dataDir() + QStringLiteral("/pg_hba.conf"));
        if (!hba.open(QIODevice::Append))
            return false;
        // Allows the repl role, created in SetUp, to connect for replication from loopback without
        // a password; pg_basebackup and the standby use it.
        hba.write("host replication repl 127.0.0.1/32 trust\n");
        return true;
    }

    // A copy of the primary that follows it as a hot standby.
    bool baseBackupOf(const Server& primary, QString* output)
    {
        // With -R the backup writes the standby settings, so the started copy follows the primary.
        // -X stream includes the WAL needed to start, and -c fast asks the primary for an
        // immediate checkpoint.
        return run(kPgBin + QStringLiteral("pg_basebackup"),
                   {"-h", "127.0.0.1", "-p", QString::number(primary.port()), "-U", "repl", "-D",
                    dataDir(), "-R", "-X", "stream", "-c", "fast"},
                   output);
    }

    bool start(QString* output)
    {
        // Up to three attempts, each with a new free port. The socket directory lies in the
        // private folder, fsync is off for speed, and wal_level=replica allows streaming
        // replication.
        for (int attempt = 0; attempt < 3 && !m_started; ++attempt) {
            m_port = freePort();
            m_started = run(kPgBin + QStringLiteral("pg_ctl"),
                            {"-D", dataDir(), "-l", m_dir.filePath(QStringLiteral("log")), "-w",
                             "-t", "60", "-o",
                             QStringLiteral("-p %1 -c listen_addresses=127.0.0.1 -k %2 "
                                            "-c fsync=off -c wal_level=replica")
                                 .arg(m_port)
                                 .arg(m_dir.path()),
                             "start"},
                            output);
        }
        return m_started;
    }

private:
    QTemporaryDir m_dir;
    int m_port = 0;
    bool m_started = false;
};

// Fixture that starts a primary with one finished assessment in SetUp. A standby exists only once
// a test calls startStandby.
class Standby : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP leaves SetUp, and the test body is then skipped.
        if (!pgBinariesPresent())
            GTEST_SKIP() << "PostgreSQL 15 server programs are not installed";
        QString out;
        ASSERT_TRUE(m_primary.initPrimary(&out)) << out.toStdString();
        ASSERT_TRUE(m_primary.start(&out)) << out.toStdString();
        settings.driver = QStringLiteral("postgres");
        // Server names are written as host,port.
        settings.serverName = QStringLiteral("127.0.0.1,%1").arg(m_primary.port());
        settings.userId = QStringLiteral("postgres");
        settings.databaseName = QStringLiteral("dwe_qavo");
        settings.folder = m_folder.path();
        {
            // An admin connection to the postgres database creates the repl role. The block ends
            // this connection's handle before removeDatabase runs.
            QSqlDatabase admin =
                prepareConnection(settings, QStringLiteral("setup"), QStringLiteral("postgres"));
            ASSERT_TRUE(admin.open()) << admin.lastError().text().toStdString();
            QSqlQuery q(admin);
            ASSERT_TRUE(q.exec(QStringLiteral("create role repl with replication login")));
            admin.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
        // The application database must be newly created, not found already present.
        ASSERT_EQ(createDatabase(settings, QStringLiteral("pw"), &out), CreateResult::Created)
            << out.toStdString();
        ASSERT_TRUE(openConnection(settings, QStringLiteral("primary"), &out)) << out.toStdString();
        // Fetches the connection opened just before without opening it again.
        primary = QSqlDatabase::database(QStringLiteral("primary"), false);
        // A001 is written before any standby exists, so every base backup starts with one
        // assessment.
        assessment("A001", 1, "男");
    }

    void TearDown() override
    {
        // The handles are reset before the connections are removed, so no QSqlDatabase copy is
        // still alive when removeDatabase runs.
        read = {};
        primary = {};
        for (const QString& name : QSqlDatabase::connectionNames()) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }

    // Starts the hot standby and names it in the settings.
    void startStandby()
    {
        QString out;
        ASSERT_TRUE(m_standby.baseBackupOf(m_primary, &out)) << out.toStdString();
        ASSERT_TRUE(m_standby.start(&out)) << out.toStdString();
        settings.readOnlyServerName = QStringLiteral("127.0.0.1,%1").arg(m_standby.port());
    }

    // inifile.ini of these settings, for ovantis-report.
    QString writeIni()
    {
        const QString path = m_folder.filePath(QStringLiteral("inifile.ini"));
        QFile ini(path);
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[data]\nserver_name=%1\ndatabase_name=%2\nUser ID=%3\n"
                                 "Password=\ndriver=postgres\nreadonly_server_name=%4\n")
                      .arg(settings.serverName, settings.databaseName, settings.userId,
                           settings.readOnlyServerName)
                      .toUtf8());
        return path;
    }

    // Prepares the statement and binds the values in order. ASSERT inside this void helper ends
    // only the helper, not the test.
    void exec(QSqlDatabase db, const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    // A person with one finished assessment, on the primary.
    void assessment(const char* bh, int id, const char* sex)
    {
        const QString b = QString::fromLatin1(bh);
        exec(primary,
             QStringLiteral("insert into qavo_jbxx (bianh, xingm, xingb, nianl) "
                            "values (?, ?, ?, ?)"),
             {b, QStringLiteral("受检者"), QString::fromUtf8(sex), 50});
        exec(primary,
             QStringLiteral("insert into qavo_id (qavo_id, bianh, zhuangt, lurrq) "
                            "values (?, ?, ?, ?)"),
             {id, b, QStringLiteral("结束"), QDateTime(QDate(2026, 3, 1), QTime(9, 0))});
        exec(primary,
             QStringLiteral("insert into qavo_tgjc (qavo_id, bianh, shousy, shuzy) "
                            "values (?, ?, ?, ?)"),
             {id, b, 150, 95});
        for (const char* table : {"qavo_shfs", "qavo_mqzk", "qavo_ssyy", "qavo_ydfs"})
            exec(primary,
                 QStringLiteral("insert into %1 (qavo_id, bianh) values (?, ?)")
                     .arg(QLatin1String(table)),
                 {id, b});
    }

    // Counts through db, with primary passed alongside. It returns -1 when computeStatistics
    // fails, after recording the error.
    qint64 total(QSqlDatabase db)
    {
        QString err;
        const auto r = stats::computeStatistics(db, primary, stats::Criteria{}, &err);
        EXPECT_TRUE(r) << err.toStdString();
        return r ? r->total : -1;
    }

    // -1 in code and total marks a value that was never read.
    struct Run
    {
        int code = -1;
        qint64 total = -1;
        QString err;
    };
    // Runs ovantis-report with the rewritten ini file. The total comes from the total field of its
    // JSON output, or -1 when the output does not parse or lacks that field.
    Run reportStats()
    {
        QProcess p;
        p.start(QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-report"),
                {"--settings", writeIni(), "--stats"});
        EXPECT_TRUE(p.waitForFinished(60000));
        Run r;
        r.code = p.exitCode();
        r.err = QString::fromUtf8(p.readAllStandardError());
        const QJsonObject json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        r.total = json.value(QStringLiteral("total")).toInteger(-1);
        return r;
    }

    QTemporaryDir m_folder;
    Server m_primary, m_standby;
    ConnectionSettings settings;
    QSqlDatabase primary;
    ReadConnection read;
};

} // namespace

// While the standby's replay is paused an assessment saved on the primary is not counted, by the
// statistics nor by ovantis-report; once replay resumes and has caught up, it is. The standby
// refuses writes, and a de-identified export still works from it: the primary makes the secret.
TEST_F(Standby, CountsFollowTheStandbysReplay)
{
    startStandby();
    // The standby flag, the notice and the connection name show which server will actually serve
    // the reads.
    read = openReadConnection(settings, QStringLiteral("read"), primary);
    ASSERT_TRUE(read.standby);
    EXPECT_TRUE(read.notice.isEmpty()) << read.notice.toStdString();
    EXPECT_EQ(read.db.connectionName(), QStringLiteral("read"));
    EXPECT_TRUE(isStandby(read.db));
    EXPECT_FALSE(isStandby(primary));
    // The stored results of the first assessment are written on the primary (counting there),
    // then replayed.
    EXPECT_EQ(total(primary), 1);
    QString err;
    // Waits up to 30 seconds for the standby to replay everything the primary has written so far.
    ASSERT_TRUE(waitForReplay(primary, read.db, 30000, &err)) << err.toStdString();
    EXPECT_EQ(total(read.db), 1);

    // From here on, A002 reaches the primary only; the standby stays at one assessment.
    exec(read.db, QStringLiteral("select pg_wal_replay_pause()"));
    assessment("A002", 2, "女");
    EXPECT_EQ(total(primary), 2);
    EXPECT_EQ(total(read.db), 1) << "replay is paused: the standby still has one assessment";
    const Run paused = reportStats();
    EXPECT_EQ(paused.code, 0) << paused.err.toStdString();
    EXPECT_EQ(paused.total, 1) << paused.err.toStdString();
    // The report still succeeds while replay is paused, but its stderr mentions the pause.
    EXPECT_TRUE(paused.err.contains(QStringLiteral("暂停"))) << paused.err.toStdString();
    // With replay paused, the two-second wait fails, and its error names the pause.
    EXPECT_FALSE(waitForReplay(primary, read.db, 2000, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("暂停"))) << err.toStdString();

    exec(read.db, QStringLiteral("select pg_wal_replay_resume()"));
    ASSERT_TRUE(waitForReplay(primary, read.db, 30000, &err)) << err.toStdString();
    EXPECT_EQ(total(read.db), 2);
    const Run resumed = reportStats();
    EXPECT_EQ(resumed.code, 0) << resumed.err.toStdString();
    EXPECT_EQ(resumed.total, 2);
    // After catching up, the report's stderr no longer mentions the read-only server.
    EXPECT_FALSE(resumed.err.contains(QStringLiteral("只读服务器"))) << resumed.err.toStdString();

    QSqlQuery write(read.db);
    // The standby refuses writes and reports default_transaction_read_only as on.
    EXPECT_FALSE(write.exec(QStringLiteral("delete from qavo_id")));
    QSqlQuery mode(read.db);
    ASSERT_TRUE(mode.exec(QStringLiteral("show default_transaction_read_only")) && mode.next());
    EXPECT_EQ(mode.value(0).toString(), QStringLiteral("on"));

    // The secret of the pseudonyms does not exist yet: ovantis-report has the primary make it.
    QTemporaryDir out;
    const QString csv = out.filePath(QStringLiteral("pseudonyms.csv"));
    QProcess p;
    p.start(QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-report"),
            {"--settings", writeIni(), "--export", csv, "--deidentify", "--all"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("A001")) << text.toStdString();
    // The export must not contain A001 in clear and must have exactly three line ends.
    EXPECT_EQ(text.count('\n'), 3) << text.toStdString();
}

// A standby that nothing answers for, or whose schema differs from the primary's, is not used:
// the primary counts instead, and the operator is told once per run.
TEST_F(Standby, WithoutAUsableStandbyThePrimaryCountsAndSaysSoOnce)
{
    // A fresh free port where nothing listens stands in for an unreachable standby.
    settings.readOnlyServerName = QStringLiteral("127.0.0.1,%1").arg(freePort());
    read = openReadConnection(settings, QStringLiteral("read"), primary);
    EXPECT_FALSE(read.standby);
    // The fallback reuses the primary connection itself, carrying a notice that the read-only
    // server could not be reached.
    EXPECT_EQ(read.db.connectionName(), QStringLiteral("primary"));
    EXPECT_TRUE(read.notice.contains(QStringLiteral("无法连接只读服务器")))
        << read.notice.toStdString();
    EXPECT_EQ(total(read.db), 1);
    // A second call with the same name gives no notice and leaves no connection registered as
    // read.
    const ReadConnection again = openReadConnection(settings, QStringLiteral("read"), primary);
    EXPECT_FALSE(again.standby);
    EXPECT_TRUE(again.notice.isEmpty()) << again.notice.toStdString();
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("read")));

    const Run r = reportStats();
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.total, 1);
    // The report mentions the read-only server exactly once, on a single line.
    EXPECT_EQ(r.err.count(QStringLiteral("只读服务器")), 1) << r.err.toStdString();
    EXPECT_EQ(r.err.trimmed().count(QLatin1Char('\n')), 0) << r.err.toStdString();

    // The main menu's windows: the notice once, however often they open.
    settings.readOnlyServerName = QStringLiteral("127.0.0.1,%1").arg(freePort());
    {
        // The data module uses its own connection name, gui.
        TDM dm(nullptr, QStringLiteral("gui"));
        QString err;
        ASSERT_TRUE(dm.open(settings, &err)) << err.toStdString();
        appState() = AppState();
        appState().currentOperator = {QStringLiteral("op1"), QStringLiteral("操作员")};
        gui::TFrm_main main(dm);
        // Opens the recall window, the statistics window and the recall window again, closing
        // each. Across all three only one box is recorded, and it is the notice.
        for (const char* item : {"N_sfzh", "N_tjfx", "N_sfzh"})
            answerModal<QDialog>([&] { trigger(&main, QString::fromLatin1(item)); },
                                 [](QDialog* w) { w->close(); });
        int notices = 0;
        for (const gui::MessageBox::Shown& m : gui::MessageBox::shown())
            notices += m.text.contains(QStringLiteral("无法连接只读服务器"));
        EXPECT_EQ(notices, 1);
        EXPECT_EQ(gui::MessageBox::shown().size(), 1u);
    }

    // The standby lags one schema version behind (the primary's upgrade is not replayed yet).
    startStandby();
    QSqlDatabase standby =
        prepareConnection(settings.readOnlyServer(), QStringLiteral("raw"), settings.databaseName);
    ASSERT_TRUE(standby.open()) << standby.lastError().text().toStdString();
    QString err;
    // The standby catches up first and is then paused. The version bump on the primary is
    // therefore not replayed, which leaves the standby one version behind.
    ASSERT_TRUE(waitForReplay(primary, standby, 30000, &err)) << err.toStdString();
    exec(standby, QStringLiteral("select pg_wal_replay_pause()"));
    exec(primary, QStringLiteral("update sys_schema_version set version = version + 1"));
    const ReadConnection behind = openReadConnection(settings, QStringLiteral("read"), primary);
    EXPECT_FALSE(behind.standby);
    EXPECT_EQ(behind.db.connectionName(), QStringLiteral("primary"));
    EXPECT_TRUE(behind.notice.contains(QStringLiteral("数据库版本")))
        << behind.notice.toStdString();
}

// 统计分析 and 随访召回 from the main menu read on the standby; the statistics window still has
// the primary for the stored results it brings up to date first.
TEST_F(Standby, TheWindowsOfTheMainMenuReadOnTheStandby)
{
    startStandby();
    QSqlDatabase standby =
        prepareConnection(settings.readOnlyServer(), QStringLiteral("raw"), settings.databaseName);
    ASSERT_TRUE(standby.open()) << standby.lastError().text().toStdString();
    // Paused before A002 is added, so the standby holds A001 alone.
    exec(standby, QStringLiteral("select pg_wal_replay_pause()"));
    assessment("A002", 2, "女");

    TDM dm(nullptr, QStringLiteral("gui"));
    QString err;
    ASSERT_TRUE(dm.open(settings, &err)) << err.toStdString();
    appState() = AppState();
    appState().currentOperator = {QStringLiteral("op1"), QStringLiteral("操作员")};
    gui::TFrm_main main(dm);
    // Opens the statistics window from the menu, clicks Myspb_tj and reads the total. It stays -1
    // when the window produced no result.
    auto count = [&] {
        qint64 counted = -1;
        answerModal<gui::TFrm_tjfx>([&] { trigger(&main, QStringLiteral("N_tjfx")); },
                                    [&](gui::TFrm_tjfx* w) {
                                        click(w, QStringLiteral("Myspb_tj"));
                                        if (w->result())
                                            counted = w->result()->total;
                                        w->close();
                                    });
        return counted;
    };
    // 随访召回 reads in the background, on a clone of the window's connection.
    auto recalled = [&] {
        QStringList persons;
        answerModal<gui::TFrm_sfzh>([&] { trigger(&main, QStringLiteral("N_sfzh")); },
                                    [&](gui::TFrm_sfzh* w) {
                                        // A fixed day makes the set of recalled persons
                                        // independent of when the test runs.
                                        w->setToday(QDate(2027, 6, 1));
                                        // One 20-second deadline is shared by both waits: before
                                        // the query runs, and after it.
                                        QDeadlineTimer idle(20000);
                                        auto settle = [&] {
                                            // Processes events in 50 ms slices while the window's
                                            // background read is busy.
                                            while (w->isBusy() && !idle.hasExpired())
                                                QCoreApplication::processEvents(
                                                    QEventLoop::AllEvents, 50);
                                        };
                                        settle();
                                        click(w, QStringLiteral("Myspb_cx"));
                                        settle();
                                        for (const stats::RecallRow& r : w->rows())
                                            persons << r.bianh;
                                        w->close();
                                    });
        persons.sort();
        return persons;
    };
    EXPECT_EQ(count(), 0) << "the standby had replayed no stored results when it was paused";
    EXPECT_EQ(recalled(), QStringList{"A001"});
    // Reading on a working standby shows no message.
    EXPECT_TRUE(gui::MessageBox::shown().empty());
    exec(standby, QStringLiteral("select pg_wal_replay_resume()"));
    EXPECT_EQ(count(), 2) << "the primary's stored results, replayed";
    EXPECT_EQ(recalled(), QStringList({"A001", "A002"}));
    EXPECT_TRUE(gui::MessageBox::shown().empty());
    // The primary itself also counts both assessments.
    EXPECT_EQ(total(primary), 2);
}
