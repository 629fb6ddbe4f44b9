// The setup's two windows driven offscreen: the confirmations, the single step window, the
// administrator's password, the complete step 2 and the window animations.

#include "AdminPasswordDialog.h"
#include "Connection.h"
#include "GuiDriver.h"
#include "Installer.h"
#include "PasswordHash.h"
#include "ServerInstall.h"
#include "SetupTestSupport.h"
#include "SetupTexts.h"
#include "TForm1.h"
#include "TFrm_step1.h"
#include "Unattended.h"
#include "widgets/MessageBox.h"
#include "widgets/TMyspeedbutton.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace ovantis;
using namespace ovantis::setup;
using ovantis::gui::MessageBox;
using ovantis::gui::TMyspeedbutton;
using namespace ovantis::test;

namespace {

// Fixture that gives each test a fresh setup folder inside a temporary directory, holding an
// inifile.ini and a font file. Message boxes and program launches are recorded rather than shown
// or run, so the tests can read them afterwards.
class SetupWindows : public testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared first so that a password left in the environment cannot skip the password dialog
        // that the step-2 tests drive. The missing-font test sets it itself and clears it again
        // straight after use.
        qunsetenv("OVANTIS_ADMIN_PASSWORD");
        // In test mode the boxes are recorded in shown(), and the answer set by setNextAnswer
        // decides a question. The tests read texts, titles and icons from this record.
        MessageBox::setTestMode(true);
        // With recording on, requested launches are only collected in requests(). TearDown turns
        // recording off again; MessageBox test mode is left on.
        Launcher::setRecording(true);
        // The install folder ends in test::awkwardName, so every path the setup builds from it
        // must cope with that name.
        folder = QDir(dir.path()).filePath(test::awkwardName);
        QDir().mkpath(folder);
        // SQLite is the default driver. With it, step 1's confirmation explains the embedded
        // database, and cancelling it starts nothing.
        writeIni(QStringLiteral("sqlite"));
        // A placeholder file at Installer::fontFileName gives step 2 a font to install. The
        // missing-font test removes it again through Installer::fontSource().
        QFile font(QDir(folder).filePath(QLatin1String(Installer::fontFileName)));
        ASSERT_TRUE(font.open(QIODevice::WriteOnly));
        font.write("font bytes");
    }
    void TearDown() override { Launcher::setRecording(false); }
    // WriteOnly truncates the file, so a later call replaces the whole [data] section. This is how
    // the step-1 test switches the driver to postgres between two clicks.
    void writeIni(const QString& driver)
    {
        QFile ini(QDir(folder).filePath(QStringLiteral("inifile.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(
            QStringLiteral("[data]\ndatabase_name=dwe_qavo\ndriver=%1\n").arg(driver).toUtf8());
    }
    // Texts of all recorded boxes in the order shown. Used to check that a text never appeared,
    // and joined into the failure message when a count assertion fails.
    QStringList texts() const
    {
        QStringList out;
        for (const auto& m : MessageBox::shown())
            out << m.text;
        return out;
    }
    // Saves a PNG only when OVANTIS_SCREENSHOT_DIR is set, so ordinary runs write no image files.
    void shot(QWidget* w, const QString& name)
    {
        const QString dirName = qEnvironmentVariable("OVANTIS_SCREENSHOT_DIR");
        if (!dirName.isEmpty())
            w->grab().save(QDir(dirName).filePath(name + QStringLiteral(".png")));
    }

    // Owns the temporary tree that folder lies in; QTemporaryDir removes it with its contents when
    // the fixture is destroyed.
    QTemporaryDir dir;
    test::ThrowawayHome home;
    QString folder;
};

} // namespace

TEST_F(SetupWindows, MainWindowOpensFromItsCentreAndClosesIntoIt)
{
    TForm1 form(folder);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("程序安装"));
    // The window has a fixed size; the mask checks below compare against form.width().
    EXPECT_EQ(form.size(), QSize(637, 292));
    auto* title = control<QLabel>(&form, "Lab_title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Ovantis软件系统安装"));
    EXPECT_EQ(title->font().pixelSize(), 48);
    EXPECT_EQ(control<QLabel>(&form, "Lab_zs")->text(),
              QStringLiteral("* 注:(使用内置数据库或已安装PostgreSQL则不用执行步骤1!)"));
    EXPECT_EQ(control<TMyspeedbutton>(&form, "Myspb_bz1")->text(),
              QStringLiteral("PostgreSQL数据库安装"));
    EXPECT_EQ(control<TMyspeedbutton>(&form, "Myspb_bz2")->text(),
              QStringLiteral("Ovantis程序安装"));

    // The opening animation and its mask start only once the window is shown, so the test waits
    // for it to be exposed before reading the mask.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Growing: only a middle part is visible at first, all of it once the animation ended.
    EXPECT_FALSE(form.mask().isEmpty());
    EXPECT_LT(form.mask().boundingRect().width(), form.width());
    // Waits for the animation's own duration plus 150 ms of slack, so that its last frame has run
    // and the mask has been cleared.
    QTest::qWait(TForm1::openMilliseconds + 150);
    EXPECT_TRUE(form.mask().isEmpty());
    shot(&form, QStringLiteral("setup_TForm1"));

    // Myspb_tc starts a shrinking animation rather than closing at once. That is why the window is
    // still visible right after the click and is only expected to be closed within two seconds.
    click(&form, "Myspb_tc");
    EXPECT_TRUE(form.isVisible()) << "the window shrinks before it closes";
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isClosed(); }, 2000));
    EXPECT_FALSE(form.isVisible());
    // Leaving the setup asks no question and shows no message.
    EXPECT_TRUE(MessageBox::shown().empty());
}

