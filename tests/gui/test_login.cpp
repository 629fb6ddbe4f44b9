// The login window driven offscreen: connection failure, messages, keys, the current operator.

#include "AppState.h"
#include "EngineFixture.h"
#include "GuiDriver.h"
#include "PasswordHash.h"
#include "TDM.h"
#include "main/Tfrm_dl.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ovantis;
using namespace ovantis::gui;
using namespace ovantis::test;

namespace {

// The fixture opens no database. Each test creates and opens its own TestDatabase for the engine
// it runs on.
class Login : public ovantis::test::EngineFixture
{
protected:
    Login() : EngineFixture(Setup().withoutDatabase()) {}

    // Messages are collected for MessageBox::shown(). The window closes without an animation. The
    // current operator is emptied, so every test starts with nobody logged in.
    void SetUp() override
    {
        EngineFixture::SetUp();
        MessageBox::setTestMode(true);
        Tfrm_dl::setCloseAnimationMs(0);
        appState().currentOperator = {};
    }
};

// Holds the login window and the three controls the tests use, looked up by object name once the
// window is up.
struct Window
{
    explicit Window(TDM& dm, const QString& ini) : dlg(dm, ini)
    {
        dlg.show();
        QTest::qWait(20); // the connection opens once the window is up
        code = control<QComboBox>(&dlg, "CombB_yhdm");
        name = control<QLineEdit>(&dlg, "edt_xm");
        password = control<QLineEdit>(&dlg, "edt_mm");
    }
    // Sets both texts directly, without key presses or a change of focus, so the name look-up that
    // runs on leaving the code box does not fire.
    void type(const QString& c, const QString& p)
    {
        code->setEditText(c);
        password->setText(p);
    }
    Tfrm_dl dlg;
    QComboBox* code;
    QLineEdit* name;
    QLineEdit* password;
};

} // namespace

TEST_P(Login, FailureTableAndAcceptedLogins)
{
    TestDatabase t(GetParam());
    // The administrator's password is set to "Secret1", which the cases below log in with as
    // "adminis".
    ASSERT_TRUE(t.create("Secret1"));
    TDM dm(nullptr, "login_gui");
    Window w(dm, t.iniPath());
    ASSERT_TRUE(dm.isOpen());
    EXPECT_EQ(w.password->echoMode(), QLineEdit::Password);

    struct Case
    {
        QString code, password;
        QString message; // empty: accepted
        QString operatorCode;
    } cases[] = {
        {"", "Secret1", "用户名称不可为空！", ""},
        {"adminis", "wrong", "用户名或密码不正确，请确认", ""},
        {"somebody", "Secret1", "用户名或密码不正确，请确认", ""},
        {" adminis", " Secret1 ", "", "adminis"},
        {"ADMINIS", "Secret1", "", "adminis"},
    };
    for (const Case& c : cases) {
        // Clears the messages so each case counts only what its own click showed.
        MessageBox::clearShown();
        w.type(c.code, c.password);
        click(&w.dlg, "Myspeedbutton1");
        // An accepted login closes the dialog, so the loop ends at the first accepted case.
        if (c.message.isEmpty()) {
            EXPECT_TRUE(MessageBox::shown().empty()) << MessageBox::lastText().toStdString();
            EXPECT_EQ(w.dlg.result(), QDialog::Accepted);
            EXPECT_EQ(appState().currentOperator.code, c.operatorCode);
            EXPECT_EQ(appState().currentOperator.name, "系统管理员");
            break;
        }
        // A refused login shows exactly one message, titled "提示" with no icon. It leaves the
        // window open and no operator set.
        ASSERT_EQ(MessageBox::shown().size(), 1u) << c.code.toStdString();
        EXPECT_EQ(MessageBox::shown()[0].title, "提示");
        EXPECT_EQ(MessageBox::shown()[0].text, c.message);
        EXPECT_EQ(MessageBox::shown()[0].icon, MessageBox::Icon::None);
        EXPECT_TRUE(w.dlg.isVisible());
        EXPECT_TRUE(appState().currentOperator.code.isEmpty());
    }
}

TEST_P(Login, KeysNameLookupAndClearTextMigration)
{
    TestDatabase t(GetParam());
    ASSERT_TRUE(t.create("Secret1"));
    {
        QSqlDatabase db = t.open("seed");
        // The password is stored in clear text, as an older database holds it. The login below
        // must still accept it and then replace it.
        ASSERT_TRUE(QSqlQuery(db).exec(
            "insert into sys_yhxx (yonghdm, yonghmc, mim) values ('nurse', '护士甲', 'plain')"));
    }
    TDM dm(nullptr, "login_keys");
    Window w(dm, t.iniPath());

    // Leaving the code box fills the name; Enter moves on to the password box.
    w.code->setFocus();
    QTest::keyClicks(w.code->lineEdit(), "nurse");
    QTest::keyClick(w.code->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(w.password->hasFocus());
    EXPECT_EQ(w.name->text(), "护士甲");

    // A leading blank still logs in later, but the name look-up takes the code as typed.
    w.code->setFocus();
    w.code->setEditText(" nurse");
    // Leaving the code box runs the look-up with " nurse" as typed. That finds nobody, so the name
    // box is emptied.
    w.password->setFocus();
    EXPECT_EQ(w.name->text(), "");

    // Enter in the password box logs in; the clear-text password is replaced by its hash.
    w.code->setEditText("nurse");
    QTest::keyClicks(w.password, "plain");
    QTest::keyClick(w.password, Qt::Key_Return);
    EXPECT_EQ(w.dlg.result(), QDialog::Accepted);
    EXPECT_EQ(appState().currentOperator.code, "nurse");
    // The stored password is read back through the same connection the window used.
    QSqlQuery q(dm.ADOConn());
    ASSERT_TRUE(q.exec("select mim from sys_yhxx where yonghdm='nurse'"));
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(isPasswordHash(q.value(0).toString()));
}

TEST_P(Login, EscapeEndsWithoutAnyMessage)
{
    TestDatabase t(GetParam());
    ASSERT_TRUE(t.create());
    TDM dm(nullptr, "login_esc");
    Window w(dm, t.iniPath());
    // Escape in the code box rejects the window without a message and without a login.
    QTest::keyClick(w.code->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(w.dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(w.dlg.isVisible());
    EXPECT_TRUE(MessageBox::shown().empty());
}

OVANTIS_ON_EVERY_ENGINE(Login);

// Without the fixture, this test sets the message mode and the animation itself.
TEST(LoginConnection, FailedConnectionShowsTheMessageAndEnds)
{
    MessageBox::setTestMode(true);
    Tfrm_dl::setCloseAnimationMs(0);
    QTemporaryDir dir; // no inifile.ini, no database file: the defaults name a missing file
    TDM dm(nullptr, "login_fail");
    Tfrm_dl dlg(dm, dir.filePath("inifile.ini"));
    // No handler: the window ends by itself (the test driver fails the test if it stays).
    const int result = dlg.exec();
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(dlg.connectionFailed());
    ASSERT_EQ(MessageBox::shown().size(), 1u);
    EXPECT_EQ(MessageBox::shown()[0].title, "提示");
    EXPECT_EQ(MessageBox::shown()[0].text, "数据连接失败，请确认数据库及所在服务器");
    // A failed connection must not leave a new database file behind at the default path.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Data/dwe_qavo.db")));
}
