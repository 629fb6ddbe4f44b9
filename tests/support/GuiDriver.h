#pragma once
// Drives the program's windows as an operator does: controls found by object name, clicks,
// typing, choices from lists, check boxes, menu commands, and modal dialogs answered by a handler
// queued before the command that opens them.
//
// A missing control throws MissingControl, which fails the test with the control's name and the
// window it was looked for in. A modal dialog that no handler expects, or that its handler leaves
// open, fails the test within a few seconds and is closed, so that a test never waits for the
// CTest timeout. The GUI test main checks after each test what was queued and not used (see
// finishGuiTest()).

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

class QAction;

namespace ovantis::test {

class MissingControl : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// `ClassName "window title"` (and the object name when it says more), for failure messages.
std::string describe(const QObject* o);

QObject* findControl(const QObject* window, const QString& name, const QMetaObject& type);

// The control called `name` inside `window`, of class T or one derived from it.
template <class T = QWidget> T* control(const QObject* window, const QString& name)
{
    return static_cast<T*>(findControl(window, name, T::staticMetaObject));
}

// A mouse click on a button (on the box of a check box or radio button) or any other control.
void click(const QObject* window, const QString& name);
void clickWidget(QWidget* w);

// Replaces the text of a line edit, an editable combo box or a text edit by typing: Latin
// characters key by key (so validators and key handlers apply), others committed as an input
// method does.
void type(const QObject* window, const QString& name, const QString& text);
void type(QWidget* box, const QString& text);
// Types at the cursor, keeping what the box holds.
void typeInto(QWidget* box, const QString& text);

// Chooses the entry with exactly this text in a combo box, as the operator does from its list.
void choose(const QObject* window, const QString& name, const QString& item);

// Checks or unchecks a check box (or any checkable button) by clicking it when needed.
void check(const QObject* window, const QString& name, bool on = true);

// Triggers the action of that object name or that text (without its & marker) inside window.
void trigger(const QObject* window, const QString& nameOrText);

namespace detail {
int expectModal(const QMetaObject& type, std::function<void(QWidget*)> handler);
// Waits a few seconds for the handler `id` to be taken; when it is not, fails the test and
// forgets it.
void awaitModal(int id);
// How long a modal window may hold the test unanswered (0: the default of a few seconds), for
// the driver's own tests; every test starts with the default.
void setDialogWait(int ms);
} // namespace detail

// Runs `handler` on the next modal window of class T once it is shown and its event loop runs
// (queue it before the command that calls exec()). Handlers are taken in the order they were
// queued, each by the first modal window of its class. A window the handler leaves open fails
// the test and is closed after a few seconds (at once when the test has failed already).
template <class T = QWidget, class F> int whenModal(F&& handler)
{
    return detail::expectModal(T::staticMetaObject,
                               [h = std::function<void(T*)>(std::forward<F>(handler))](QWidget* w) {
                                   h(static_cast<T*>(w));
                               });
}

// Runs `opens`, a command that shows a modal window of class T, with `handler` answering that
// window; fails when no such window came.
template <class T = QWidget, class O, class F> void answerModal(O&& opens, F&& handler)
{
    const int id = whenModal<T>(std::forward<F>(handler));
    std::forward<O>(opens)();
    detail::awaitModal(id);
}

// --- for the GUI test main ---
// Forgets what an earlier test left, switches message boxes and file dialogs to test mode and
// starts watching for modal windows.
void startGuiTest();
// Fails the current test for queued message-box answers, file names or modal handlers that were
// not used, for message boxes the test never read, for file dialogs that came without a queued
// name and for modal windows still open; closes those windows.
void finishGuiTest();

} // namespace ovantis::test
