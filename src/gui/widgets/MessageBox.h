#pragma once
// Every message box of the program goes through here. Tests switch to recording: nothing is
// shown, each message is kept, and the answer comes from a queue (OK / Yes when empty).

#include <QMessageBox>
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
    static void setTestMode(bool on);
    static bool testMode();
    static void setNextAnswer(bool yesOrOk);
    static const std::vector<Shown>& shown();
    static QString lastText();
    static void clearShown();

private:
    static bool show(QWidget* parent, Icon icon, const QString& title, const QString& text,
                     Buttons buttons);
};

} // namespace ovantis::gui
