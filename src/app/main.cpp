// The main program: splash, main window and data modules, login, then the message loop.

#include "main/Startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return ovantis::gui::runProgram(app);
}
