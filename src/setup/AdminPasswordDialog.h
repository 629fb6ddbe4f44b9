#pragma once
// Asks for the administrator's first password when step 2 creates a new database: typed twice,
// not blank.

#include <QDialog>

class QLineEdit;

namespace ovantis::setup {

class AdminPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AdminPasswordDialog(QWidget* parent = nullptr);

    QString password() const;
    void Myspb_qdClick(); // 确定: checks both fields, accepts when they agree

    // Shows the dialog; true with the password, false when cancelled.
    static bool ask(QWidget* parent, QString* password);

private:
    QLineEdit* m_password = nullptr;
    QLineEdit* m_again = nullptr;
};

} // namespace ovantis::setup
