// The backup tool's window: anybody backs up (the photos with the database), only the
// administrator's password restores, and the restore's audit entry names operator and workstation.

#include "AdminFixture.h"

#include "Backup.h"
#include "admin/BackupWindow.h"
#include "widgets/TMyspeedbutton.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QStyle>
#include <QSysInfo>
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

void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class BackupTool : public AdminFixture
{
};

TEST_P(BackupTool, RestoreNeedsTheAdministratorsPassword)
{
    // Started by the program for the operator logged in there.
    BackupWindow w(m_db->settings(), "nurse");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // A photo goes into the backup with the database.
    const QDir photos(photoFolder(m_db->settings()));
    ASSERT_TRUE(QDir().mkpath(photos.path()));
    writeFile(photos.filePath("R0.jpg"), "photo at the backup");
    click(&w, "Myspb_bf");
    ASSERT_EQ(listBackups(m_db->settings()).size(), 1);
    EXPECT_TRUE(shownMessages().value(0).startsWith("I 提示信息 备份成功！"));
    const QString backup = listBackups(m_db->settings()).first().path;
    EXPECT_EQ(readFile(QDir(backupPhotoFolder(backup)).filePath("R0.jpg")), "photo at the backup");
    // The backup time is shown whole at the window's size.
    auto* list = control<QTreeWidget>(&w, "List_backups");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // The item view's text margin on either side, as the delegate lays the text out.
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    EXPECT_GE(list->columnWidth(0),
              list->fontMetrics().horizontalAdvance(list->topLevelItem(0)->text(0)) + 2 * margin);
    EXPECT_LE(list->columnWidth(0) + list->columnWidth(1) + list->columnWidth(2),
              list->viewport()->width());
    if (const QString shots = qEnvironmentVariable("OVANTIS_SCREENSHOT_DIR"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        w.grab().save(QDir(shots).filePath("backup-window.png"));
    }
    writeFile(photos.filePath("R0.jpg"), "photo changed since");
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
    ASSERT_TRUE(addOperator(db(), {kAdministratorCode, ""}, "nurse", "护士", "n1"));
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
    EXPECT_EQ(readFile(photos.filePath("R0.jpg")), "photo at the backup");
    // The restore's entry names the operator and this workstation.
    QSqlQuery q(after);
    ASSERT_TRUE(q.exec("select yonghdm, gongzz from sys_czrz where dongz='恢复数据库'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "nurse");
    EXPECT_EQ(q.value(1).toString(), QSysInfo::machineHostName());
    EXPECT_FALSE(q.value(1).toString().isEmpty());
}

OVANTIS_ON_EVERY_ENGINE(BackupTool);
