/*
 * Collects a new password in a modal dialog with two masked fields. The confirm handler accepts
 * only when the first field is not blank and both fields match exactly. ask() builds the dialog,
 * runs it and reads the password back from the first field after exec returns, so the dialog must
 * still exist at that point; ask() ensures this by keeping it on its own stack.
 */
#include "AdminPasswordDialog.h"

#include "SetupTexts.h"
#include "widgets/MessageBox.h"
#include "widgets/TMyspeedbutton.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ovantis::setup {

using gui::MessageBox;
using gui::TMyspeedbutton;

AdminPasswordDialog::AdminPasswordDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AdminPasswordDialog"));
    setWindowTitle(texts::passwordCaption);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("LabEdt_mm"));
    m_password->setEchoMode(QLineEdit::Password);
    // Both fields cap input at 50 characters and the check compares their full texts, so the two
    // caps have to stay equal. With different caps, a long first entry could never be typed again
    // in the second field.
    m_password->setMaxLength(50);
    m_again = new QLineEdit(this);
    m_again->setObjectName(QStringLiteral("LabEdt_qrmm"));
    m_again->setEchoMode(QLineEdit::Password);
    m_again->setMaxLength(50);

    auto* form = new QFormLayout;
    form->addRow(texts::passwordLabel, m_password);
    form->addRow(texts::passwordAgainLabel, m_again);

    auto* ok = new TMyspeedbutton(texts::okButton, this);
    ok->setObjectName(QStringLiteral("Myspb_qd"));
    ok->setMinimumSize(72, 26);
    auto* cancel = new TMyspeedbutton(texts::cancelButton, this);
    cancel->setObjectName(QStringLiteral("Myspb_qx"));
    cancel->setMinimumSize(72, 26);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(texts::passwordIntro, this));
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The dialog is fixed at its layout's preferred size but made at least 360 pixels wide. For
    // example, a hint of 300x180 becomes 360x180. The height is never raised, since 0 is its
    // floor.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));

    connect(ok, &QAbstractButton::clicked, this, &AdminPasswordDialog::Myspb_qdClick);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    // Enter in either field confirms, as the flat buttons take no focus.
    connect(m_password, &QLineEdit::returnPressed, m_again, qOverload<>(&QWidget::setFocus));
    connect(m_again, &QLineEdit::returnPressed, this, &AdminPasswordDialog::Myspb_qdClick);
}

QString AdminPasswordDialog::password() const
{
    return m_password->text();
}

void AdminPasswordDialog::Myspb_qdClick()
{
    // A password made only of blanks counts as empty, yet the text kept is not trimmed, so leading
    // or trailing blanks stay part of the password.
    if (m_password->text().trimmed().isEmpty()) {
        MessageBox::error(this, texts::errorTitle, texts::passwordEmpty);
        m_password->setFocus();
        return;
    }
    // The two texts are compared exactly, without trimming. On a mismatch only the repeat field is
    // cleared, so the first entry stays and can be typed again below it.
    if (m_password->text() != m_again->text()) {
        MessageBox::error(this, texts::errorTitle, texts::passwordMismatch);
        m_again->clear();
        m_again->setFocus();
        return;
    }
    accept();
}

bool AdminPasswordDialog::ask(QWidget* parent, QString* password)
{
    // The dialog is built on the stack and run modally. Cancel, the close button or Escape all
    // give a result other than Accepted, and then *password is left untouched. password must point
    // to a valid string, which is written only on acceptance.
    AdminPasswordDialog d(parent);
    if (d.exec() != QDialog::Accepted)
        return false;
    *password = d.password();
    return true;
}

} // namespace ovantis::setup
