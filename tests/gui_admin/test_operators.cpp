// The operators window and the operator dialog: adding, modifying and deleting operators,
// changing one's own password, and what an operator other than the administrator sees.

#include "AdminFixture.h"

#include "Operators.h"
#include "PasswordHash.h"
#include "admin/Tfrm_ryxx.h"
#include "widgets/TMyspeedbutton.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include <optional>

using namespace ovantis;
using namespace ovantis::test;
using gui::Tfrm_ryxx;
using gui::TMyspeedbutton;

namespace {

struct StoredOperator
{
    QString name;
    QString mim;
};

// Binds the code as a parameter and returns nullopt both when the query fails and when no row has
// that code, so an empty result means absent or unreadable alike; with several matches only the
// first is taken.
std::optional<StoredOperator> stored(const QSqlDatabase& db, const QString& code)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select yonghmc, mim from sys_yhxx where yonghdm=:yhdm"));
    q.bindValue(QStringLiteral(":yhdm"), code);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return StoredOperator{q.value(0).toString(), q.value(1).toString()};
}

// Reads column 0 of the grid's model row by row, so comparing against a list such as {"adminis",
// "u01"} checks the order of the rows as well as their presence.
QStringList listedCodes(Tfrm_ryxx* w)
{
    QStringList codes;
    const QAbstractItemModel* m = control<QTableView>(w, QStringLiteral("DBGrid_yhxx"))->model();
    for (int r = 0; r < m->rowCount(); ++r)
        codes << m->index(r, 0).data().toString();
    return codes;
}

// Selects an operator the way a user does, with a mouse click on that operator's row, then asserts
// that the window's selectedCode followed; an ASSERT failing here leaves only this helper, and the
// calling test goes on.
void clickRowOf(Tfrm_ryxx* w, const QString& code)
{
    auto* grid = control<QTableView>(w, QStringLiteral("DBGrid_yhxx"));
    const int row = listedCodes(w).indexOf(code);
    ASSERT_GE(row, 0) << code.toStdString();
    // Any cell of the row selects it; the click goes to the centre of column 1 in the row whose
    // column 0 holds the code.
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(w->selectedCode(), code);
}

// The messages of the borderless operator dialog are centred over the operators window (itself
// over the program), not placed at the screen's corner as over the borderless dialog.
void expectMessagesOver(const QWidget* window)
{
    // Every message recorded since the last clearShown, not just the first, must have the
    // operators window as its parent; the text is printed on failure to tell which one was placed
    // elsewhere.
    for (const gui::MessageBox::Shown& m : gui::MessageBox::shown())
        EXPECT_EQ(m.parent.data(), window) << m.text.toStdString();
}

QString text(const QObject* window, const char* box)
{
    return control<QLineEdit>(window, QString::fromLatin1(box))->text();
}

// The operators window shown as the main window shows it, destroyed at the end of the test
// unless it closed itself.
class OpenWindow
{
public:
    // Showing the window and waiting until it is exposed gives the widgets their real geometry and
    // visibility before a test clicks or measures them; a failed wait is reported, but the test
    // carries on.
    explicit OpenWindow(TDM& dm) : m_w(new Tfrm_ryxx(dm))
    {
        m_w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_w));
    }
    // Deleting a null pointer does nothing, so a window that closed and destroyed itself, leaving
    // the QPointer null, is not deleted a second time.
    ~OpenWindow() { delete m_w.data(); }
    Tfrm_ryxx* operator->() const { return m_w; }
    Tfrm_ryxx* get() const { return m_w; }
    // Turns false once the window has been destroyed; tests first deliver the pending
    // DeferredDelete events so that a window which scheduled its own deletion is really gone.
    bool alive() const { return !m_w.isNull(); }

private:
    QPointer<Tfrm_ryxx> m_w;
};

// Passed to addOperator as the operator doing the adding, under the administrator's code.
const Operator kAdmin{kAdministratorCode, "系统管理员"};

} // namespace

class OperatorsWindow : public AdminFixture
{
};

