#pragma once
// File dialogs for pictures (person photo, report cover) and saved files. Tests switch to
// answering from a queue: nothing is shown, and a dialog without a queued answer is cancelled
// and kept, so that the test harness reports it.

#include <QString>
#include <QStringList>

class QWidget;

namespace ovantis::gui {

class FileDialog
{
public:
    // Returns the chosen file, or an empty string when the operator cancelled.
    static QString openPicture(QWidget* parent, const QString& caption);
    static QString openFile(QWidget* parent, const QString& caption, const QString& filter);
    static QString saveFile(QWidget* parent, const QString& caption, const QString& suggested,
                            const QString& filter);

    // --- for tests ---
    // Switching on or off starts with no queued names and no unanswered dialogs.
    static void setTestMode(bool on);
    // Queues the name the next dialog returns (an empty name cancels it), test mode or not.
    static void setNextFileName(const QString& name);
    // Queued names that no dialog took.
    static int unusedFileNames();
    // Captions of the dialogs that came in test mode without a queued name.
    static QStringList unanswered();
};

} // namespace ovantis::gui
