// backup: the backup and restore tool beside the program. The main program's menu
// "备份恢复" ends the program and starts this tool, so nobody is working with the database
// while it is restored.

#include "Settings.h"
#include "admin/BackupWindow.h"
#include "widgets/Fonts.h"
#include "widgets/Translations.h"

#include <QApplication>

using namespace ovantis;
using namespace ovantis::gui;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    applyProgramFonts(app);
    installQtTranslations(app);
    const ConnectionSettings settings =
        ConnectionSettings::load(ConnectionSettings::defaultPath(app.applicationDirPath()));
    BackupWindow w(settings);
    w.show();
    return app.exec();
}
