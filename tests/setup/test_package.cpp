// The distribution archive as a centre gets it: packaged from this build, unpacked into a
// folder whose path holds a blank and a quote, installed twice with `setup --install` under a
// throwaway home. The second run keeps a person entered in between; the cover title's font
// copies out of a PDF as typed.

#include "Connection.h"
#include "DataSource.h"
#include "PasswordHash.h"
#include "Report.h"
#include "ReportFonts.h"
#include "SetupTestSupport.h"
#include "TestDatabase.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTranslator>
#include <QUuid>
#include <gtest/gtest.h>

using namespace ovantis;

namespace {

// Exit code and both output streams of one external tool run.
struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// With an empty env the child inherits this process's environment. The default timeout is ten
// minutes.
ToolRun run(const QString& program, const QStringList& args, const QProcessEnvironment& env = {},
            int timeoutMs = 600000)
{
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, args);
    ToolRun r;
    // On timeout the child is killed and reaped. exitCode stays at -1 and err carries the reason.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    // A crash also counts as -1, so any non-zero check rejects it.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Same lookup as in the installer tests: the hash of account 'adminis', or an empty string.
QString adminHash(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select mim from sys_yhxx where yonghdm = 'adminis'"));
    return q.next() ? q.value(0).toString() : QString();
}

} // namespace

