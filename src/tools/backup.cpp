// backup: the backup and restore tool beside the program. The main program's menu
// "备份恢复" ends the program and starts this tool (as "backup --operator <code>", naming the
// operator logged in), so nobody is working with the database while it is restored.

#include "Settings.h"
#include "admin/BackupWindow.h"
#include "widgets/Fonts.h"
#include "widgets/Translations.h"

#include <QApplication>
#include <QStringList>

#include <csignal>

using namespace ovantis;
using namespace ovantis::gui;

int main(int argc, char** argv)
{
    // Past a file-size limit (ulimit -f) a write then fails with its reason instead of the signal
    // ending the program silently.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    applyProgramFonts(app);
    installQtTranslations(app);
    const ConnectionSettings settings =
        ConnectionSettings::load(ConnectionSettings::defaultPath(app.applicationDirPath()));
    // The operator is only named in the restore's audit entry; the restore itself needs the
    // administrator's password whoever started the tool.
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--operator"));
    const QString operatorCode = at > 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
    BackupWindow w(settings, operatorCode);
    w.show();
    return app.exec();
}