TEST_F(SetupWindows, StepOneAsksFirstAndExplainsTheEmbeddedDatabase)
{
    TForm1 form(folder);
    // Cancel: nothing is started.
    MessageBox::setNextAnswer(false);
    // The slot is called directly. No shown window is needed, since the confirmation is a recorded
    // box answered by setNextAnswer(false).
    form.Myspb_bz1Click();
    ASSERT_EQ(MessageBox::shown().size(), 1u);
    EXPECT_EQ(MessageBox::shown()[0].title, QStringLiteral("提示信息"));
    EXPECT_EQ(MessageBox::shown()[0].icon, MessageBox::Icon::Question);
    EXPECT_TRUE(MessageBox::lastText().contains(QStringLiteral("内置数据库(SQLite)")));
    // A cancelled confirmation requests no launch.
    EXPECT_TRUE(Launcher::requests().isEmpty());

    // OK with a PostgreSQL setting: the server's installation is started without waiting, or
    // the one command to run is shown where this machine cannot start it.
    writeIni(QStringLiteral("postgres"));
    // Clearing the record makes index 0 refer to this second click's confirmation.
    MessageBox::clearShown();
    form.Myspb_bz1Click();
    EXPECT_EQ(MessageBox::shown().at(0).text, texts::step1Confirm);
    // The test computes the same plan the form uses, so both outcomes are checked on any machine.
    // If a program was found, exactly one pkexec launch is requested and only the confirmation is
    // shown. Otherwise nothing is launched and a second box follows, which must contain
    // plan.command only when a package manager was found.
    const ServerInstallPlan plan = planServerInstall();
    if (!plan.program.isEmpty()) {
        ASSERT_EQ(Launcher::requests().size(), 1);
        EXPECT_TRUE(Launcher::requests()[0].contains(QStringLiteral("pkexec ")));
        EXPECT_EQ(MessageBox::shown().size(), 1u);
    } else {
        EXPECT_TRUE(Launcher::requests().isEmpty());
        ASSERT_EQ(MessageBox::shown().size(), 2u);
        if (plan.packageManagerFound) {
            EXPECT_TRUE(MessageBox::lastText().contains(plan.command));
        }
    }
}

