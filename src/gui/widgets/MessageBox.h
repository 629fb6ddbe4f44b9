#pragma once
// Every message box of the program goes through here. Tests switch to recording: nothing is
// shown, each message is kept, and the answer comes from a queue (OK / Yes when empty). A test
// expects a message when it reads the kept messages (shown(), lastText()) after it came, or when
// the message is a question that took a queued answer; the test harness reports after each test
// the messages nobody expected and the answers nobody used.

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <deque>
#include <vector>

namespace ovantis::gui {

class MessageBox
{
public:
    enum class Icon
    {
        None,
        Information,
        Error,
        Question
    };
    enum class Buttons
    {
        Ok,
        YesNo,
        YesNoDefaultNo, // Yes and No with No as the default: for questions whose Yes loses
                        // something
        OkCancel
    };

    struct Shown
    {
        Icon icon;
        QString title;
        QString text;
        Buttons buttons = Buttons::Ok;
        QPointer<QWidget> parent; // the window the box is centred over
    };

    static void information(QWidget* parent, const QString& title, const QString& text);
    static void error(QWidget* parent, const QString& title, const QString& text);
    // A notice without icon (the login window's messages).
    static void plain(QWidget* parent, const QString& title, const QString& text);
    // Returns true for Yes / OK.
    static bool question(QWidget* parent, const QString& title, const QString& text,
                         Buttons buttons = Buttons::YesNo);

    // The width a message box needs so that the window manager shows its whole title.
    static int widthForTitle(const QString& title);

    // --- for tests ---
    // Switching on starts with no queued answers and no kept messages.
    static void setTestMode(bool on);
    static bool testMode();
    // Queues the answer of the next question (a box with Yes / No or OK / Cancel).
    static void setNextAnswer(bool yesOrOk);
    // The kept messages; reading them marks them seen.
    static const std::vector<Shown>& shown();
    static QString lastText();
    // Forgets the kept messages; those not read before stay unseen.
    static void clearShown();
    // Queued answers that no question took.
    static int unusedAnswers();
    // Messages kept but not expected, in the order they came, cleared ones included.
    static std::vector<Shown> unseen();

private:
    static bool show(QWidget* parent, Icon icon, const QString& title, const QString& text,
                     Buttons buttons);
};

} // namespace ovantis::gui
