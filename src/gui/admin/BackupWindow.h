#pragma once
// 备份恢复: the backup and restore window of the backup tool. Anybody may make a backup;
// restoring replaces everybody's data and so needs the administrator's password, checked
// against the database being replaced. The restore's entry in the audit trail names this
// workstation and the operator who started the tool from the program; started by hand, the
// administrator, whose password allowed it.

#include "Settings.h"

#include <QDialog>

#include <optional>

class QLineEdit;
class QTreeWidget;

namespace ovantis::gui {

class BackupWindow : public QDialog
{
    Q_OBJECT
public:
    // operatorCode: the operator logged in to the program that started the tool, empty when
    // unknown.
    explicit BackupWindow(const ConnectionSettings& settings, const QString& operatorCode = {},
                          QWidget* parent = nullptr);

    void refresh();
    void makeBackup();
    void restoreSelected();

private:
    // Asks for the administrator's password and checks it; false (the operator told) when it
    // is wrong, cancelled or cannot be checked.
    // The password typed into the administrator's question; nothing when it was cancelled.
    std::optional<QString> askAdministratorPassword();

    ConnectionSettings m_settings;
    QString m_operator;
    QTreeWidget* m_list = nullptr;
};

// The password question of a restore: a small modal dialog with one masked box.
class AdministratorPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AdministratorPasswordDialog(QWidget* parent = nullptr);
    QString password() const;

private:
    QLineEdit* m_password = nullptr;
};

} // namespace ovantis::gui