TEST_F(SetupWindows, StepTwoInstallsEverythingAndStartsTheProgram)
{
    TForm1 form(folder);
    form.show();
    // The installer is built on the same folder only to compute the paths the test expects; it
    // installs nothing itself.
    const Installer installer(folder);

    MessageBox::setNextAnswer(false);
    form.Myspb_bz2Click();
    EXPECT_EQ(MessageBox::lastText(),
              QStringLiteral(
                  "请确认是否执行上一步骤完毕,或已安装过PostgreSQL数据库,确定要安装Ovantis吗?"));
    // TFrm_step1::instance() stays null when the confirmation is refused.
    EXPECT_EQ(TFrm_step1::instance(), nullptr) << "cancel opens nothing";

    bool checked = false;
    // The handler runs once TFrm_step1 is up as a modal window, which happens during the click
    // further down. Setting checked proves it ran: a window that never appeared would otherwise
    // leave every assertion inside silently skipped.
    whenModal<TFrm_step1>([&](QWidget* w) {
        checked = true;
        EXPECT_EQ(w, TFrm_step1::instance());
        EXPECT_EQ(w->windowTitle(), QStringLiteral("SQLite数据库安装"));
        EXPECT_EQ(w->size(), QSize(480, 166));
        // The step window shows the SQLite file and the attach log path taken from the folder's
        // settings.
        EXPECT_EQ(control<QLineEdit>(w, "LabEdt_sjwj")->text(), installer.settings().sqliteFile());
        EXPECT_EQ(control<QLineEdit>(w, "LabEdt_rzwj")->text(), installer.attachLogPath());
        shot(w, QStringLiteral("setup_TFrm_step1"));
        // Step 2 again while its window is open: no second window.
        form.Myspb_bz2Click();
        EXPECT_EQ(w, TFrm_step1::instance());
        EXPECT_EQ(form.findChildren<TFrm_step1*>().size(), 1);

        // The password: blank and mismatching entries are refused, then a good one taken.
        whenModal<AdminPasswordDialog>([&](QWidget* d) {
            shot(d, QStringLiteral("setup_AdminPasswordDialog"));
            auto* pw = control<QLineEdit>(d, "LabEdt_mm");
            auto* again = control<QLineEdit>(d, "LabEdt_qrmm");
            click(d, "Myspb_qd");
            EXPECT_EQ(MessageBox::lastText(), QStringLiteral("密码不能为空!"));
            type(pw, QStringLiteral("s3cret pass"));
            // The confirmation entry is one character shorter than the password, which gives the
            // mismatch message.
            type(again, QStringLiteral("s3cret pas"));
            click(d, "Myspb_qd");
            EXPECT_EQ(MessageBox::lastText(), QStringLiteral("两次输入的密码不一致!"));
            type(again, QStringLiteral("s3cret pass"));
            click(d, "Myspb_qd");
        });
        // Runs the installation. The nested handler answers the password dialog inside this click,
        // and the success message follows.
        click(w, "Myspb_zx");
    });
    // Opens the step window modally, and returns only after the handler has driven the whole
    // installation.
    form.Myspb_bz2Click();
    ASSERT_TRUE(checked);

    EXPECT_EQ(MessageBox::lastText(), QStringLiteral("安装完毕!"));
    EXPECT_EQ(MessageBox::shown().back().title, QStringLiteral("信息提示"));
    // Checks each artefact of a complete step 2: the database file, the installed font, both
    // desktop entries and the check log.
    EXPECT_TRUE(QFileInfo::exists(installer.settings().sqliteFile()));
    EXPECT_TRUE(QFileInfo::exists(installer.installedFont()));
    EXPECT_TRUE(QFileInfo::exists(installer.desktopEntry()));
    EXPECT_TRUE(QFileInfo::exists(installer.applicationsEntry()));
    EXPECT_TRUE(QFileInfo::exists(installer.checkLogPath()));
    // The only launch request is the installed main program; nothing else is started.
    EXPECT_EQ(Launcher::requests(), QStringList{installer.mainProgram()});
    // The setup ends: its window closes after its animation.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isClosed(); }, 2000));
    // A short event-loop wait lets pending events run after the close before the step window's
    // instance is checked to be gone.
    QTest::qWait(50);
    EXPECT_EQ(TFrm_step1::instance(), nullptr);
}

TEST_F(SetupWindows, CancelledPasswordOrBadDatabaseChangesNothing)
{
    TForm1 form(folder);
    const Installer installer(folder);
    whenModal<TFrm_step1>([&](QWidget* w) {
        // Cancel the password: nothing at all is installed.
        whenModal<AdminPasswordDialog>([&](QWidget* d) { click(d, "Myspb_qx"); });
        click(w, "Myspb_zx");
        EXPECT_FALSE(QFileInfo::exists(installer.settings().sqliteFile()));
        EXPECT_FALSE(QFileInfo::exists(installer.installedFont()));
        EXPECT_FALSE(QFileInfo::exists(installer.desktopEntry()));
        // The one box is the step-2 confirmation that opened this window; cancelling the password
        // shows no message.
        EXPECT_TRUE(MessageBox::shown().size() == 1u) << "only the confirmation";

        // A file that is no database of ours: refused, kept byte for byte, nothing started.
        QDir().mkpath(QFileInfo(installer.settings().sqliteFile()).absolutePath());
        QFile bad(installer.settings().sqliteFile());
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a database");
        bad.close();
        click(w, "Myspb_zx");
        // The failed attempt is reported under an error title, and no success message appears.
        EXPECT_EQ(MessageBox::shown().back().title, QStringLiteral("错误提示"));
        EXPECT_TRUE(MessageBox::lastText().startsWith(QStringLiteral("数据库安装失败!")));
        EXPECT_FALSE(texts().contains(QStringLiteral("安装完毕!")));
        // Reopening the file for reading shows that the foreign content was left unchanged.
        ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
        EXPECT_EQ(bad.readAll(), QByteArray("not a database"));
        EXPECT_TRUE(Launcher::requests().isEmpty());
        // After the failure the window stays open; Myspb_tc closes it, which ends the modal call
        // at the bottom of this test.
        EXPECT_TRUE(w->isVisible()) << "the step window stays for another try";
        click(w, "Myspb_tc");
    });
    form.Myspb_bz2Click();
    // The setup window does not close after a failed installation.
    EXPECT_FALSE(form.isClosed());
}

