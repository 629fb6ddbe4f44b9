// Step 2 without windows: the database is created when missing and never touched when it
// exists, bad databases are refused untouched, the font and the desktop entries replace
// earlier copies, and desktop entries survive any folder name.

#include "Connection.h"
#include "DatabaseCreator.h"
#include "DesktopEntry.h"
#include "EngineFixture.h"
#include "Installer.h"
#include "PasswordHash.h"
#include "SchemaUpgrade.h"
#include "SetupTestSupport.h"
#include "Unattended.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QImage>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

using namespace ovantis;
using namespace ovantis::setup;
using ovantis::test::ThrowawayHome;

namespace {

// A file that is missing or cannot be opened reads as an empty array, so here it compares equal to
// a file of zero bytes.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Parent folders are made first, because the target folder may not exist yet. Opening WriteOnly
// truncates, so a shorter write fully replaces longer earlier contents. The ASSERT only ends this
// helper, not the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Writes the folder's inifile.ini under a [data] group, with the values put in unquoted. The
// single multi-argument arg call replaces %1 to %5 in one pass, so a value that itself holds "%2"
// is not substituted again.
void writeIni(const QString& folder, const ConnectionSettings& s)
{
    writeFile(QDir(folder).filePath(QStringLiteral("inifile.ini")),
              QStringLiteral("[data]\nserver_name=%1\ndatabase_name=%2\nUser ID=%3\nPassword=%4\n"
                             "driver=%5\n")
                  .arg(s.serverName, s.databaseName, s.userId, s.password, s.driver)
                  .toUtf8());
}

// Returns the mim column of the row whose yonghdm is 'adminis'. If the query fails or finds no
// row, the result is an empty string.
QString adminHash(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select mim from sys_yhxx where yonghdm = 'adminis'"));
    return q.next() ? q.value(0).toString() : QString();
}

// Connects to the postgres maintenance database, because a database cannot be dropped over a
// connection to itself; "with (force)" ends other sessions still attached. The inner block
// destroys the QSqlDatabase handle before removeDatabase, so Qt does not find the connection still
// in use.
void dropPostgres(const ConnectionSettings& s)
{
    {
        QSqlDatabase db = prepareConnection(s, QStringLiteral("drop"), QStringLiteral("postgres"));
        if (db.open())
            QSqlQuery(db).exec(
                QStringLiteral("drop database if exists \"%1\" with (force)").arg(s.databaseName));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("drop"));
}

} // namespace

// Each folder name must survive a round trip: it is written into desktopEntryText and read back by
// the same unescaping and argument splitting a desktop applies.
TEST(DesktopEntry, ProgramFolderNamesComeBackUnchanged)
{
    // Together the folders cover a quote, non-ASCII text, shell metacharacters, a backslash, a
    // percent sign that Exec must carry as %%, and a leading blank.
    const QStringList folders{
        QStringLiteral("/opt/ovantis"),
        QStringLiteral("/home/li/centre's 程序 folder"),
        QStringLiteral("/home/li/a \"quoted\" $HOME `cmd` back\\slash 100%"),
        QStringLiteral("/tmp/ leading blank;and|pipe&amp<>~#*?()"),
    };
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        const QString program = folder + QStringLiteral("/ovantis");
        const QString icon = folder + QStringLiteral("/icon.png");
        const QString text = desktopEntryText(program, folder, icon);
        ASSERT_FALSE(text.isEmpty());
        // Exec must split into exactly one argument, the program path, however many blanks or
        // quotes it holds.
        EXPECT_EQ(test::execArguments(test::desktopValue(text, QStringLiteral("Exec"))),
                  QStringList{program});
        EXPECT_EQ(test::desktopValue(text, QStringLiteral("Path")), folder);
        EXPECT_EQ(test::desktopValue(text, QStringLiteral("Icon")), icon);
        EXPECT_EQ(test::desktopValue(text, QStringLiteral("Name")), QStringLiteral("Ovantis程序"));
        // Exactly eleven line breaks: a value that leaked a line break or an unescaped newline
        // would raise the count.
        EXPECT_EQ(text.count(QLatin1Char('\n')), 11) << "one line per key";
    }
    // A line break cannot be carried by the format: no entry rather than a broken one.
    EXPECT_TRUE(desktopEntryText(QStringLiteral("/a\nb/ovantis"), QStringLiteral("/a\nb"),
                                 QStringLiteral("/i.png"))
                    .isEmpty());
}

