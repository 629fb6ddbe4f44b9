// The main program: splash, main window and data modules, login, then the message loop.

#include "main/Startup.h"

#include <QApplication>

#include <csignal>

int main(int argc, char** argv)
{
    // Past a file-size limit (ulimit -f) a write then fails with its reason instead of the signal
    // ending the program silently.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    return ovantis::gui::runProgram(app);
}