// Only the exact code adminis gets both tabs; u01 and the same code in capitals, ADMINIS, get the
// password tab alone, so the administrator check tells letter case apart.
TEST_P(OperatorsWindow, TabsFollowTheAdministratorRule)
{
    const OperatorResult added = addOperator(db(), kAdmin, "u01", "张三", "pw");
    ASSERT_TRUE(added) << added.error.toStdString();
    const struct
    {
        QString code;
        bool administrator;
    } cases[] = {{"adminis", true}, {"u01", false}, {"ADMINIS", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        // Each case logs in before its window is created, so the window is built for that
        // operator; the name passed is empty.
        loginAs(c.code, "");
        OpenWindow w(dm());
        auto* pages = control<QTabWidget>(w.get(), "PageControl_xtwh");
        EXPECT_EQ(pages->count(), c.administrator ? 2 : 1);
        EXPECT_EQ(pages->currentIndex(), 0);
        EXPECT_EQ(pages->currentWidget()->objectName(),
                  c.administrator ? "TabSheet_bjyh" : "TabSheet_ggmm");
        // The last tab is 210 wide whether the window has one tab or two.
        EXPECT_EQ(pages->tabBar()->tabRect(pages->count() - 1).width(), 210);
        auto* code = control<QLineEdit>(w.get(), "Edit_yhdm");
        EXPECT_EQ(code->text(), c.code);
        EXPECT_FALSE(code->isEnabled());
        if (c.administrator) {
            EXPECT_EQ(listedCodes(w.get()), QStringList({"adminis", "u01"}));
        } else {
            // The edit tab is not merely hidden: it does not exist.
            EXPECT_FALSE(w->findChild<QTableView*>());
            EXPECT_FALSE(w->findChild<QWidget*>("TabSheet_bjyh"));
            EXPECT_FALSE(w->findChild<QWidget*>("Myspb_zj"));
        }
    }
}

// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown and the wheel over the tab bar: a nurse never gets
// to the operator list.
TEST_P(OperatorsWindow, NoKeyOrWheelTakesANurseToTheOperatorList)
{
    const OperatorResult added = addOperator(db(), kAdmin, "u01", "张三", "pw");
    ASSERT_TRUE(added) << added.error.toStdString();
    loginAs("u01", "张三");
    OpenWindow w(dm());
    // Activating the window and waiting for it lets the key shortcuts below reach this window and
    // not another.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    auto* pages = control<QTabWidget>(w.get(), "PageControl_xtwh");
    auto onlyPasswords = [&] {
        EXPECT_EQ(pages->currentWidget()->objectName(), "TabSheet_ggmm");
        EXPECT_FALSE(w->findChild<QTableView*>());
    };
    // The keys go to whichever widget has the focus, so the focus is first put in the old-password
    // box; each of the three rounds checks the page after every key.
    control<QLineEdit>(w.get(), "Edit_ymm")->setFocus();
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        onlyPasswords();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                        Qt::ControlModifier | Qt::ShiftModifier);
        onlyPasswords();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
        onlyPasswords();
    }
    QTabBar* bar = pages->tabBar();
    // The nurse's tab bar has a single tab, index 0, and the wheel is turned over its centre.
    const QPoint at = bar->tabRect(0).center();
    for (int delta : {-120, 120, -120, -120}) {
        // A vertical turn of one notch (120) by angle delta alone: no pixel delta, no buttons or
        // modifiers, not inverted.
        QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &wheel);
        onlyPasswords();
    }
    EXPECT_EQ(pages->count(), 1);
}