TEST(Package, UnpackedArchiveInstallsTwiceAndKeepsTheData)
{
    const QString build = QStringLiteral(OVANTIS_BINARY_DIR);
    QTemporaryDir tmp;
    const QString dist = QDir(tmp.path()).filePath(QStringLiteral("dist"));
    // The package script builds the archive from this build tree into a fresh dist folder.
    const ToolRun pack =
        run(QStringLiteral(OVANTIS_SOURCE_DIR "/scripts/package"),
            {QStringLiteral("--build-dir"), build, QStringLiteral("--output-dir"), dist});
    ASSERT_EQ(pack.exitCode, 0) << pack.out.toStdString() << pack.err.toStdString();
    const QStringList archives = QDir(dist).entryList({QStringLiteral("*.tar.gz")});
    // Exactly one archive, so the single name below is the one just made.
    ASSERT_EQ(archives.size(), 1);
    // For example ovantis-1.2.3-linux-x86_64.tar.gz matches. So does a single number such as
    // ovantis-2-linux-x86_64.tar.gz.
    static const QRegularExpression name(
        QStringLiteral(R"(^ovantis-\d+(\.\d+)*-linux-x86_64\.tar\.gz$)"));
    EXPECT_TRUE(name.match(archives[0]).hasMatch()) << archives[0].toStdString();
    const QString archive = QDir(dist).filePath(archives[0]);
    // The top folder is the archive name with its seven-character suffix cut. The example above
    // gives ovantis-1.2.3-linux-x86_64.
    const QString top = archives[0].chopped(int(qstrlen(".tar.gz")));

    // Each engine gets its own unpacked copy in a folder named "<engine> " plus the awkward name.
    // After the loop, the cover check reuses the copy unpacked for the engine named sqlite.
    for (const std::string& engine : test::engines()) {
        SCOPED_TRACE(engine);
        const QString unpackInto =
            QDir(tmp.path())
                .filePath(QString::fromStdString(engine) + QLatin1Char(' ') + test::awkwardName);
        QDir().mkpath(unpackInto);
        const ToolRun untar = run(QStringLiteral("tar"), {QStringLiteral("-xzf"), archive,
                                                          QStringLiteral("-C"), unpackInto});
        ASSERT_EQ(untar.exitCode, 0) << untar.err.toStdString();
        const QString program = QDir(unpackInto).filePath(top);

        const QStringList expected{"ovantis",
                                   "setup",
                                   "ovantis-db",
                                   "ovantis-report",
                                   "ovantis-report-pdf.so",
                                   "ovantis-report-stats.so",
                                   "backup",
                                   "reports/fpqy.xml",
                                   "inifile.ini",
                                   "README",
                                   "ovantis.svg",
                                   "NotoSansCJK-Black.ttc",
                                   "NotoSansCJK-Black-LICENSE.txt",
                                   "translations/LICENSE.txt",
                                   "translations/SOURCE.txt"};
        for (const QString& entry : expected)
            EXPECT_TRUE(QFileInfo::exists(QDir(program).filePath(entry))) << entry.toStdString();
        // Data and picture ship empty: no database and no pictures travel in the archive.
        for (const char* folder : {"Data", "picture"}) {
            EXPECT_TRUE(QDir(QDir(program).filePath(QLatin1String(folder)))
                            .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot))
                << folder;
        }
        EXPECT_TRUE(
            test::readText(QDir(program).filePath(QStringLiteral("NotoSansCJK-Black-LICENSE.txt")))
                .contains(QStringLiteral("SIL OPEN FONT LICENSE")));
        // Qt's Chinese texts travel with the programs, which read them from there first: a
        // centre without Debian's translations package still gets Chinese dialogs.
        {
            QTranslator shipped;
            // load tries names built from the locale with the "_" prefix, and the file name check
            // below pins the exact file it found.
            ASSERT_TRUE(shipped.load(QLocale(QLocale::Chinese, QLocale::China),
                                     QStringLiteral("qtbase"), QStringLiteral("_"),
                                     QDir(program).filePath(QStringLiteral("translations"))));
            EXPECT_EQ(QFileInfo(shipped.filePath()).fileName(), QStringLiteral("qtbase_zh_CN.qm"));
            // A real Qt string must translate, which shows the shipped file holds Chinese texts.
            EXPECT_EQ(shipped.translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
            EXPECT_TRUE(
                test::readText(QDir(program).filePath(QStringLiteral("translations/LICENSE.txt")))
                    .contains(QStringLiteral("GNU General Public License")));
        }
        for (const char* doc : {"qavo_xxdc.pdf", "qavo_help.pdf"}) {
            // Each document must be in the archive exactly when the build made it.
            const bool built =
                QFileInfo::exists(build + QStringLiteral("/program/") + QLatin1String(doc));
            EXPECT_EQ(QFileInfo::exists(QDir(program).filePath(QLatin1String(doc))), built) << doc;
        }
        // Nothing of the build tree is baked into the programs.
        for (const char* exe : {"ovantis", "setup", "ovantis-db", "ovantis-report",
                                "ovantis-report-pdf.so", "ovantis-report-stats.so", "backup"}) {
            // Whole binaries are searched for the build and source paths as plain bytes.
            QFile f(QDir(program).filePath(QLatin1String(exe)));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            EXPECT_FALSE(bytes.contains(build.toUtf8())) << exe;
            EXPECT_FALSE(bytes.contains(QByteArray(OVANTIS_SOURCE_DIR))) << exe;
        }

        ConnectionSettings pg;
        if (engine == "postgres") {
            pg.driver = QStringLiteral("postgres");
            // The server is written as host,port. An unset port variable leaves the part after the
            // comma empty.
            pg.serverName =
                qEnvironmentVariable("OVANTIS_TEST_PG_HOST", QStringLiteral("127.0.0.1")) +
                QLatin1Char(',') + qEnvironmentVariable("OVANTIS_TEST_PG_PORT");
            pg.userId = qEnvironmentVariable("OVANTIS_TEST_PG_USER", QStringLiteral("postgres"));
            pg.databaseName =
                QStringLiteral("t_pkg_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
            // The shipped inifile.ini is replaced only for PostgreSQL; the SQLite run keeps the
            // shipped ini.
            QFile ini(QDir(program).filePath(QStringLiteral("inifile.ini")));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(QStringLiteral("[data]\nserver_name=%1\ndatabase_name=%2\nUser ID=%3\n"
                                     "Password=\ndriver=postgres\n")
                          .arg(pg.serverName, pg.databaseName, pg.userId)
                          .toUtf8());
        }

        // The home path also holds a blank and a quote, so install paths under it are tested too.
        QTemporaryDir homeDir;
        const QString home = QDir(homeDir.path()).filePath(test::awkwardName);
        QDir().mkpath(home);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        // Without the XDG variables, paths fall back to HOME. Without the password variable, the
        // first run must make its own password.
        for (const char* v :
             {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "OVANTIS_ADMIN_PASSWORD"})
            env.remove(QLatin1String(v));
        env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the unattended mode needs no display

        // First run: a new database with a random administrator password, printed once.
        const QString setup = QDir(program).filePath(QStringLiteral("setup"));
        const ToolRun first =
            run(setup, {QStringLiteral("--install"), QStringLiteral("--no-start")}, env);
        ASSERT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();
        // The password is taken from a line of five blanks followed by one token. An output
        // holding "\n     Ab3xYz\n" gives Ab3xYz.
        static const QRegularExpression passwordLine(QStringLiteral("\\n     (\\S+)\\n"));
        const QRegularExpressionMatch m = passwordLine.match(first.out);
        ASSERT_TRUE(m.hasMatch()) << first.out.toStdString();
        const QString password = m.captured(1);

        // The desktop entries start the unpacked program, whatever its folder's name.
        const QString apps = home + QStringLiteral("/.local/share/applications/ovantis.desktop");
        const QString desk = home + QStringLiteral("/Desktop/Ovantis程序.desktop");
        for (const QString& entry : {apps, desk}) {
            const QString text = test::readText(entry);
            EXPECT_EQ(test::execArguments(test::desktopValue(text, QStringLiteral("Exec"))),
                      QStringList{QDir(program).filePath(QStringLiteral("ovantis"))})
                << entry.toStdString();
            EXPECT_EQ(test::desktopValue(text, QStringLiteral("Path")), program);
            // The Icon value must name an existing file.
            EXPECT_TRUE(QFileInfo(test::desktopValue(text, QStringLiteral("Icon"))).isFile());
        }
        // The font is where fontconfig looks for the user's fonts, and fontconfig finds it.
        const QString font = home + QStringLiteral("/.local/share/fonts/NotoSansCJK-Black.ttc");
        // An equal size to the shipped file shows the whole font was copied.
        EXPECT_EQ(
            QFileInfo(font).size(),
            QFileInfo(QDir(program).filePath(QStringLiteral("NotoSansCJK-Black.ttc"))).size());
        // fc-list runs with the same HOME, so fontconfig searches the throwaway home's font
        // folder.
        const ToolRun fcList =
            run(QStringLiteral("fc-list"), {QStringLiteral(":"), QStringLiteral("family")}, env);
        EXPECT_TRUE(fcList.out.contains(QStringLiteral("Noto Sans CJK SC Black")))
            << fcList.out.toStdString();
        EXPECT_TRUE(
            QFileInfo::exists(QDir(program).filePath(QStringLiteral("database-check.log"))));
        EXPECT_TRUE(
            QFileInfo::exists(QDir(program).filePath(QStringLiteral("database-attach.log"))));

        // A person entered between the two runs.
        ConnectionSettings s = engine == "postgres" ? pg : ConnectionSettings{};
        s.folder = program;
        QString hash;
        {
            QString err;
            ASSERT_TRUE(openConnection(s, QStringLiteral("pkg"), &err)) << err.toStdString();
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("pkg"));
            hash = adminHash(db);
            // The password printed by the first run must match the stored hash.
            EXPECT_TRUE(verifyPassword(hash, password));
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("insert into qavo_jbxx (bianh, xingm, xingb, nianl) "
                                              "values ('P001', '李四', '女', 52)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("pkg"));

        // Second run, another password offered: nothing of the database changes.
        env.insert(QStringLiteral("OVANTIS_ADMIN_PASSWORD"), QStringLiteral("another-one"));
        const ToolRun second =
            run(setup, {QStringLiteral("--install"), QStringLiteral("--no-start")}, env);
        ASSERT_EQ(second.exitCode, 0) << second.out.toStdString() << second.err.toStdString();
        EXPECT_TRUE(second.out.contains(QStringLiteral("已保留现有数据库")))
            << second.out.toStdString();
        // The second run must not announce a password.
        EXPECT_FALSE(second.out.contains(QStringLiteral("初始密码")));
        {
            QString err;
            ASSERT_TRUE(openConnection(s, QStringLiteral("pkg2"), &err)) << err.toStdString();
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("pkg2"));
            EXPECT_EQ(adminHash(db), hash);
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("select xingm, nianl from qavo_jbxx")));
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toString(), QStringLiteral("李四"));
            EXPECT_EQ(q.value(1).toInt(), 52);
            // Exactly one row: the person inserted between runs, with nothing added or lost.
            EXPECT_FALSE(q.next());
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("pkg2"));
        // Repeating the install must not duplicate entries or fonts.
        for (const QString& folder : {home + QStringLiteral("/.local/share/applications"),
                                      home + QStringLiteral("/Desktop")})
            EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.desktop")}).size(), 1);
        EXPECT_EQ(QDir(home + QStringLiteral("/.local/share/fonts")).entryList(QDir::Files).size(),
                  1);

        // The per-run PostgreSQL database is dropped so runs leave nothing on the server.
        if (engine == "postgres") {
            {
                QSqlDatabase db =
                    prepareConnection(pg, QStringLiteral("pkgdrop"), QStringLiteral("postgres"));
                if (db.open())
                    QSqlQuery(db).exec(QStringLiteral("drop database if exists \"%1\" with (force)")
                                           .arg(pg.databaseName));
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("pkgdrop"));
        }
    }

    // The shipped cover template with the shipped font: the title is set in the heavy face
    // and copies out of the PDF as typed.
    const QString program =
        QDir(tmp.path())
            .filePath(QStringLiteral("sqlite ") + test::awkwardName + QLatin1Char('/') + top);
    report::FontSpec title;
    title.family = QStringLiteral("方正大黑简体");
    title.bold = true;
    // In this test process, the title falls back to the bold Hei face until the shipped face is
    // added.
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK SC Black"))) {
        // Without the installed face the title keeps the bold Hei face.
        EXPECT_EQ(QFontInfo(report::reportFont(title)).family().toStdString(),
                  "WenQuanYi Micro Hei");
    }
    // addApplicationFont returns -1 on failure, so an id of 0 or more means the face was loaded.
    ASSERT_GE(QFontDatabase::addApplicationFont(
                  QDir(program).filePath(QStringLiteral("NotoSansCJK-Black.ttc"))),
              0);
    report::Report cover;
    ASSERT_TRUE(cover.loadFiles({QDir(program).filePath(QStringLiteral("reports/frame.xml")),
                                 QDir(program).filePath(QStringLiteral("reports/fpqy.xml"))}))
        << cover.errorString().toStdString();
    // The cover is prepared with an empty registry, so only the template's own text is laid out.
    cover.prepare(report::DataRegistry());
    const QString pdf = QDir(tmp.path()).filePath(QStringLiteral("cover.pdf"));
    QString err;
    ASSERT_TRUE(cover.writePdf(pdf, &err)) << err.toStdString();
    // Once added, the shipped face is the one the title resolves to.
    EXPECT_EQ(QFontInfo(report::reportFont(title)).family().toStdString(),
              "Noto Sans CJK SC Black");
    // Page 1 is extracted as text to standard output, given as "-". The title must come out as
    // typed.
    const ToolRun text = run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                              QStringLiteral("1"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.out.contains(QStringLiteral("Ovantis"))) << text.out.toStdString();
    // pdffonts lists the fonts of page 1, and the heavy face must be among them by its PostScript
    // name.
    const ToolRun fonts =
        run(QStringLiteral("pdffonts"), {QStringLiteral("-f"), QStringLiteral("1"),
                                         QStringLiteral("-l"), QStringLiteral("1"), pdf});
    EXPECT_TRUE(fonts.out.contains(QStringLiteral("NotoSansCJKsc-Black")))
        << fonts.out.toStdString();
}
