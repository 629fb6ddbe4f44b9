#include "Startup.h"

#include "TDM.h"
#include "TFrm_main.h"
#include "Tfrm_dl.h"
#include "Tload.h"
#include "admin/ReferenceEditor.h"
#include "widgets/ConnectionGuard.h"
#include "widgets/Fonts.h"
#include "widgets/Translations.h"
#include "widgets/WheelGuard.h"

#include <QApplication>
#include <memory>

namespace ovantis::gui {

int runProgram(QApplication& app)
{
    applyProgramFonts(app);
    installQtTranslations(app);
    installWheelGuard(app);
    app.setApplicationName(QStringLiteral("Ovantis"));

    // Splash first, painted at once, while the main window and the data modules are created;
    // none of them touches the database yet.
    auto splash = std::make_unique<Tload>();
    splash->show();
    splash->repaint();
    app.processEvents();

    // The data module first: the main window and its working windows use it, and it outlives
    // them.
    TDM dm;
    TFrm_main mainWindow(dm);
    installReferenceEditor(dm);
    splash.reset();

    bool accepted = false;
    bool connectionFailed = false;
    {
        Tfrm_dl login(dm);
        accepted = login.exec() == QDialog::Accepted;
        connectionFailed = login.connectionFailed();
    }
    if (!accepted)
        return connectionFailed ? 1 : 0;
    ConnectionGuard guard(dm);
    app.installEventFilter(&guard);
    mainWindow.showMaximized();
    return app.exec();
}

} // namespace ovantis::gui
