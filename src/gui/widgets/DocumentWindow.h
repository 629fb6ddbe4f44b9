#pragma once
// Base of the working windows shown inside the main window's document area: key strokes are
// seen before the controls (Enter moves to the next control, Esc closes the document), and the
// window destroys itself when closed, which clears the main window's reference to it.

#include <QWidget>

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
};

// Enter moves to the next control and Esc closes: the same key handling for dialogs.
void installDialogKeys(QWidget* dialog);

} // namespace ovantis::gui
