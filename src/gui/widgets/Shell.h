#pragma once
// Opening a document with the desktop's default application and starting a program without
// waiting. Tests record the requests instead.

#include <QString>
#include <QStringList>

namespace ovantis::gui {

class Shell
{
public:
    // Opens the file with the desktop's default application; false when it does not exist or
    // the desktop has no application for it (the caller tells the operator).
    static bool openDocument(const QString& path);
    // Starts the program with the arguments without waiting; false when it could not be started.
    static bool startProgram(const QString& path, const QStringList& arguments = {});

    // --- for tests ---
    static void setRecording(bool on);
    static const QStringList& requests(); // "open <path>" / "start <path> <arguments>"
};

} // namespace ovantis::gui