TEST_F(SetupWindows, MissingFontIsAWarningAndTheInstallationGoesOnInBothModes)
{
    // The password from the environment: no dialog.
    qputenv("OVANTIS_ADMIN_PASSWORD", "from-the-environment");
    const Installer installer(folder);
    // Removing the font's source file makes the font installation fail, while everything else
    // still installs.
    QFile::remove(installer.fontSource());
    TForm1 form(folder);
    // No password handler is armed, because the environment variable replaces the dialog.
    whenModal<TFrm_step1>([&](QWidget* w) { click(w, "Myspb_zx"); });
    form.Myspb_bz2Click();
    // Unset straight after use so the variable cannot reach the unattended run below or other
    // tests.
    qunsetenv("OVANTIS_ADMIN_PASSWORD");
    // The three boxes are the confirmation, the font warning and the success message. On failure,
    // all recorded texts are printed joined by '|'.
    ASSERT_EQ(MessageBox::shown().size(), 3u) << texts().join(QLatin1Char('|')).toStdString();
    // Copied, because its text is reused below to build the unattended run's expected error
    // output.
    const MessageBox::Shown warning = MessageBox::shown()[1];
    EXPECT_EQ(warning.icon, MessageBox::Icon::Information);
    EXPECT_EQ(warning.title, QStringLiteral("提示信息"));
    EXPECT_TRUE(warning.text.startsWith(QStringLiteral("安装字体失败!,可能没有字体文件存在!\n")))
        << warning.text.toStdString();
    EXPECT_TRUE(warning.text.endsWith(
        QStringLiteral("安装继续进行,报告封面的标题将以系统中的其他字体显示。")))
        << warning.text.toStdString();
    EXPECT_EQ(MessageBox::shown()[2].text, QStringLiteral("安装完毕!"));

    // The unattended mode on a folder without the font: the same warning, and it ends as done.
    {
        QTemporaryDir other;
        const QString otherFolder = QDir(other.path()).filePath(test::awkwardName);
        // The second folder gets a Data subfolder and a copy of the ini file, but no font file.
        QDir().mkpath(QDir(otherFolder).filePath(QStringLiteral("Data")));
        QFile::copy(QDir(folder).filePath(QStringLiteral("inifile.ini")),
                    QDir(otherFolder).filePath(QStringLiteral("inifile.ini")));
        qputenv("OVANTIS_ADMIN_PASSWORD", "from-the-environment");
        char* outBuf = nullptr;
        char* errBuf = nullptr;
        size_t outLen = 0, errLen = 0;
        // open_memstream collects the unattended run's stdout and stderr in memory. The buffers
        // are valid only after fclose, and must then be released with free.
        std::FILE* o = open_memstream(&outBuf, &outLen);
        std::FILE* e = open_memstream(&errBuf, &errLen);
        const int rc = runUnattended(otherFolder, false, o, e);
        std::fclose(o);
        std::fclose(e);
        const QString out = QString::fromUtf8(outBuf, qsizetype(outLen));
        const QString err = QString::fromUtf8(errBuf, qsizetype(errLen));
        std::free(outBuf);
        std::free(errBuf);
        qunsetenv("OVANTIS_ADMIN_PASSWORD");
        EXPECT_EQ(rc, 0) << err.toStdString();
        const QString otherFont = Installer(otherFolder).fontSource();
        // The expected stderr is the GUI warning's text with this folder's font path swapped for
        // the other folder's, after the prefix 注意: and ending in a newline. Both modes therefore
        // share the warning's wording.
        EXPECT_EQ(err, QStringLiteral("注意: ") +
                           QString(warning.text).replace(installer.fontSource(), otherFont) +
                           QLatin1Char('\n'));
        EXPECT_TRUE(out.endsWith(QStringLiteral("安装完毕!\n"))) << out.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(installer.desktopEntry()));
    // The launch list still holds only the GUI run's main program, so the unattended run requested
    // no launch while recording was on.
    EXPECT_EQ(Launcher::requests(), QStringList{installer.mainProgram()});
    {
        QString err;
        // Opens the GUI-installed database under the name env, to check the administrator's stored
        // hash against the password taken from the environment.
        ASSERT_TRUE(openConnection(installer.settings(), QStringLiteral("env"), &err))
            << err.toStdString();
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("env")));
        ASSERT_TRUE(q.exec(QStringLiteral("select mim from sys_yhxx where yonghdm = 'adminis'")));
        ASSERT_TRUE(q.next());
        EXPECT_TRUE(verifyPassword(q.value(0).toString(), QStringLiteral("from-the-environment")));
    }
    // Runs after the block has ended, so no QSqlQuery or QSqlDatabase copy of env is still alive
    // when the connection is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("env"));
}
