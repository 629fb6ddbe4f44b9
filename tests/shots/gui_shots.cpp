// Grabs the program's windows offscreen into PNG files, on a throwaway SQLite database.

#include "AppState.h"
#include "TDM.h"
#include "TestDatabase.h"
#include "import/TFrm_drjy.h"
#include "main/TFrm_main.h"
#include "main/Tfrm_dl.h"
#include "main/Tload.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace ovantis;
using namespace ovantis::gui;

// Output folder for all images, set once in main from the first argument.
static QString s_out;

// The 30 ms wait lets pending layout and paint events run before the grab. A failed save is
// ignored.
static void save(QWidget* w, const QString& name)
{
    QTest::qWait(30);
    w->grab().save(QDir(s_out).filePath(name + ".png"));
}

int main(int argc, char** argv)
{
    // Runs offscreen unless the caller already chose a Qt platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyProgramFonts(app);
    // The first argument is the output folder; it defaults to shots, relative to the working
    // directory.
    s_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(s_out);
    // Test mode keeps message boxes from blocking the run.
    MessageBox::setTestMode(true);

    test::TestDatabase db("sqlite");
    // Exits with 1 when the throwaway database cannot be created.
    if (!db.create("admin"))
        return 1;
    TDM dm;

    Tload splash;
    splash.show();
    save(&splash, "splash");

    {
        // The login window lives only in this block, so it is destroyed before the main window
        // opens. Its fields are filled in for the picture, but the form is never submitted.
        Tfrm_dl login(dm, db.iniPath());
        login.show();
        QTest::qWait(20);
        login.findChild<QComboBox*>("CombB_yhdm")->setEditText("adminis");
        login.findChild<QLineEdit*>("edt_mm")->setFocus();
        login.findChild<QLineEdit*>("edt_mm")->setText("admin");
        save(&login, "login");
    }
    // The operator is set directly, since no login was completed.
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
    // Selects the fourth child of the first top-level item before the analysis shot.
    tree->setCurrentItem(tree->topLevelItem(0)->child(3));
    save(&main, "main_analysis");
    // Closes the child windows, then grabs the empty analysis background.
    main.CloseChildWindows();
    save(&main, "main_analysis_background");

    // Modal dialogs: grab them once they are up, then close them.
    auto grabModal = [&](const char* action, const QString& name) {
        // The timer is set before the trigger, because the trigger runs the dialog's modal loop
        // and returns only when the dialog closes. After 50 ms the timer grabs whichever modal
        // widget is active and closes it.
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

    // 导入检验结果 with a laboratory's file: one row kept, one conflict, one new assessment, two
    // refused.
    {
        QSqlQuery q(dm.ADOConn());
        // Seeds three people; only L01 has an assessment with examination values. Each insert's
        // result is not checked.
        for (const char* sql :
             {"insert into qavo_jbxx (bianh, xingm, xingb, nianl) values ('L01', '钱一', '男', 47)",
              "insert into qavo_jbxx (bianh, xingm, xingb, nianl) values ('L02', '孙二', '女', 52)",
              "insert into qavo_jbxx (bianh, xingm, xingb, nianl) values ('L03', '李三', '男', 60)",
              "insert into qavo_id (qavo_id, bianh, id, zhuangt) values (1, 'L01', 'L01', '评估')",
              "insert into qavo_tgjc (qavo_id, bianh, sheng, tiz, kongfxt) values (1, 'L01', "
              "1.75, 70, 5.1)"})
            q.exec(QString::fromUtf8(sql));
        const QString file = QDir(s_out).filePath("lab.csv");
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(QStringLiteral("\xFEFF条码,GLU,总胆固醇,甘油三酯,血尿酸\n"
                                   "L01,6.4,5.5,1.2,420\nL02,5.0,4.2,95,380umol/L\n"
                                   "L03,5.3,4.4,1.1,6.5\nL99,5.0,4.0,1.0,300\n")
                        .toUtf8());
        f.close();
        TFrm_drjy window(dm.ADOConn(), &main);
        window.resize(1300, 680);
        window.show();
        window.openFile(file);
        window.mapColumn(0, QStringLiteral("bianh"));
        window.mapColumn(1, QStringLiteral("kongfxt"));
        // Selects the second preview row before the grab.
        window.preview()->setCurrentIndex(window.preview()->model()->index(1, 0));
        save(&window, "lab_import");
        // The CSV is removed so that only images stay in the output folder.
        QFile::remove(file);
    }
    QString text;
    dm.setReferenceEditor(nullptr);
    return 0;
}
