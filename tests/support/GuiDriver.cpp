/*
 * Lets GUI tests drive widgets by object name and answer modal windows with handlers queued before
 * the command that opens them. A single ModalWatch, created on first use and never destroyed,
 * scans every 50 ms and soon after any modal window is shown. While an event loop runs, it tracks
 * the innermost modal window, hands it to the first pending handler whose class it inherits, and
 * closes it with a failure when it stays unanswered or open past s_dialogWaitMs. startGuiTest runs
 * before each test and finishGuiTest after it; the latter fails the test for unused handlers,
 * queued answers and file names, unread message boxes and windows still open.
 */
#include "GuiDriver.h"

#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

namespace ovantis::test {

namespace {

// How long a modal window may stay open, holding the test, without a handler that answers it,
// and how long after its handler returned. Long enough for windows that close themselves after
// an animation, short beside the CTest timeout.
constexpr int kDialogWaitDefaultMs = 5000;
// Set through detail::setDialogWait; startGuiTest puts it back to the default for every test.
int s_dialogWaitMs = kDialogWaitDefaultMs;
// How long an event loop may run with no modal window open before the test program gives up.
constexpr int kLoopWaitMs = 60000;

std::string text(const QString& s)
{
    return s.toStdString();
}

// A caption without its accelerator: "打印(&P)" and "&Print" are "打印" and "Print".
QString withoutMarker(QString s)
{
    static const QRegularExpression accelerator(QStringLiteral("\\(&\\w\\)$"));
    // The trailing "(&P)" is removed first, then any '&' that is left, so "打印(&P)" becomes "打印"
    // and "&Print" becomes "Print".
    return s.remove(accelerator).remove(QLatin1Char('&'));
}

void closeWindow(QWidget* w)
{
    // done(Rejected) ends a dialog's exec() loop. Any other window is asked to close. If the
    // window is still visible afterwards, for instance because it ignored the close event, it is
    // hidden.
    if (auto* d = qobject_cast<QDialog*>(w))
        d->done(QDialog::Rejected);
    else
        w->close();
    if (w->isVisible())
        w->hide();
}

// Watches the modal windows of the running test: gives each to the first handler queued for its
// class, and fails the test for those that nobody answers or that their handler leaves open.
class ModalWatch : public QObject
{
public:
    // The timer lets waiting times run out even when no window is shown. The application-wide
    // event filter triggers a scan soon after each modal window appears, without waiting for the
    // next tick.
    ModalWatch()
    {
        m_poll.setInterval(50);
        connect(&m_poll, &QTimer::timeout, this, &ModalWatch::scan);
        m_poll.start();
        qApp->installEventFilter(this);
    }

    int expect(const QMetaObject& type, std::function<void(QWidget*)> handler)
    {
        // Ids start at 1 and only grow, so an id never names two handlers.
        const int id = ++m_nextId;
        m_pending.push_back({id, &type, std::move(handler)});
        // A window already open (the handler was queued from inside another one's handler).
        QTimer::singleShot(0, this, &ModalWatch::scan);
        return id;
    }

    bool isPending(int id) const
    {
        for (const Expectation& e : m_pending)
            if (e.id == id)
                return true;
        return false;
    }

    void forget(int id)
    {
        // Fails only when the handler was never taken. A handler already claimed by a window has
        // left m_pending, so this does nothing for it.
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
            if (it->id == id) {
                ADD_FAILURE() << "no modal " << it->type->className()
                              << " came for the handler queued for it";
                m_pending.erase(it);
                return;
            }
    }

    void finish()
    {
        for (const Expectation& e : m_pending)
            ADD_FAILURE() << "a handler was queued for a modal " << e.type->className()
                          << " that never came";
        m_pending.clear();
        // openModals lists the innermost window first, so closing in this order ends nested exec()
        // loops from the inside out.
        for (QWidget* w : openModals()) {
            ADD_FAILURE() << "the modal window " << describe(w)
                          << " is still open at the end of the test; the test driver closes it";
            closeWindow(w);
        }
        m_watched.clear();
        m_loopSince.invalidate();
    }

    void reset()
    {
        m_pending.clear();
        m_watched.clear();
        m_loopSince.invalidate();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Only schedules a scan and always returns false, so the Show event still reaches the
        // window.
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->isWindow() && w->isModal())
                QTimer::singleShot(0, this, &ModalWatch::scan);
        }
        return false;
    }

private:
    struct Expectation
    {
        int id;
        const QMetaObject* type;
        std::function<void(QWidget*)> handler;
    };
    enum class State
    {
        Unanswered,
        Answering, // its handler is queued or running
        Answered
    };
    struct Watched
    {
        QPointer<QWidget> window;
        State state;
        QElapsedTimer since;
    };

