/*
 * Lets an operator list, make and restore backups of the configured database. The list is filled
 * from listBackups, and each file's full path is kept in the first column's item data. The backup
 * button calls backupDatabase. The restore button asks for confirmation, then for the
 * administrator password, then calls restoreDatabase, in that order. Both buttons refresh the list
 * afterwards. AdministratorPasswordDialog only collects the password; restoreDatabase checks it.
 */
#include "BackupWindow.h"

#include "AuditTrail.h"
#include "Backup.h"
#include "Operators.h"
#include "PasswordHash.h"
#include "widgets/MessageBox.h"
#include "widgets/TMyspeedbutton.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSysInfo>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ovantis::gui {

namespace {
const QString kTitleNotice = QStringLiteral("提示信息");
const QString kTitleError = QStringLiteral("错误提示");
} // namespace

AdministratorPasswordDialog::AdministratorPasswordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AdministratorPasswordDialog"));
    setWindowTitle(QStringLiteral("管理员密码"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("恢复数据需要系统管理员的密码:"), this));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Edit_mm"));
    m_password->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_password);
    auto* buttons = new QHBoxLayout;
    auto* ok = new TMyspeedbutton(QStringLiteral("&Q 确定"), this);
    ok->setObjectName(QStringLiteral("Myspb_qd"));
    auto* cancel = new TMyspeedbutton(QStringLiteral("&C 取消"), this);
    cancel->setObjectName(QStringLiteral("Myspb_qx"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the password field accepts the dialog, just like the OK button.
    connect(m_password, &QLineEdit::returnPressed, this, &QDialog::accept);
}

QString AdministratorPasswordDialog::password() const
{
    return m_password->text();
}

BackupWindow::BackupWindow(const ConnectionSettings& settings, const QString& operatorCode,
                           QWidget* parent)
    : QDialog(parent), m_settings(settings), m_operator(operatorCode)
{
    setObjectName(QStringLiteral("BackupWindow"));
    setWindowTitle(QStringLiteral("备份恢复"));
    resize(560, 360);
    auto* layout = new QVBoxLayout(this);
    // For PostgreSQL the heading shows the database and host; for SQLite it shows only the file
    // name of the database file, without its folder.
    auto* heading = new QLabel(
        m_settings.isPostgres()
            ? QStringLiteral("数据库：%1（服务器 %2）")
                  .arg(m_settings.databaseName, m_settings.host())
            : QStringLiteral("数据库文件：%1").arg(QFileInfo(m_settings.sqliteFile()).fileName()),
        this);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("List_backups"));
    m_list->setHeaderLabels(
        {QStringLiteral("备份时间"), QStringLiteral("大小"), QStringLiteral("文件")});
    m_list->setRootIsDecorated(false);
    // Time and size as wide as their texts; the file name takes the rest.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    auto* backup = new TMyspeedbutton(QStringLiteral("&B 备份"), this);
    backup->setObjectName(QStringLiteral("Myspb_bf"));
    auto* restore = new TMyspeedbutton(QStringLiteral("&R 恢复"), this);
    restore->setObjectName(QStringLiteral("Myspb_hf"));
    auto* close = new TMyspeedbutton(QStringLiteral("&C 关闭"), this);
    close->setObjectName(QStringLiteral("Myspb_gb"));
    buttons->addStretch();
    for (auto* b : {backup, restore, close})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(backup, &QPushButton::clicked, this, [this] { makeBackup(); });
    connect(restore, &QPushButton::clicked, this, [this] { restoreSelected(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    refresh();
}

void BackupWindow::refresh()
{
    m_list->clear();
    const QLocale locale(QLocale::Chinese, QLocale::China);
    // Rows come in the order listBackups returns them, and sizes are formatted with Chinese locale
    // units. The path stored at Qt::UserRole is what a restore reads back.
    for (const BackupFile& b : listBackups(m_settings)) {
        auto* item = new QTreeWidgetItem(
            m_list, {b.created.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                     locale.formattedDataSize(b.size), QFileInfo(b.path).fileName()});
        item->setData(0, Qt::UserRole, b.path);
    }
    // After every refresh the first row is current, so restore has a selection whenever any backup
    // is listed.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
}

void BackupWindow::makeBackup()
{
    QString file, error;
    // The file name shown on success comes back from backupDatabase through file.
    if (backupDatabase(m_settings, &file, &error))
        MessageBox::information(this, kTitleNotice, QStringLiteral("备份成功！\n%1").arg(file));
    else
        MessageBox::error(this, kTitleError, QStringLiteral("备份失败！\n%1").arg(error));
    // Refreshed on either outcome.
    refresh();
}

std::optional<QString> BackupWindow::askAdministratorPassword()
{
    AdministratorPasswordDialog ask(this);
    // Cancel or closing the dialog gives nullopt. An accepted empty field gives an empty password,
    // which is still passed on.
    if (ask.exec() != QDialog::Accepted)
        return std::nullopt;
    return ask.password();
}

void BackupWindow::restoreSelected()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item) {
        MessageBox::information(this, kTitleNotice, QStringLiteral("请先选择要恢复的备份。"));
        return;
    }
    // No is the default button, so pressing Enter at this question does not replace any data.
    if (!MessageBox::question(
            this, kTitleNotice,
            QStringLiteral("确定要用 %1 的备份替换当前数据吗？\n当前数据会先另存为一个备份。")
                .arg(item->text(0)),
            MessageBox::Buttons::YesNoDefaultNo))
        return;
    // The restore itself checks the password.
    const std::optional<QString> password = askAdministratorPassword();
    if (!password)
        return;
    // The audit actor is the logged-in operator, or the administrator code when no operator is
    // set, together with this machine's host name. It is set before restoreDatabase runs.
    setAuditActor(m_operator.isEmpty() ? kAdministratorCode : m_operator,
                  QSysInfo::machineHostName());
    QString error;
    // The path comes from the item data, not the displayed file name. Password errors are shown as
    // they are, without the failure heading. The unchecked case is matched by prefix, so any text
    // after it still counts.
    if (restoreDatabase(m_settings, item->data(0, Qt::UserRole).toString(), *password, &error))
        MessageBox::information(this, kTitleNotice, QStringLiteral("恢复成功！"));
    else if (error == kRestorePasswordWrong || error.startsWith(kRestorePasswordUnchecked))
        MessageBox::error(this, kTitleError, error);
    else
        MessageBox::error(this, kTitleError, QStringLiteral("恢复失败！\n%1").arg(error));
    // The list is rebuilt after every outcome of the attempt.
    refresh();
}

} // namespace ovantis::gui