TEST_P(OperatorsWindow, AddStoresAHashedPasswordOrRefusesWithItsMessage)
{
    // A snapshot of the administrator's row, compared at the end to show that the refused
    // duplicate codes and every other case left it unchanged.
    const StoredOperator admin = *stored(db(), "adminis");
    struct Case
    {
        const char* what;
        QString code, name, password, confirmation;
        bool byEnter;
        QString message;
        bool added;
    };
    // Cases run in order in one window. " pw1 " is stored as a hash of "pw1", since the check
    // below verifies the trimmed password; "Adminis" is refused as an existing code, so the
    // duplicate check ignores letter case, unlike the administrator rule of the tabs test.
    const Case cases[] = {
        {"new operator", "u01", "张三", " pw1 ", " pw1 ", false, "I 提示！ 数据保存成功！", true},
        {"Enter in 确认密码", "u02", "李四", "pw2", "pw2", true, "I 提示！ 数据保存成功！", true},
        {"nothing typed", "", "", "", "", false, "E 提示！ 密码不能为空!", false},
        {"blank password", "u04", "赵六", "  ", "  ", false, "E 提示！ 密码不能为空!", false},
        {"existing code", "adminis", "冒名", "x", "x", false, "E 提示！ 数据保存失败！", false},
        {"existing code in other case", "Adminis", "冒名", "x", "x", true,
         "E 提示！ 数据保存失败！", false},
        {"passwords differ", "u03", "王五", "abc", "abd", false,
         "I 提示！ 输入的密码不一致，请重新输入！", false},
    };
    OpenWindow w(dm());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gui::MessageBox::clearShown();
        // The grid before this case, which a refused add must leave as it was.
        const QStringList before = listedCodes(w.get());
        bool stayedOpen = false;
        // Registered before the click at the end of the case, which opens the dialog modally and
        // returns only once the dialog is gone; the handler does its work while the dialog is
        // open.
        whenModal<QDialog>([&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), "增加用户");
            EXPECT_TRUE(control<TMyspeedbutton>(d, "Myspb_qd")->isVisible());
            EXPECT_FALSE(control<TMyspeedbutton>(d, "Myspb_bc")->isVisible());
            EXPECT_TRUE(control<QLineEdit>(d, "Edit_mm1")->isEnabled());
            EXPECT_EQ(text(d, "Edit_yhdm"), "");
            type(d, "Edit_yhdm", c.code);
            type(d, "Edit_yhm", c.name);
            type(d, "Edit_mm1", c.password);
            type(d, "Edit_mm2", c.confirmation);
            if (c.byEnter)
                QTest::keyClick(control<QLineEdit>(d, "Edit_mm2"), Qt::Key_Return);
            else
                click(d, "Myspb_qd");
            // Whether the dialog is still shown after the click tells an accepted add, which
            // closes it, from a refused one.
            stayedOpen = d->isVisible();
            if (stayedOpen) {
                // The input stays for correcting; differing passwords are both emptied.
                EXPECT_EQ(text(d, "Edit_yhdm"), c.code);
                const bool mismatch = c.password != c.confirmation;
                EXPECT_EQ(text(d, "Edit_mm1"), mismatch ? "" : c.password);
                EXPECT_EQ(text(d, "Edit_mm2"), mismatch ? "" : c.confirmation);
                // Closing the refused dialog ends its modal loop so that the click on Myspb_zj
                // returns.
                click(d, "Myspb_gb");
            }
        });
        click(w.get(), "Myspb_zj");

        EXPECT_EQ(shownMessages(), QStringList{c.message});
        expectMessagesOver(w.get());
        EXPECT_EQ(stayedOpen, !c.added);
        const std::optional<StoredOperator> row = stored(db(), c.code);
        if (c.added) {
            ASSERT_TRUE(row);
            EXPECT_EQ(row->name, c.name);
            // The stored value is a hash, not the typed text, and it verifies against the password
            // with its blanks trimmed.
            EXPECT_TRUE(isPasswordHash(row->mim));
            EXPECT_TRUE(verifyPassword(row->mim, c.password.trimmed()));
            EXPECT_TRUE(listedCodes(w.get()).contains(c.code));
        } else {
            EXPECT_EQ(listedCodes(w.get()), before);
        }
    }
    const StoredOperator adminAfter = *stored(db(), "adminis");
    EXPECT_EQ(adminAfter.name, admin.name);
    EXPECT_EQ(adminAfter.mim, admin.mim);
    // The case with differing passwords wrote nothing under its code u03.
    EXPECT_FALSE(stored(db(), "u03"));
}