    static std::vector<QWidget*> openModals()
    {
        std::vector<QWidget*> out;
        // The innermost first, so that closing them ends nested event loops in order.
        if (QWidget* active = QApplication::activeModalWidget())
            out.push_back(active);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isModal() && w != QApplication::activeModalWidget())
                out.push_back(w);
        return out;
    }

    // The window whose event loop runs innermost. A dialog shown before its exec() is not
    // modal to the window system (Qt changes no modality of a visible window), but its exec()
    // holds the test all the same.
    static QWidget* innermostModal()
    {
        // Falls back to the last visible modal top-level window: a dialog that was shown before
        // its exec() is not reported by activeModalWidget.
        if (QWidget* active = QApplication::activeModalWidget())
            return active;
        QWidget* last = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isModal())
                last = w;
        return last;
    }

    Watched* watched(QWidget* w)
    {
        for (Watched& x : m_watched)
            if (x.window == w)
                return &x;
        return nullptr;
    }

    // Hands the window to the first handler queued for its class.
    void claim(Watched& x)
    {
        QWidget* w = x.window;
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            // Matches through inheritance, so a handler queued for QDialog also takes a
            // QMessageBox, and one queued for QWidget takes any modal window.
            if (!w->metaObject()->inherits(it->type))
                continue;
            // The handler is moved out before erase, which invalidates the iterator and destroys
            // the element.
            std::function<void(QWidget*)> handler = std::move(it->handler);
            m_pending.erase(it);
            x.state = State::Answering;
            QPointer<QWidget> window(w);
            // Running the handler later keeps it out of scan's loop over m_watched. A handler that
            // opens another modal window would otherwise push into that vector while scan is still
            // walking it.
            QTimer::singleShot(0, this, [this, window, handler] { answer(window, handler); });
            return;
        }
    }

    void answer(QPointer<QWidget> window, const std::function<void(QWidget*)>& handler)
    {
        if (!window)
            return; // it closed and went away by itself
        // While m_answering is above zero, checkLoop does not give up, because a handler may run
        // event loops of its own, for example while waiting.
        ++m_answering;
        bool threw = false;
        try {
            handler(window);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            threw = true;
        }
        --m_answering;
        // The handler may have closed a window that deletes itself, leaving the QPointer null.
        if (!window)
            return;
        if (Watched* x = watched(window)) {
            x->state = State::Answered;
            // Restarting the timer gives the window another s_dialogWaitMs after its handler
            // returns before scan closes it as left open.
            x->since.start();
        }
        if (!window->isVisible())
            return;
        // A handler that threw, or a test already failed, gets its window closed at once instead
        // of after the wait.
        if (threw) {
            closeWindow(window);
        } else if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "the test failed while answering " << describe(window)
                          << "; the test driver closes it";
            closeWindow(window);
        }
    }

    // Only the innermost modal window can be answered: the windows beneath it wait for it, and
    // only while its event loop runs does it hold the test (a window the test shows without
    // exec() leaves the test running and is not given a handler).
    void scan()
    {
        // Windows that were deleted or hidden since the last scan are dropped, so a later window
        // at the same address starts fresh as Unanswered.
        std::erase_if(m_watched,
                      [](const Watched& x) { return !x.window || !x.window->isVisible(); });
        // The test is held only while some event loop runs on this thread, as a modal exec() does.
        // Without one, no window is tracked.
        const bool held = QThread::currentThread()->loopLevel() > 0;
        QWidget* active = held ? innermostModal() : nullptr;
        if (active && !watched(active)) {
            m_watched.push_back({active, State::Unanswered, {}});
            m_watched.back().since.start();
        }
        QPointer<QWidget> toClose;
        for (Watched& x : m_watched) {
            if (x.window != active) {
                // Windows beneath the innermost one have their timer restarted on every scan, so
                // time spent waiting under a nested window never counts against them.
                x.since.start();
                continue;
            }
            if (x.state == State::Unanswered)
                claim(x);
            // A window being answered never times out here. An Unanswered or Answered window fails
            // once it has been active for s_dialogWaitMs, 5000 ms by default.
            if (x.state == State::Answering || x.since.elapsed() < s_dialogWaitMs)
                continue;
            if (x.state == State::Unanswered)
                ADD_FAILURE() << "the modal window " << describe(x.window)
                              << " opened with no handler queued for it; the test driver closes "
                                 "it";
            else
                ADD_FAILURE() << "the modal window " << describe(x.window)
                              << " is still open after its handler; the test driver closes it";
            // Only the active window gets this far, so at most one window is closed per scan. It
            // is closed after the loop, so m_watched does not change while it is being walked.
            toClose = x.window;
        }
        if (toClose)
            closeWindow(toClose);
        checkLoop(held);
    }

    // A nested event loop with no window that the operator could answer holds the test for
    // good: give up with a message instead of waiting for the CTest timeout.
    void checkLoop(bool held)
    {
        // The idle timer runs only while a loop holds the test with no modal window and no running
        // handler; any other state resets it.
        if (!held || m_answering > 0 || innermostModal()) {
            m_loopSince.invalidate();
            return;
        }
        // The first idle scan only starts the timer. Later scans compare against kLoopWaitMs, so
        // the program gives up after 60 s.
        if (!m_loopSince.isValid()) {
            m_loopSince.start();
            return;
        }
        if (m_loopSince.elapsed() < kLoopWaitMs)
            return;
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr,
                     "%s.%s: an event loop has been running for %d s with no window open that "
                     "could end it; giving up\n",
                     t ? t->test_suite_name() : "?", t ? t->name() : "?", kLoopWaitMs / 1000);
        std::fflush(stderr);
        // _Exit runs no destructors or atexit handlers, and it need not flush streams; that is why
        // stderr is flushed just before.
        std::_Exit(1);
    }

    QTimer m_poll;
    std::deque<Expectation> m_pending;
    std::vector<Watched> m_watched;
    QElapsedTimer m_loopSince;
    int m_nextId = 0;
    int m_answering = 0;
};

