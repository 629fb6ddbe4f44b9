// backup: the backup and restore tool beside the program. The main program's menu
// "备份恢复" ends the program and starts this tool, so nobody is working with the database
// while it is restored.

#include "Backup.h"
#include "Settings.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"
#include "widgets/TMyspeedbutton.h"
#include "widgets/Translations.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace ovantis;
using namespace ovantis::gui;

namespace {

class BackupWindow : public QDialog
{
public:
    explicit BackupWindow(const ConnectionSettings& settings) : m_settings(settings)
    {
        setObjectName(QStringLiteral("BackupWindow"));
        setWindowTitle(QStringLiteral("备份恢复"));
        resize(560, 360);
        auto* layout = new QVBoxLayout(this);
        auto* heading = new QLabel(m_settings.isPostgres()
                                       ? QStringLiteral("数据库：%1（服务器 %2）")
                                             .arg(m_settings.databaseName, m_settings.host())
                                       : QStringLiteral("数据库文件：%1")
                                             .arg(QFileInfo(m_settings.sqliteFile()).fileName()),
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
        m_list->header()->setSectionResizeMode(2, QHeaderView::Stretch);
        layout->addWidget(m_list, 1);
        auto* buttons = new QHBoxLayout;
        auto* backup = new TMyspeedbutton(QStringLiteral("&B 备份"), this);
        auto* restore = new TMyspeedbutton(QStringLiteral("&R 恢复"), this);
        auto* close = new TMyspeedbutton(QStringLiteral("&C 关闭"), this);
        buttons->addStretch();
        for (auto* b : {backup, restore, close})
            buttons->addWidget(b);
        layout->addLayout(buttons);
        connect(backup, &QPushButton::clicked, this, [this] { makeBackup(); });
        connect(restore, &QPushButton::clicked, this, [this] { restoreSelected(); });
        connect(close, &QPushButton::clicked, this, &QDialog::close);
        refresh();
    }

private:
    void refresh()
    {
        m_list->clear();
        const QLocale locale(QLocale::Chinese, QLocale::China);
        for (const BackupFile& b : listBackups(m_settings)) {
            auto* item = new QTreeWidgetItem(
                m_list, {b.created.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                         locale.formattedDataSize(b.size), QFileInfo(b.path).fileName()});
            item->setData(0, Qt::UserRole, b.path);
        }
        if (m_list->topLevelItemCount() > 0)
            m_list->setCurrentItem(m_list->topLevelItem(0));
    }

    void makeBackup()
    {
        QString file, error;
        if (backupDatabase(m_settings, &file, &error))
            MessageBox::information(this, QStringLiteral("提示信息"),
                                    QStringLiteral("备份成功！\n%1").arg(file));
        else
            MessageBox::error(this, QStringLiteral("错误提示"),
                              QStringLiteral("备份失败！\n%1").arg(error));
        refresh();
    }

    void restoreSelected()
    {
        QTreeWidgetItem* item = m_list->currentItem();
        if (!item) {
            MessageBox::information(this, QStringLiteral("提示信息"),
                                    QStringLiteral("请先选择要恢复的备份。"));
            return;
        }
        if (!MessageBox::question(
                this, QStringLiteral("提示信息"),
                QStringLiteral("确定要用 %1 的备份替换当前数据吗？\n当前数据会先另存为一个备份。")
                    .arg(item->text(0))))
            return;
        QString error;
        if (restoreDatabase(m_settings, item->data(0, Qt::UserRole).toString(), &error))
            MessageBox::information(this, QStringLiteral("提示信息"), QStringLiteral("恢复成功！"));
        else
            MessageBox::error(this, QStringLiteral("错误提示"),
                              QStringLiteral("恢复失败！\n%1").arg(error));
        refresh();
    }

    ConnectionSettings m_settings;
    QTreeWidget* m_list = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    applyProgramFonts(app);
    installQtTranslations(app);
    const ConnectionSettings settings =
        ConnectionSettings::load(ConnectionSettings::defaultPath(app.applicationDirPath()));
    BackupWindow w(settings);
    w.show();
    return app.exec();
}
