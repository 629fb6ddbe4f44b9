// ovantis-docs: writes the two documents that travel beside the program, while it is built.
//
//   ovantis-docs questionnaire TEMPLATE OUT.pdf         the blank questionnaire (qavo_xxdc.pdf)
//   ovantis-docs guide TEMPLATE IMAGES_DIR OUT.pdf      the user's guide (qavo_help.pdf)
//
// Exit status: 0 written, 1 the template, a picture or the file failed (reason on standard
// error), 2 wrong arguments.

#include "ProgramDocuments.h"

#include <QGuiApplication>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    // Past a file-size limit (ulimit -f) a write then fails with its reason instead of the signal
    // ending the program silently.
    std::signal(SIGXFSZ, SIG_IGN);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString error;
    bool ok = false;
    if (args.size() == 3 && args[0] == QLatin1String("questionnaire")) {
        ok = ovantis::composition::writeQuestionnaireDocument(args[1], args[2], &error);
    } else if (args.size() == 4 && args[0] == QLatin1String("guide")) {
        ok = ovantis::composition::writeGuideDocument(args[1], args[2], args[3], &error);
    } else {
        std::fprintf(stderr, "usage: ovantis-docs questionnaire TEMPLATE OUT.pdf\n"
                             "       ovantis-docs guide TEMPLATE IMAGES_DIR OUT.pdf\n");
        return 2;
    }
    if (!ok) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