ModalWatch& watch()
{
    static ModalWatch* w = new ModalWatch; // lives as long as the application
    return *w;
}

void replaceText(QWidget* box, const QString& text)
{
    // Select-all followed by one Backspace removes the whole current content, so the typed text
    // replaces it rather than adding to it.
    box->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(box))
        e->selectAll();
    else if (auto* p = qobject_cast<QPlainTextEdit*>(box))
        p->selectAll();
    else if (auto* t = qobject_cast<QTextEdit*>(box))
        t->selectAll();
    else if (auto* s = qobject_cast<QAbstractSpinBox*>(box))
        s->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    typeInto(box, text);
}

} // namespace

std::string describe(const QObject* o)
{
    if (!o)
        return "(no window)";
    std::string out = o->metaObject()->className();
    if (o->isWidgetType()) {
        const auto* w = static_cast<const QWidget*>(o);
        // The title is shown for every window, and for a child widget only when it has one. A
        // message box also gets its text.
        if (w->isWindow() || !w->windowTitle().isEmpty())
            out += " \"" + text(w->windowTitle()) + "\"";
        if (const auto* box = qobject_cast<const QMessageBox*>(w))
            out += " (" + text(box->text()) + ")";
    }
    // The object name is added only when it tells more than the class name.
    if (!o->objectName().isEmpty() &&
        o->objectName() != QLatin1String(o->metaObject()->className()))
        out += " named " + text(o->objectName());
    return out;
}

QObject* findControl(const QObject* window, const QString& name, const QMetaObject& type)
{
    if (!window)
        throw MissingControl("no window to look for " + text(name) + " in");
    // findChildren searches the whole tree below the window. The first object of that name whose
    // class inherits type wins; if a namesake of another class exists, the error names its class.
    const QList<QObject*> named = window->findChildren<QObject*>(name);
    for (QObject* o : named)
        if (o->metaObject()->inherits(&type))
            return o;
    std::string message =
        std::string("no ") + type.className() + " \"" + text(name) + "\" in " + describe(window);
    if (!named.isEmpty())
        message += std::string(" (there is a ") + named.first()->metaObject()->className() +
                   " of that name)";
    throw MissingControl(message);
}

void clickWidget(QWidget* w)
{
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2)); // on the box
    else
        QTest::mouseClick(w, Qt::LeftButton);
}

void click(const QObject* window, const QString& name)
{
    clickWidget(control<QWidget>(window, name));
}

void typeInto(QWidget* box, const QString& text)
{
    for (const QChar ch : text) {
        // For "A01张三", A, 0 and 1 go as key clicks, so validators see them; 张 and 三 each arrive as
        // a separate input-method commit.
        if (ch.unicode() < 128) {
            QTest::keyClick(box, ch.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QApplication::sendEvent(box, &commit);
        }
    }
}

void type(QWidget* box, const QString& text)
{
    QWidget* w = box;
    // An editable combo box is typed into through its line edit. A non-editable one is refused.
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (!c->isEditable())
            throw MissingControl(describe(box) + " in " + describe(box->window()) +
                                 " is a list one chooses from, not a box one types into");
        w = c->lineEdit();
    }
    if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QPlainTextEdit*>(w) &&
        !qobject_cast<QTextEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w))
        throw MissingControl(describe(box) + " in " + describe(box->window()) +
                             " is no box one types into");
    replaceText(w, text);
}

void type(const QObject* window, const QString& name, const QString& text)
{
    type(control<QWidget>(window, name), text);
}

