/*
 * Works out how to install the PostgreSQL server on this machine. The package manager found
 * decides the package name, and a plain sudo command is kept for showing to the person. When
 * pkexec and a known terminal are present, a program and arguments that run the install in a
 * terminal window are filled in as well. Launcher starts programs detached, or in recording mode
 * only notes each request as one line, so the calls can be checked without starting anything.
 */
#include "ServerInstall.h"

#include <QProcess>
#include <QStandardPaths>

namespace ovantis::setup {

ServerInstallPlan planServerInstall()
{
    ServerInstallPlan plan;
    QStringList install;
    // apt-get is preferred over dnf. With neither, the plan is returned with packageManagerFound
    // and command not set.
    if (!QStandardPaths::findExecutable(QStringLiteral("apt-get")).isEmpty()) {
        install = {QStringLiteral("apt-get"), QStringLiteral("install"),
                   QStringLiteral("postgresql")};
    } else if (!QStandardPaths::findExecutable(QStringLiteral("dnf")).isEmpty()) {
        install = {QStringLiteral("dnf"), QStringLiteral("install"),
                   QStringLiteral("postgresql-server")};
    } else {
        return plan;
    }
    plan.packageManagerFound = true;
    plan.command = QStringLiteral("sudo ") + install.join(QLatin1Char(' '));
    // Without pkexec only the sudo command is set, and program stays unset.
    if (QStandardPaths::findExecutable(QStringLiteral("pkexec")).isEmpty())
        return plan;

    // The terminal stays open after the installation so that its outcome can be read; the
    // Chinese prompt only where the terminal can show it.
    const QString script =
        QStringLiteral("pkexec ") + install.join(QLatin1Char(' ')) +
        QStringLiteral("; echo; case \"${LC_ALL:-${LC_CTYPE:-$LANG}}\" in "
                       "*UTF-8*|*utf8*) echo '按回车键关闭此窗口';; "
                       "*) echo 'Press Enter to close this window';; esac; read _");
    const QStringList shell{QStringLiteral("sh"), QStringLiteral("-c"), script};
    struct Terminal
    {
        const char* name;
        const char* execute; // the option after which the command follows
    };
    // The first terminal found on PATH wins, in this order. Each gets its own option before the sh
    // -c command, for example gnome-terminal -- sh -c followed by the script.
    static const Terminal terminals[] = {
        {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"}, {"konsole", "-e"},
        {"xfce4-terminal", "-x"},      {"mate-terminal", "-x"},  {"xterm", "-e"}};
    for (const Terminal& t : terminals) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(t.name));
        if (path.isEmpty())
            continue;
        plan.program = path;
        plan.arguments = QStringList{QLatin1String(t.execute)} + shell;
        break;
    }
    return plan;
}

// Shared static state: turning recording on changes what every later start does in this process.
static bool s_recording = false;
static QStringList s_requests;

bool Launcher::start(const QString& program, const QStringList& arguments,
                     const QString& workingFolder)
{
    if (s_recording) {
        // Recorded as one line joined by single spaces, without quoting.
        s_requests << (QStringList{program} + arguments).join(QLatin1Char(' '));
        return true;
    }
    return QProcess::startDetached(program, arguments, workingFolder);
}

void Launcher::setRecording(bool on)
{
    s_recording = on;
    // Switching recording either way also empties the list.
    s_requests.clear();
}

const QStringList& Launcher::requests()
{
    return s_requests;
}

} // namespace ovantis::setup
