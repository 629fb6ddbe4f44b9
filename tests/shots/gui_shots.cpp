// Grabs the program's windows offscreen into PNG files, on a throwaway SQLite database.

#include "AppState.h"
#include "TDM.h"
#include "TestDatabase.h"
#include "main/TFrm_main.h"
#include "main/Tfrm_dl.h"
#include "main/Tload.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace ovantis;
using namespace ovantis::gui;

static QString s_out;

static void save(QWidget* w, const QString& name)
{
    QTest::qWait(30);
    w->grab().save(QDir(s_out).filePath(name + ".png"));
}

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyProgramFonts(app);
    s_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(s_out);
    MessageBox::setTestMode(true);

    test::TestDatabase db("sqlite");
    if (!db.create("admin"))
        return 1;
    TDM dm;

    Tload splash;
    splash.show();
    save(&splash, "splash");

    {
        Tfrm_dl login(dm, db.iniPath());
        login.show();
        QTest::qWait(20);
        login.findChild<QComboBox*>("CombB_yhdm")->setEditText("adminis");
        login.findChild<QLineEdit*>("edt_mm")->setFocus();
        login.findChild<QLineEdit*>("edt_mm")->setText("admin");
        save(&login, "login");
    }
    appState().currentOperator = {"adminis", "系统管理员"};

    TFrm_main main(dm);
    main.resize(1280, 800);
    main.show();
    save(&main, "main_empty");
    main.N_jldaClick();
    save(&main, "main_records");
    main.N_xxdcClick();
    save(&main, "main_survey");
    main.N_sjfxClick();
    auto* tree = main.tree();
    tree->setCurrentItem(tree->topLevelItem(0)->child(3));
    save(&main, "main_analysis");
    main.CloseChildWindows();
    save(&main, "main_analysis_background");

    // Modal dialogs: grab them once they are up, then close them.
    auto grabModal = [&](const char* action, const QString& name) {
        QTimer::singleShot(50, [name] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                save(m, name);
                m->close();
            }
        });
        if (auto* a = main.findChild<QAction*>(action))
            a->trigger();
    };
    grabModal("N7", "operators");
    grabModal("N11", "about");
    grabModal("N12", "references");
    grabModal("N_czrz", "audit_trail");
    grabModal("N_sfzh", "recall_list");
    QString text;
    dm.setReferenceEditor(nullptr);
    return 0;
}
