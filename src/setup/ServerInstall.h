#pragma once
// Step 1 on this platform: the distribution's package installation of the PostgreSQL server,
// started in a terminal through the desktop's privilege prompt (pkexec). Where there is no
// terminal or no pkexec, the one command to run is shown instead.

#include <QString>
#include <QStringList>

namespace ovantis::setup {

struct ServerInstallPlan
{
    QString command; // the one command a person would type, e.g. "sudo apt-get install ..."
    QString program; // the terminal to start; empty when none can be started
    QStringList arguments;
    bool packageManagerFound = false;
};

// Looks for apt-get or dnf, pkexec and a terminal on the search path.
ServerInstallPlan planServerInstall();

// Starting programs without waiting. Tests record the requests instead.
class Launcher
{
public:
    static bool start(const QString& program, const QStringList& arguments,
                      const QString& workingFolder = QString());

    // --- for tests ---
    static void setRecording(bool on);
    static const QStringList& requests(); // program and arguments joined by blanks
};

} // namespace ovantis::setup