TEST_P(OperatorsWindow, ModifyChangesCodeAndNameButNeverThePassword)
{
    const OperatorResult added = addOperator(db(), kAdmin, "u01", "张三", "pw");
    ASSERT_TRUE(added) << added.error.toStdString();
    // The hash before any modification; every saved case must leave it exactly as it was.
    const QString mim = stored(db(), "u01")->mim;
    struct Case
    {
        const char* what;
        QString from, code, name;
        QString message;
        bool saved;
    };
    // The cases depend on their order: the second renames u01 to u09 and the third starts from
    // u09; the first is refused because another operator already holds the code adminis.
    const Case cases[] = {
        {"code taken by another operator", "u01", "adminis", "张三",
         "E 提示信息！ 您的数据未完成保存！", false},
        {"new code and name", "u01", "u09", "王五", "I 提示信息！ 您的数据已完成保存！", true},
        {"name only", "u09", "u09", "王五一", "I 提示信息！ 您的数据已完成保存！", true},
    };
    OpenWindow w(dm());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gui::MessageBox::clearShown();
        // The modify button works on the selected row, so the row is clicked first.
        clickRowOf(w.get(), c.from);
        bool stayedOpen = false;
        whenModal<QDialog>([&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), "修改用户");
            EXPECT_FALSE(control<TMyspeedbutton>(d, "Myspb_qd")->isVisible());
            EXPECT_TRUE(control<TMyspeedbutton>(d, "Myspb_bc")->isVisible());
            EXPECT_FALSE(control<QLineEdit>(d, "Edit_mm1")->isEnabled());
            EXPECT_FALSE(control<QLineEdit>(d, "Edit_mm2")->isEnabled());
            EXPECT_EQ(text(d, "Edit_yhdm"), c.from);
            type(d, "Edit_yhdm", c.code);
            type(d, "Edit_yhm", c.name);
            click(d, "Myspb_bc");
            stayedOpen = d->isVisible();
            if (stayedOpen)
                click(d, "Myspb_gb");
        });
        click(w.get(), "Myspb_xg");

        EXPECT_EQ(shownMessages(), QStringList{c.message});
        expectMessagesOver(w.get());
        EXPECT_EQ(stayedOpen, !c.saved);
        if (c.saved) {
            // A renamed operator leaves no row under its old code, so the rename changes the row
            // instead of adding a copy.
            if (c.from != c.code) {
                EXPECT_FALSE(stored(db(), c.from));
            }
            const std::optional<StoredOperator> row = stored(db(), c.code);
            ASSERT_TRUE(row);
            EXPECT_EQ(row->name, c.name);
            EXPECT_EQ(row->mim, mim);
            EXPECT_EQ(listedCodes(w.get()), QStringList({"adminis", c.code}));
        } else {
            // A refused rename keeps the operator's name and does not write it into the row that
            // already holds the code asked for.
            EXPECT_EQ(stored(db(), c.from)->name, "张三");
            EXPECT_NE(stored(db(), "adminis")->name, c.name);
        }
    }
}

