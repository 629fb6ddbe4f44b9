// setup: installs the program for the current user.
//
//   setup                        the two-step window
//   setup --install [--no-start] step 2 without windows, for IT staff (exit status 0 when done)

#include "TForm1.h"
#include "Unattended.h"
#include "widgets/Fonts.h"
#include "widgets/Translations.h"

#include <QApplication>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Past a file-size limit (ulimit -f) a write then fails with its reason instead of the signal
    // ending the program silently.
    std::signal(SIGXFSZ, SIG_IGN);
    bool install = false;
    bool start = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--install") == 0) {
            install = true;
        } else if (std::strcmp(argv[i], "--no-start") == 0) {
            start = false;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: setup [--install [--no-start]]\n");
            return 0;
        } else {
            std::fprintf(stderr, "usage: setup [--install [--no-start]]\n");
            return 2;
        }
    }
    if (install) {
        // No display needed.
        QCoreApplication app(argc, argv);
        return ovantis::setup::runUnattended(QCoreApplication::applicationDirPath(), start, stdout,
                                             stderr);
    }
    if (!start) {
        std::fprintf(stderr, "usage: setup [--install [--no-start]]\n");
        return 2;
    }
    QApplication app(argc, argv);
    ovantis::gui::applyProgramFonts(app);
    ovantis::gui::installQtTranslations(app);
    ovantis::setup::TForm1 window(QCoreApplication::applicationDirPath());
    window.show();
    return app.exec();
}