// The engine fixture is set up without a database, so the first inspection must report Missing.
class AttachDatabase : public ovantis::test::EngineFixture
{
protected:
    AttachDatabase() : EngineFixture(Setup().withoutDatabase()) {}
};

TEST_P(AttachDatabase, CreatesAMissingDatabaseOnceAndKeepsItAfterwards)
{
    // GetParam selects the engine this instance runs against.
    test::TestDatabase t(GetParam());
    ConnectionSettings s = t.settings();
    // On PostgreSQL the name is made unique from the first 16 of the 32 hex digits of a random
    // UUID, so repeated or parallel runs cannot meet an old database.
    if (t.isPostgres())
        s.databaseName =
            QStringLiteral("t_setup_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    const QString folder = QDir(t.folder()).filePath(test::awkwardName);
    QDir().mkpath(folder);
    writeIni(folder, s);
    // The home is swapped before the Installer is built, so any home-based path it derives lands
    // in the temporary folder.
    ThrowawayHome home;
    const Installer installer(folder);

    DatabaseState state = installer.inspectDatabase();
    ASSERT_EQ(state.kind, DatabaseState::Missing) << state.error.toStdString();
    // No password, no database.
    StepOutcome o = installer.attachDatabase(state, QStringLiteral("   "));
    // A password of blanks only is refused, and the refusal must leave the database still missing.
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(installer.inspectDatabase().kind, DatabaseState::Missing);

    o = installer.attachDatabase(state, QStringLiteral("first-pass"));
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    // The attach log written by this step must record that the database was newly created.
    EXPECT_TRUE(test::readText(installer.attachLogPath()).contains(QStringLiteral("已新建数据库")));
    if (!t.isPostgres()) {
        // The SQLite file must be readable and writable by its owner only.
        EXPECT_EQ(QFileInfo(installer.settings().sqliteFile()).permissions(),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }

    QString hash;
    {
        ConnectionSettings open = installer.settings();
        QString err;
        ASSERT_TRUE(openConnection(open, QStringLiteral("attach"), &err)) << err.toStdString();
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("attach"));
        hash = adminHash(db);
        // The stored hash must match the password given to the first attach, not the blank one
        // that was refused.
        EXPECT_TRUE(verifyPassword(hash, QStringLiteral("first-pass")));
        QSqlQuery q(db);
        // A person row inserted here is what the second run must keep.
        ASSERT_TRUE(q.exec(QStringLiteral("insert into qavo_jbxx (bianh, xingm, xingb, nianl) "
                                          "values ('A001', '张三', '男', 40)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("attach"));

    // Second run: the database, its person and the administrator's password stay as they were.
    state = installer.inspectDatabase();
    ASSERT_EQ(state.kind, DatabaseState::Exists) << state.error.toStdString();
    // The count of one comes from the row inserted above.
    EXPECT_EQ(state.persons, 1);
    o = installer.attachDatabase(state, QStringLiteral("second-pass"));
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    // The done messages are joined into one string so the check does not depend on which line
    // carries the keep message.
    EXPECT_TRUE(o.done.join(QString()).contains(QStringLiteral("已保留现有数据库")));
    // The check log must record the same person count that inspectDatabase returned.
    EXPECT_TRUE(test::readText(installer.checkLogPath()).contains(QStringLiteral("人员: 1")));
    {
        QString err;
        ASSERT_TRUE(openConnection(installer.settings(), QStringLiteral("attach2"), &err));
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("attach2"));
        EXPECT_EQ(adminHash(db), hash);
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("select xingm from qavo_jbxx where bianh = 'A001'")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("张三"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("attach2"));
    if (t.isPostgres())
        dropPostgres(s);
}

OVANTIS_ON_EVERY_ENGINE(AttachDatabase);

// No fixture runs here, so the folder holds only the ini file and whatever each case writes.
TEST(AttachDatabase, RefusesWhatItCannotUseAndLeavesItUntouched)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(test::awkwardName);
    // Default settings. The file this test damages is Data/dwe_qavo.db inside the program folder.
    ConnectionSettings sqlite;
    writeIni(folder, sqlite);
    const QString file = QDir(folder).filePath(QStringLiteral("Data/dwe_qavo.db"));
    struct Case
    {
        const char* what;
        QByteArray bytes;
    };
    // A zero-length file must also count as Failed, not Missing: an empty file is still a file
    // that cannot be used.
    const Case cases[] = {
        {"not a database", QByteArray("these are not the records you are looking for\n")},
        {"an empty file", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file, c.bytes);
        const Installer installer(folder);
        const DatabaseState state = installer.inspectDatabase();
        EXPECT_EQ(state.kind, DatabaseState::Failed);
        const StepOutcome o = installer.attachDatabase(state, QStringLiteral("pw-123456"));
        EXPECT_FALSE(o.ok);
        EXPECT_FALSE(o.error.isEmpty());
        // Byte-for-byte equality shows the refused file was neither rewritten nor truncated.
        EXPECT_EQ(fileBytes(file), c.bytes);
    }

    // A database of a newer program: refused, not touched.
    QFile::remove(file);
    ConnectionSettings s = sqlite;
    // Setting folder makes createDatabase place its file in this program folder, at the same path
    // as the file above.
    s.folder = folder;
    QString err;
    ASSERT_EQ(createDatabase(s, QStringLiteral("pw"), &err), CreateResult::Created)
        << err.toStdString();
    {
        QSqlDatabase db = prepareConnection(s, QStringLiteral("newer"), file);
        ASSERT_TRUE(db.open());
        // The schema version is raised to one past programSchemaVersion(). With a program version
        // of 5, the stored value becomes 6.
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("update sys_schema_version set version = %1")
                                           .arg(programSchemaVersion() + 1)));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    // The snapshot is taken after the connection is closed and removed, so it holds the raised
    // version as written.
    const QByteArray newer = fileBytes(file);
    {
        const Installer installer(folder);
        const DatabaseState state = installer.inspectDatabase();
        EXPECT_EQ(state.kind, DatabaseState::Failed);
        // The refusal must explain itself in the error text, not just fail.
        EXPECT_TRUE(state.error.contains(QStringLiteral("比本程序"))) << state.error.toStdString();
        EXPECT_FALSE(installer.attachDatabase(state, QStringLiteral("pw")).ok);
        EXPECT_EQ(fileBytes(file), newer);
    }

    // Settings that name no usable database: the settings' own message.
    ConnectionSettings odd;
    // A driver the settings do not accept must produce an error that names the driver.
    odd.driver = QStringLiteral("mssql");
    writeIni(folder, odd);
    EXPECT_TRUE(Installer(folder).inspectDatabase().error.contains(QStringLiteral("driver")));

    // A server that does not answer is a failure with the reason, not a "missing" database.
    ConnectionSettings pg;
    pg.driver = QStringLiteral("postgres");
    // The server is given as host,port; port 1 on the loopback is expected to refuse the
    // connection.
    pg.serverName = QStringLiteral("127.0.0.1,1");
    writeIni(folder, pg);
    const DatabaseState state = Installer(folder).inspectDatabase();
    // An unreachable server counts as Failed with a reason, never as a missing database that
    // attach would then try to create.
    EXPECT_EQ(state.kind, DatabaseState::Failed);
    EXPECT_TRUE(state.error.contains(QStringLiteral("无法连接PostgreSQL服务器")))
        << state.error.toStdString();
}

TEST(InstallFiles, FontAndDesktopEntriesReplaceEarlierCopies)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(test::awkwardName);
    QDir().mkpath(folder);
    ThrowawayHome home;
    const Installer installer(folder);
    // Both install targets must lie under the throwaway home, not the real one.
    EXPECT_TRUE(installer.installedFont().startsWith(home.path()));
    EXPECT_TRUE(installer.desktopEntry().startsWith(home.path()));

    // No font in the program folder: nothing installed, a warning that names the file and
    // says the installation goes on; the step itself does not fail.
    StepOutcome o = installer.installFont();
    EXPECT_TRUE(o.ok);
    EXPECT_TRUE(o.done.isEmpty());
    EXPECT_EQ(o.warning,
              QStringLiteral("安装字体失败!,可能没有字体文件存在!\n字体文件不存在: ") +
                  installer.fontSource() +
                  QStringLiteral("\n安装继续进行,报告封面的标题将以系统中的其他字体显示。"));
    EXPECT_FALSE(QFileInfo::exists(installer.installedFont()));

    writeFile(installer.fontSource(), QByteArray("new font bytes"));
    writeFile(installer.installedFont(), QByteArray("an older, longer copy of the font"));
    o = installer.installFont();
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    EXPECT_EQ(fileBytes(installer.installedFont()), QByteArray("new font bytes"));
    // Only the one font file is allowed in the folder, so the new copy must replace the old, not
    // sit beside it under another name.
    EXPECT_EQ(QDir(home.path() + QStringLiteral("/.local/share/fonts")).entryList(QDir::Files),
              QStringList{QString::fromLatin1(Installer::fontFileName)});

    writeFile(installer.desktopEntry(), QByteArray("[Desktop Entry]\nExec=/old/ovantis\n"));
    // Two runs over an existing entry: each run must succeed and leave one entry per folder.
    for (int run = 0; run < 2; ++run) {
        o = installer.createDesktopEntries();
        ASSERT_TRUE(o.ok) << o.error.toStdString();
    }
    for (const QString& path : {installer.applicationsEntry(), installer.desktopEntry()}) {
        SCOPED_TRACE(path.toStdString());
        const QString text = test::readText(path);
        EXPECT_EQ(test::execArguments(test::desktopValue(text, QStringLiteral("Exec"))),
                  QStringList{installer.mainProgram()});
        EXPECT_EQ(test::desktopValue(text, QStringLiteral("Path")), installer.programFolder());
        const QImage icon(test::desktopValue(text, QStringLiteral("Icon")));
        // The Icon path must load as a 256 by 256 image. A path that fails to load gives a null
        // image of invalid size.
        EXPECT_EQ(icon.size(), QSize(256, 256));
        // Exactly one .desktop file per folder: the old entry was overwritten, not joined by a
        // second one.
        EXPECT_EQ(QDir(QFileInfo(path).absolutePath())
                      .entryList({QStringLiteral("*.desktop")}, QDir::Files)
                      .size(),
                  1);
    }
    // The desktop copy carries the executable bit.
    EXPECT_TRUE(QFileInfo(installer.desktopEntry()).isExecutable());
}

namespace {
// runUnattended with its two outputs caught.
struct UnattendedRun
{
    int exitCode = -1;
    QString out, err;
};
// Catches runUnattended's two output streams in memory.
UnattendedRun runUnattendedIn(const QString& folder)
{
    char* outBuf = nullptr;
    char* errBuf = nullptr;
    size_t outLen = 0, errLen = 0;
    // open_memstream allocates and grows outBuf as the stream is written, and reports its length
    // in outLen.
    std::FILE* o = open_memstream(&outBuf, &outLen);
    std::FILE* e = open_memstream(&errBuf, &errLen);
    UnattendedRun r;
    r.exitCode = runUnattended(folder, false, o, e);
    // The buffer pointer and length are only settled after the stream is flushed or closed, so
    // both streams are closed before they are read.
    std::fclose(o);
    std::fclose(e);
    r.out = QString::fromUtf8(outBuf, qsizetype(outLen));
    r.err = QString::fromUtf8(errBuf, qsizetype(errLen));
    // The memstream buffers are allocated with malloc and belong to the caller, so free releases
    // them.
    std::free(outBuf);
    std::free(errBuf);
    return r;
}
} // namespace

TEST(Unattended, AnyFailureGivesANonZeroExitAndTheRestIsStillDone)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(test::awkwardName);
    writeIni(folder, ConnectionSettings());
    ThrowawayHome home;
    qputenv("OVANTIS_ADMIN_PASSWORD", "unattended-pass");
    const Installer installer(folder);
    // A font source exists, so the font step succeeds and any failure here comes from the
    // database.
    writeFile(installer.fontSource(), QByteArray("font"));

    // A database file that is none of ours: refused and kept; the font and the entries are
    // still installed, and the run does not end with "安装完毕!".
    writeFile(installer.settings().sqliteFile(), QByteArray("not a database"));
    UnattendedRun r = runUnattendedIn(folder);
    // One failing step makes the exit code 1, even though the later steps still ran.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("错误: "))) << r.err.toStdString();
    // Standard error must end with the line saying the installation is not complete.
    EXPECT_TRUE(r.err.endsWith(QStringLiteral("安装未完成。\n"))) << r.err.toStdString();
    EXPECT_EQ(fileBytes(installer.settings().sqliteFile()), QByteArray("not a database"));
    EXPECT_TRUE(QFileInfo::exists(installer.installedFont()));
    EXPECT_TRUE(QFileInfo::exists(installer.desktopEntry()));
    EXPECT_FALSE(r.out.contains(QStringLiteral("安装完毕!")));

    // Without it a new database is made, and everything succeeds.
    QFile::remove(installer.settings().sqliteFile());
    // Same folder and home as before. Only the database file has been removed.
    r = runUnattendedIn(folder);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("已新建数据库")));
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("安装完毕!\n")));
    // The password from the environment must appear nowhere in the output.
    EXPECT_FALSE(r.out.contains(QStringLiteral("unattended-pass")))
        << "a given password is not shown";

    // Again: the database is kept as it is.
    r = runUnattendedIn(folder);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A third run must report keeping the database just created.
    EXPECT_TRUE(r.out.contains(QStringLiteral("已保留现有数据库")));
    qunsetenv("OVANTIS_ADMIN_PASSWORD");
}

// No font source is written, so only the font step has nothing to install.
TEST(Unattended, MissingFontIsAWarningAndTheInstallationGoesOn)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(test::awkwardName);
    writeIni(folder, ConnectionSettings());
    ThrowawayHome home;
    qputenv("OVANTIS_ADMIN_PASSWORD", "unattended-pass");
    const Installer installer(folder);

    const UnattendedRun r = runUnattendedIn(folder);
    // The variable is unset right after the run, before the expectations below.
    qunsetenv("OVANTIS_ADMIN_PASSWORD");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The missing font is reported on standard error as a notice, and its first line is the font
    // warning.
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("注意: 安装字体失败!,可能没有字体文件存在!\n")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(installer.fontSource())) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("安装继续进行"))) << r.err.toStdString();
    // A missing font must not produce an error line.
    EXPECT_FALSE(r.err.contains(QStringLiteral("错误"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("安装完毕!\n"))) << r.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(installer.installedFont()));
    // The other steps still ran: the database and the desktop entry exist.
    EXPECT_TRUE(QFileInfo::exists(installer.settings().sqliteFile()));
    EXPECT_TRUE(QFileInfo::exists(installer.desktopEntry()));
}
