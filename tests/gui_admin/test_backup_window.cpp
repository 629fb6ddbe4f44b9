// The backup tool's window: anybody backs up, only the administrator's password restores.

#include "AdminFixture.h"

#include "Backup.h"
#include "admin/BackupWindow.h"
#include "widgets/TMyspeedbutton.h"

#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>

using namespace ovantis;
using namespace ovantis::test;
using gui::BackupWindow;
using gui::TMyspeedbutton;

namespace {

int persons(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec("select count(*) from qavo_jbxx") || !q.next())
        return -1;
    return q.value(0).toInt();
}

} // namespace

class BackupTool : public AdminFixture
{
};

TEST_P(BackupTool, RestoreNeedsTheAdministratorsPassword)
{
    BackupWindow w(m_db->settings());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    click(&w, "Myspb_bf");
    ASSERT_EQ(listBackups(m_db->settings()).size(), 1);
    EXPECT_TRUE(shownMessages().value(0).startsWith("I 提示信息 备份成功！"));
    ASSERT_TRUE(QSqlQuery(db()).exec("insert into qavo_jbxx (bianh, xingm) values ('R1', '新来')"));
    ASSERT_EQ(persons(db()), 1);

    struct Case
    {
        const char* what;
        const char* password; // nullptr: the password question is cancelled
        QStringList messages;
    } cases[] = {
        {"cancelled", nullptr, {}},
        {"wrong password", "admin-pas", {"E 错误提示 管理员密码不正确,恢复未进行!"}},
        {"a nurse's password", "n1", {"E 错误提示 管理员密码不正确,恢复未进行!"}},
    };
    QString err;
    ASSERT_TRUE(addOperator(db(), {kAdministratorCode, ""}, "nurse", "护士", "n1", &err));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gui::MessageBox::clearShown();
        gui::MessageBox::setNextAnswer(true);
        whenModal<QDialog>([&](QDialog* d) {
            EXPECT_EQ(d->objectName(), "AdministratorPasswordDialog");
            auto* box = control<QLineEdit>(d, "Edit_mm");
            EXPECT_EQ(box->echoMode(), QLineEdit::Password);
            if (c.password) {
                typeInto(box, c.password);
                QTest::keyClick(box, Qt::Key_Return);
            } else {
                click(d, "Myspb_qx");
            }
        });
        click(&w, "Myspb_hf");
        QStringList expected{shownMessages().value(0)};
        expected << c.messages;
        EXPECT_EQ(shownMessages(), expected);
        EXPECT_TRUE(shownMessages().value(0).startsWith("Q "));
        EXPECT_EQ(gui::MessageBox::shown().front().buttons,
                  gui::MessageBox::Buttons::YesNoDefaultNo);
        EXPECT_EQ(persons(db()), 1) << "nothing restored";
    }

    if (m_db->isPostgres())
        return; // the server's restore is shown by the core tests; here the guard is the point
    // The program has ended before its backup tool restores (a running one holds the database).
    dm().close();
    gui::MessageBox::clearShown();
    gui::MessageBox::setNextAnswer(true);
    whenModal<QDialog>([&](QDialog* d) {
        auto* box = control<QLineEdit>(d, "Edit_mm");
        typeInto(box, "admin-pass");
        QTest::keyClick(box, Qt::Key_Return);
    });
    click(&w, "Myspb_hf");
    EXPECT_EQ(shownMessages().value(1), "I 提示信息 恢复成功！");
    QSqlDatabase after = m_db->open(QStringLiteral("after-restore"));
    EXPECT_EQ(persons(after), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, BackupTool, ::testing::ValuesIn(engines()), engineParamName);
