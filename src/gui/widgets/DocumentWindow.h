#pragma once
// Base of the working windows shown inside the main window's document area: key strokes are
// seen before the controls (Enter moves to the next control, Esc closes the document), and the
// window destroys itself when closed, which clears the main window's reference to it.

#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace ovantis::gui {

class DocumentWindow : public QWidget
{
    Q_OBJECT
public:
    explicit DocumentWindow(const QString& caption, QWidget* parent = nullptr);
    ~DocumentWindow() override;

    // Closes the document, together with the sub-window frame that holds it.
    void closeDocument();
    // True once the window has been closed (it is then only waiting to be destroyed).
    bool isClosed() const { return m_closed; }

    // A window that opens maximised fills the document area as soon as it is shown; the
    // others open at their own size, cut down to the document area.
    bool opensMaximized() const { return m_opensMaximized; }
    void setOpensMaximized(bool on) { m_opensMaximized = on; }

signals:
    void closed();

protected:
    // Enter on a control moves to the next one; a window may return true here to take Enter
    // itself for the focused control (a number box that confirms).
    virtual bool handleEnter(QWidget* focused);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_filterInstalled = false;
    bool m_closed = false;
    bool m_opensMaximized = false;
};

// Enter moves to the next control and Esc closes: the same key handling for dialogs. With an
// enter button, Enter in the last control (or where no control takes the focus) clicks it.
void installDialogKeys(QWidget* dialog, QAbstractButton* enterButton = nullptr);

} // namespace ovantis::gui