TEST_P(OperatorsWindow, DeleteAsksFirstAndReportsWhatReallyHappened)
{
    struct Case
    {
        const char* what;
        QString select;
        bool answerYes;
        // Runs after the window has listed the operators: another workstation's doing.
        QString meanwhile;
        QStringList messages;
        bool u01Remains;
    };
    // The question naming the selected operator; three of the four cases expect it first.
    const QString ask = "Q 提示信息 确实要删除操作员“张三”吗?";
    const Case cases[] = {
        {"answered No", "u01", false, "", {ask}, true},
        {"answered Yes", "u01", true, "", {ask, "I 提示信息！ 删除成功！"}, false},
        {"row already gone",
         "u01",
         true,
         "delete from sys_yhxx where yonghdm='u01'",
         {ask, "E 提示信息！ 该病人记录该项记录已全删除或删除不成功！"},
         false},
        // The administrator row is refused before any question.
        {"administrator row", "adminis", true, "", {"E 提示信息！ 不能删除系统管理员!"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gui::MessageBox::clearShown();
        // Each case starts from the administrator plus a freshly added u01, since a case may
        // delete u01 and the end of the loop removes any u01 that remains.
        const OperatorResult added = addOperator(db(), kAdmin, "u01", "张三", "pw");
        ASSERT_TRUE(added) << added.error.toStdString();
        OpenWindow w(dm());
        clickRowOf(w.get(), c.select);
        if (!c.meanwhile.isEmpty()) {
            // A second connection under its own name changes the table behind the open window,
            // whose grid still lists u01 when the delete runs.
            QSqlDatabase other = m_db->open(QStringLiteral("other-workstation"));
            QSqlQuery q(other);
            ASSERT_TRUE(q.exec(c.meanwhile));
        }
        // An answer is queued only when a question is expected; the administrator row is refused
        // without one.
        if (c.messages.first() == ask)
            gui::MessageBox::setNextAnswer(c.answerYes);
        click(w.get(), "Myspb_sc");

        EXPECT_EQ(shownMessages(), c.messages);
        if (c.messages.first() == ask) {
            // Enter on the question keeps the operator.
            EXPECT_EQ(gui::MessageBox::shown().front().buttons,
                      gui::MessageBox::Buttons::YesNoDefaultNo);
        }
        // The table and the window's grid agree afterwards on whether u01 is there.
        EXPECT_EQ(bool(stored(db(), "u01")), c.u01Remains);
        EXPECT_EQ(listedCodes(w.get()).contains("u01"), c.u01Remains);
        EXPECT_TRUE(stored(db(), "adminis"));
        EXPECT_TRUE(listedCodes(w.get()).contains("adminis"));
        // Clears u01 so that the next case's addOperator does not meet an existing code.
        if (stored(db(), "u01")) {
            QSqlQuery q(db());
            ASSERT_TRUE(q.exec("delete from sys_yhxx where yonghdm='u01'"));
        }
    }
}

TEST_P(OperatorsWindow, DeleteWithAnEmptyListSaysSo)
{
    QSqlQuery q(db());
    // Removes every operator, the administrator too, before the window opens, so its grid starts
    // empty.
    ASSERT_TRUE(q.exec("delete from sys_yhxx"));
    OpenWindow w(dm());
    click(w.get(), "Myspb_sc"); // no question: there is nothing to delete
    EXPECT_EQ(shownMessages(),
              QStringList({"I 提示信息！ 该病人记录该项记录已全删除或删除不成功！"}));
}

// The cases share the administrator's password: the first two are refused and leave admin-pass, so
// the successful change has to come last.
TEST_P(OperatorsWindow, PasswordChangeChecksTheOldPasswordFirst)
{
    struct Case
    {
        const char* what;
        QString oldPassword, newPassword, confirmation;
        QString message;
        const char* focus;     // box that gets the focus, when the window stays open
        QString verifiesAfter; // the password the stored verifier accepts afterwards
    };
    // In the changed case the new boxes keep only the first 12 characters of "new-pass-12345", so
    // "new-pass-123" is what the stored hash accepts afterwards.
    const Case cases[] = {
        {"typing error in the old password", "admin-pas", "n1", "n2",
         "I 提示信息! 原密码不正确,请重新输入!", "Edit_ymm", "admin-pass"},
        {"confirmation differs", "admin-pass", "n1", "n2", "I 提示信息! 两次密码不一致,请重新输入!",
         "Edit_xmm", "admin-pass"},
        // Blanks around the old password do not count; the new boxes take 12 characters.
        {"changed", " admin-pass ", "new-pass-12345", "new-pass-12345", "I 提示信息! 密码修改成功!",
         nullptr, "new-pass-123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gui::MessageBox::clearShown();
        // A new window per case, since a successful change closes and destroys the window.
        OpenWindow w(dm());
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        // Index 1 is the password tab when the window also has the operator list.
        control<QTabWidget>(w.get(), "PageControl_xtwh")->setCurrentIndex(1);
        type(w.get(), "Edit_ymm", c.oldPassword);
        type(w.get(), "Edit_xmm", c.newPassword);
        type(w.get(), "Edit_qrxmm", c.confirmation);
        click(w.get(), "Myspb_xgmm");

        EXPECT_EQ(shownMessages(), QStringList{c.message});
        if (c.focus) {
            ASSERT_TRUE(w.alive());
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(control<QLineEdit>(w.get(), c.focus)->hasFocus());
        } else {
            // The window deletes itself later; delivering the pending DeferredDelete events lets
            // alive() report the destruction.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(w.alive()); // closed and destroyed
        }
        // Checked in both outcomes: a refused change must leave the old password verifiable.
        const QString mim = stored(db(), "adminis")->mim;
        EXPECT_TRUE(isPasswordHash(mim));
        EXPECT_TRUE(verifyPassword(mim, c.verifiesAfter));
    }
}

// The operator's own row was renamed or deleted at another workstation after the login.
TEST_P(OperatorsWindow, PasswordChangeOfAVanishedOperatorSaysSo)
{
    // The logged-in code is renamed to u02 or its row deleted through another connection after the
    // window opened.
    for (const char* meanwhile : {"update sys_yhxx set yonghdm='u02' where yonghdm='u01'",
                                  "delete from sys_yhxx where yonghdm='u01'"}) {
        SCOPED_TRACE(meanwhile);
        gui::MessageBox::clearShown();
        const OperatorResult added = addOperator(db(), kAdmin, "u01", "张三", "pw");
        ASSERT_TRUE(added) << added.error.toStdString();
        // Logged in as u01 the window has only the password tab, so the boxes are typed into
        // without turning a page.
        loginAs("u01", "张三");
        OpenWindow w(dm());
        QSqlQuery q(m_db->open(QStringLiteral("other-workstation")));
        ASSERT_TRUE(q.exec(meanwhile));
        type(w.get(), "Edit_ymm", "pw");
        type(w.get(), "Edit_xmm", "n1");
        type(w.get(), "Edit_qrxmm", "n1");
        click(w.get(), "Myspb_xgmm");
        EXPECT_EQ(shownMessages(), QStringList{"E 错误提示 该操作员已不存在!"});
        ASSERT_TRUE(w.alive());
        EXPECT_TRUE(w->isVisible());
        // Removes every operator but adminis, the renamed u02 included, so that the next round can
        // add u01 again.
        ASSERT_TRUE(q.exec("delete from sys_yhxx where yonghdm<>'adminis'"));
    }
}

TEST_P(OperatorsWindow, EnterMovesToTheNextBoxAndEscClosesTheWindow)
{
    OpenWindow w(dm());
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    control<QTabWidget>(w.get(), "PageControl_xtwh")->setCurrentIndex(1);
    auto* oldPassword = control<QLineEdit>(w.get(), "Edit_ymm");
    oldPassword->setFocus();
    QTest::keyClick(oldPassword, Qt::Key_Return);
    EXPECT_TRUE(control<QLineEdit>(w.get(), "Edit_xmm")->hasFocus());
    // Esc sent to the focused box closes the window, which is then destroyed once deferred deletes
    // are delivered.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w.alive());
}

// The password tab takes the keyboard at once: the focus in "原密码" when the tab comes up,
// Enter from box to box and, in "确认新密码", the change itself.
TEST_P(OperatorsWindow, PasswordChangeByKeyboardAlone)
{
    // u01 with password pw serves the first two cases; the second changes it, so the cases depend
    // on their order.
    const OperatorResult added = addOperator(db(), kAdmin, "u01", "张三", "pw");
    ASSERT_TRUE(added) << added.error.toStdString();
    struct Case
    {
        const char* what;
        QString code, oldPassword, newPassword, confirmation;
        QString message;
        const char* focus; // the box with the focus afterwards, when the window stays open
        QString verifiesAfter;
    };
    const Case cases[] = {
        {"confirmation differs", "u01", "pw", "n1", "n2", "I 提示信息! 两次密码不一致,请重新输入!",
         "Edit_xmm", "pw"},
        {"operator changes the password", "u01", "pw", "new-1", "new-1",
         "I 提示信息! 密码修改成功!", nullptr, "new-1"},
        {"administrator, from the edit tab", "adminis", "admin-pass", "new-2", "new-2",
         "I 提示信息! 密码修改成功!", nullptr, "new-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gui::MessageBox::clearShown();
        loginAs(c.code, "");
        OpenWindow w(dm());
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        auto* pages = control<QTabWidget>(w.get(), "PageControl_xtwh");
        // Two tabs mean the administrator's window, which opens on the operator list.
        if (pages->count() == 2) {
            // The administrator's window opens on the operator list; the tab bar turns the page.
            pages->tabBar()->setFocus();
            QTest::keyClick(pages->tabBar(), Qt::Key_Right);
        }
        ASSERT_EQ(pages->currentWidget()->objectName(), "TabSheet_ggmm");
        // Showing the password tab puts the focus in the old-password box without any click.
        ASSERT_EQ(QApplication::focusWidget(), control<QLineEdit>(w.get(), "Edit_ymm"));
        const QString shots = qEnvironmentVariable("OVANTIS_SCREENSHOT_DIR");
        if (!shots.isEmpty() && pages->count() == 2)
            w->grab().save(QDir(shots).filePath("ryxx_password_tab.png"));
        // Each value goes into the box with the focus and is followed by Enter: the first two
        // Enters move on to the next box and the third, in the confirmation box, runs the change.
        for (const QString& typed : {c.oldPassword, c.newPassword, c.confirmation}) {
            QTest::keyClicks(QApplication::focusWidget(), typed);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }

        EXPECT_EQ(shownMessages(), QStringList{c.message});
        if (c.focus) {
            ASSERT_TRUE(w.alive());
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(control<QLineEdit>(w.get(), c.focus)->hasFocus());
        } else {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(w.alive()); // closed and destroyed
        }
        EXPECT_TRUE(verifyPassword(stored(db(), c.code)->mim, c.verifiesAfter));
    }
}

OVANTIS_ON_EVERY_ENGINE(OperatorsWindow);