void choose(const QObject* window, const QString& name, const QString& item)
{
    auto* c = control<QComboBox>(window, name);
    // The entry is looked up before the enabled check, so a missing entry reports what the list
    // offers even when the box is disabled.
    const int i = c->findText(item, Qt::MatchExactly);
    if (i < 0) {
        QStringList items;
        for (int k = 0; k < c->count(); ++k)
            items << c->itemText(k);
        throw MissingControl("no entry \"" + text(item) + "\" in " + text(name) + " of " +
                             describe(window) +
                             " (it offers: " + text(items.join(QStringLiteral(", "))) + ")");
    }
    if (!c->isEnabled())
        throw std::runtime_error(text(name) + " in " + describe(window) +
                                 " is disabled; nothing can be chosen");
    c->setFocus();
    c->setCurrentIndex(i);
    // activated and textActivated are emitted by hand because setCurrentIndex emits neither. They
    // go out even when the entry was already current, as a user's choice would.
    emit c->activated(i);
    emit c->textActivated(c->itemText(i));
}

void check(const QObject* window, const QString& name, bool on)
{
    auto* b = control<QAbstractButton>(window, name);
    if (!b->isCheckable())
        throw MissingControl(text(name) + " in " + describe(window) + " cannot be checked");
    // Clicking only when the state differs keeps an already correct box untouched. The second
    // check catches a click that had no effect, such as on a disabled button.
    if (b->isChecked() != on)
        clickWidget(b);
    if (b->isChecked() != on)
        throw std::runtime_error("clicking " + text(name) + " in " + describe(window) +
                                 (on ? " did not check it" : " did not uncheck it") +
                                 (b->isEnabled() ? "" : " (it is disabled)"));
}

void trigger(const QObject* window, const QString& nameOrText)
{
    if (!window)
        throw MissingControl("no window to trigger " + text(nameOrText) + " in");
    QAction* found = nullptr;
    const QList<QAction*> actions = window->findChildren<QAction*>();
    for (QAction* a : actions)
        if (a->objectName() == nameOrText) {
            found = a;
            break;
        }
    if (!found)
        for (QAction* a : actions)
            if (withoutMarker(a->text()) == withoutMarker(nameOrText)) {
                found = a;
                break;
            }
    if (!found)
        throw MissingControl("no action \"" + text(nameOrText) + "\" in " + describe(window));
    if (!found->isEnabled())
        throw std::runtime_error("the action \"" + text(nameOrText) + "\" in " + describe(window) +
                                 " is disabled");
    found->trigger();
}

namespace detail {

int expectModal(const QMetaObject& type, std::function<void(QWidget*)> handler)
{
    return watch().expect(type, std::move(handler));
}

void setDialogWait(int ms)
{
    // Zero or a negative value restores the default.
    s_dialogWaitMs = ms > 0 ? ms : kDialogWaitDefaultMs;
}

void awaitModal(int id)
{
    // The wait is skipped when a window has already taken the handler. Otherwise it waits up to
    // s_dialogWaitMs, and forget then reports a handler that is still waiting.
    if (watch().isPending(id))
        (void)QTest::qWaitFor([id] { return !watch().isPending(id); }, s_dialogWaitMs);
    watch().forget(id);
}

} // namespace detail

void startGuiTest()
{
    // Leftovers from an earlier test are cleared before the wait and test modes are set.
    watch().reset();
    detail::setDialogWait(0);
    gui::MessageBox::setTestMode(true);
    gui::FileDialog::setTestMode(true);
}

void finishGuiTest()
{
    watch().finish();

    using gui::MessageBox;
    if (const int n = MessageBox::unusedAnswers())
        ADD_FAILURE() << n << " queued message-box answer(s) were not used";
    // Each unseen box is listed on its own line with its kind, title and text.
    const std::vector<MessageBox::Shown> unseen = MessageBox::unseen();
    if (!unseen.empty()) {
        static const char* kinds[] = {"notice", "information", "error", "question"};
        std::string list;
        for (const MessageBox::Shown& m : unseen)
            list += std::string("\n  ") + kinds[int(m.icon)] + " \"" + text(m.title) +
                    "\": " + text(m.text);
        ADD_FAILURE() << "message boxes came that the test did not expect (a test expects a "
                         "message by reading MessageBox::shown() or lastText() after it, or a "
                         "question by queuing its answer):"
                      << list;
    }
    if (const int n = gui::FileDialog::unusedFileNames())
        ADD_FAILURE() << n << " queued file name(s) were not used by any file dialog";
    const QStringList unanswered = gui::FileDialog::unanswered();
    if (!unanswered.isEmpty())
        ADD_FAILURE() << "file dialogs came with no file name queued (cancelled): "
                      << text(unanswered.join(QStringLiteral(", ")));

    MessageBox::setTestMode(true);
    gui::FileDialog::setTestMode(true);
}

} // namespace ovantis::test
