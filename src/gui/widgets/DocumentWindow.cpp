#include "DocumentWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace ovantis::gui {

DocumentWindow::DocumentWindow(const QString& caption, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
}

DocumentWindow::~DocumentWindow() = default;

void DocumentWindow::closeDocument()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void DocumentWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && !m_closed) {
        m_closed = true;
        if (m_filterInstalled)
            qApp->removeEventFilter(this);
        emit closed();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
    }
}

bool DocumentWindow::handleEnter(QWidget*)
{
    return false;
}

void DocumentWindow::showEvent(QShowEvent* event)
{
    if (!m_filterInstalled) {
        qApp->installEventFilter(this);
        m_filterInstalled = true;
    }
    QWidget::showEvent(event);
}

static bool isMultiLine(QWidget* w)
{
    return qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
}

bool DocumentWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || (w != this && !isAncestorOf(w)) || QApplication::activeModalWidget())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        closeDocument();
        return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !isMultiLine(w)) {
        if (!handleEnter(w))
            focusNextChild();
        return true;
    }
    return false;
}

namespace {
class DialogKeys : public QObject
{
public:
    DialogKeys(QWidget* dialog, QAbstractButton* enterButton)
        : QObject(dialog), m_dialog(dialog), m_enterButton(enterButton)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || (w != m_dialog && !m_dialog->isAncestorOf(w)))
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            m_dialog->close();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !isMultiLine(w)) {
            if (m_enterButton && m_enterButton->isEnabled() && isLastControl(w)) {
                m_enterButton->click();
                return true;
            }
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(w, &tab);
            return true;
        }
        return false;
    }

private:
    // True when no control after w takes the focus (w may be the dialog itself).
    bool isLastControl(QWidget* w) const
    {
        // The focus chain from the dialog: the last focusable control met is the last.
        QWidget* last = nullptr;
        for (QWidget* c = m_dialog->nextInFocusChain(); c && c != m_dialog;
             c = c->nextInFocusChain()) {
            if (m_dialog->isAncestorOf(c) && (c->focusPolicy() & Qt::TabFocus) && c->isEnabled() &&
                c->isVisibleTo(m_dialog))
                last = c;
        }
        return !last || w == m_dialog || w == last || w->isAncestorOf(last) ||
               last->isAncestorOf(w);
    }

    QWidget* m_dialog;
    QPointer<QAbstractButton> m_enterButton;
};
} // namespace

void installDialogKeys(QWidget* dialog, QAbstractButton* enterButton)
{
    qApp->installEventFilter(new DialogKeys(dialog, enterButton));
}

} // namespace ovantis::gui
