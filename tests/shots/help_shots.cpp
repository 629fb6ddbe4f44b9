// Grabs the screenshots of the user's guide (docs/help/*.png) offscreen, at the size of the
// smallest desktop a centre uses, on a throwaway SQLite database with one assessed person.
//   QT_QPA_PLATFORM=offscreen build/tests/help_shots OUTDIR        (scripts/help-shots)

#include "TestAssessments.h"

#include "AppState.h"
#include "TDM.h"
#include "TestDatabase.h"
#include "analysis/TFrm_sjfx.h"
#include "main/TFrm_main.h"
#include "main/Tfrm_dl.h"
#include "questionnaire/TFrm_qavo.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"
#include "widgets/Translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

using namespace ovantis;
using namespace ovantis::gui;

// Output folder, taken from the first argument or defaulting to help.
static QString s_out;
// Counts images that could not be written; any failure makes main return 1.
static int s_failures = 0;

// Waits 40 ms for pending painting. A failed save is reported on stderr and counted, instead of
// stopping the run.
static void save(QWidget* w, const QString& name)
{
    QTest::qWait(40);
    if (!w->grab().save(QDir(s_out).filePath(name + QStringLiteral(".png")))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
        ++s_failures;
    }
}

// Runs action; the modal dialog it opens is grabbed (when name is given) and then either its
// button `press` is clicked or it is closed.
static void withModal(const std::function<void()>& action, const QString& name,
                      const QString& press = {})
{
    // Set before action() runs, because the action blocks in the dialog's modal loop. After 120 ms
    // the active modal is grabbed and closed or answered, which lets the action return. If no
    // modal is up by then, nothing happens.
    QTimer::singleShot(120, [name, press] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m)
            return;
        if (!name.isEmpty())
            save(m, name);
        // A button named press is clicked when it exists; if press is empty or no such button is
        // found, the dialog is closed instead.
        if (auto* b = press.isEmpty() ? nullptr : m->findChild<QAbstractButton*>(press))
            b->click();
        else
            m->close();
    });
    action();
}

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyProgramFonts(app);
    // Qt's own translations are loaded so that the standard buttons in the shots appear in the
    // program's language.
    installQtTranslations(app);
    s_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("help");
    QDir().mkpath(s_out);
    MessageBox::setTestMode(true);

    test::TestDatabase db("sqlite");
    if (!db.create("admin"))
        return 1;
    TDM dm;
    {
        Tfrm_dl login(dm, db.iniPath());
        login.show();
        QTest::qWait(20);
        login.findChild<QComboBox*>("CombB_yhdm")->setEditText("adminis");
        login.findChild<QLineEdit*>("edt_mm")->setFocus();
        login.findChild<QLineEdit*>("edt_mm")->setText("admin");
        save(&login, "login");
    }
    QString error;
    // The login is never submitted, so the data module may still be closed; it is then opened from
    // the test database's settings.
    if (!dm.isOpen() && !dm.open(db.settings(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    {
        // The connection copy lives only in this block while the assessed person is added.
        QSqlDatabase conn = dm.ADOConn();
        test::addAssessment(conn, test::manOf45());
    }
    appState().currentOperator = {"adminis", "系统管理员"};
    // Points analysis reports at the source tree; the setting is cleared again before exit.
    TFrm_sjfx::setReportsFolder(QStringLiteral(OVANTIS_SOURCE_DIR "/reports"));

    // The main window as it is on a 1366×768 desktop under a window manager's title bar.
    TFrm_main main(dm);
    // 738 is 768 minus 30 pixels for the window manager's title bar.
    main.resize(1366, 738);
    main.show();
    // Refreshes the status bar so the first shot shows current values.
    main.refreshStatus();
    save(&main, "main");

    main.N_jldaClick();
    main.tree()->setCurrentItem(main.tree()->topLevelItem(0)->child(0));
    save(&main, "records");

    main.N_xxdcClick();
    // Shots are skipped when no questionnaire window came up.
    if (TFrm_qavo* q = main.questionnaireWindow()) {
        q->numberBox()->setText(QStringLiteral("A001"));
        // Typing A001 and sending Return loads the seeded person, whose examination is on page 4.
        q->LabEdt_bianhKeyPress(Qt::Key_Return);
        save(&main, "questionnaire");
        q->showPage(4);
        save(&main, "examination");
    }

    main.N_sjfxClick();
    if (TFrm_sjfx* a = main.analysisWindow()) {
        auto* edit = a->findChild<QLineEdit*>(QStringLiteral("LabEdt_bianh"));
        edit->setFocus();
        // Real key clicks are used so the edit's own key handling loads the person.
        QTest::keyClicks(edit, QStringLiteral("A001"));
        QTest::keyClick(edit, Qt::Key_Return);
        const auto found =
            main.tree()->findItems(QStringLiteral("高血压"), Qt::MatchExactly | Qt::MatchRecursive);
        if (!found.isEmpty())
            withModal([&] { main.tree()->setCurrentItem(found.first()); }, {},
                      QStringLiteral("Myspb_qd"));
        save(&main, "analysis");
    }

    // Each call grabs the dialog, then closes it.
    withModal([&] { main.N_xxcxClick(); }, QStringLiteral("query"));
    withModal([&] { main.operatorsClick(); }, QStringLiteral("operators"));
    main.CloseChildWindows();
    TFrm_sjfx::setReportsFolder({});
    // The exit code reports whether every image was written.
    return s_failures == 0 ? 0 : 1;
}
