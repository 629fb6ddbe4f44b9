// The main window: navigation tree modes, one window per class, the administrator guard,
// documents opened through the desktop.

#include "AppState.h"
#include "GuiDriver.h"
#include "TDM.h"
#include "analysis/TFrm_sjfx.h"
#include "main/MainBackground.h"
#include "main/TFrm_main.h"
#include "questionnaire/TFrm_qavo.h"
#include "records/TFrm_jbxx.h"
#include "records/TFrm_xgda.h"
#include "widgets/MessageBox.h"
#include "widgets/Shell.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace ovantis;
using namespace ovantis::gui;
using namespace ovantis::test;

namespace {

// Each test gets a new main window, logged in as the administrator. Shell recording is on, so
// documents the window asks the desktop to open are collected in Shell::requests().
class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MessageBox::setTestMode(true);
        Shell::setRecording(true);
        appState().currentOperator = {"adminis", "系统管理员"};
        w = std::make_unique<TFrm_main>(dm);
        // Documents whose size matters are checked at explicit sizes in their own test.
        w->resize(1200, 800);
        w->show();
    }
    void TearDown() override
    {
        // The window is destroyed while recording is still on.
        w.reset();
        Shell::setRecording(false);
    }

    // Flattens the tree into top-level entries, each followed by its direct children, in display
    // order. Deeper levels are not listed.
    QStringList treeTexts() const
    {
        QStringList out;
        QTreeWidget* t = w->tree();
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            QTreeWidgetItem* root = t->topLevelItem(i);
            out << root->text(0);
            for (int j = 0; j < root->childCount(); ++j)
                out << root->child(j)->text(0);
        }
        return out;
    }
    // Finds the entry by exact text at any depth and clicks the centre of the first match with the
    // mouse. The tree's own click handling therefore runs, including for an entry that is already
    // selected. A failed ASSERT here leaves only this helper, and the test carries on.
    void clickEntry(const QString& text)
    {
        QTreeWidget* t = w->tree();
        const auto items = t->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(items.isEmpty()) << text.toStdString();
        const QRect r = t->visualItemRect(items.first());
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
        QTest::qWait(1);
    }
    // Lists the object name of the widget in each document window, in subWindowList order.
    QStringList documents() const
    {
        QStringList out;
        for (QMdiSubWindow* s : w->mdiArea()->subWindowList())
            out << s->widget()->objectName();
        return out;
    }
    // Closes the modal dialog that the next command opens.
    static void closeNextModal(QString* seen)
    {
        whenModal([seen](QWidget* m) {
            *seen = m->objectName();
            m->close();
        });
    }

    TDM dm; // never opened: these tests need no database
    std::unique_ptr<TFrm_main> w;
};

} // namespace

// Each case runs a toolbar command through a member pointer. It then checks the navigation mode,
// the whole tree, the row height of the first step, and the document the command opens: the
// analysis stage uses 40-pixel rows where the other two use 60, and the records stage opens no
// document.
TEST_F(MainWindow, TreeShowsTheStepsOfEachStage)
{
    EXPECT_EQ(w->windowTitle(), "Ovantis");
    // Before any command the tree is empty.
    EXPECT_EQ(w->tree()->topLevelItemCount(), 0);
    struct Case
    {
        void (TFrm_main::*command)();
        int mode;
        QStringList entries;
        int rowHeight;
        const char* document;
    } cases[] = {
        {&TFrm_main::N_jldaClick,
         0,
         {"档案管理", "建立档案", "修改档案", "删除档案", "浏览档案"},
         60,
         nullptr},
        {&TFrm_main::N_xxdcClick,
         1,
         {"信息调查", "当前状况", "膳食营养", "运动方式", "生活习惯", "体格检查", "导入检验结果"},
         60,
         "TFrm_qavo"},
        {&TFrm_main::N_sjfxClick,
         2,
         {"数据分析", "封面前言", "当前状况", "代谢紊乱", "高血压", "糖尿病", "冠心病",
          "动脉粥样化", "脑卒中", "膳食营养", "运动分析", "评估建议", "评估报告", "随访对比"},
         40,
         "TFrm_sjfx"},
    };
    for (const Case& c : cases) {
        (w.get()->*c.command)();
        QTest::qWait(1);
        EXPECT_EQ(w->navigationMode(), c.mode);
        EXPECT_EQ(treeTexts(), c.entries);
        QTreeWidgetItem* root = w->tree()->topLevelItem(0);
        EXPECT_TRUE(root->isExpanded());
        // The height is measured on the first child row, since the root row may be drawn
        // differently.
        EXPECT_EQ(w->tree()->visualItemRect(root->child(0)).height(), c.rowHeight);
        EXPECT_EQ(documents(), c.document ? QStringList{c.document} : QStringList{});
    }
}

TEST_F(MainWindow, OneDocumentPerStageAndClickingTheSelectedEntryRepeats)
{
    w->N_jldaClick();
    clickEntry("建立档案");
    EXPECT_EQ(documents(), QStringList{"TFrm_jbxx"});
    // The records document opens at the top-left corner of the area.
    EXPECT_EQ(w->mdiArea()->subWindowList().first()->pos(), QPoint(0, 0));
    clickEntry("修改档案");
    EXPECT_EQ(documents(), QStringList{"TFrm_xgda"});
    QPointer<QWidget> first = w->recordsWindow();
    clickEntry("修改档案"); // already selected: closed and opened anew
    EXPECT_EQ(documents(), QStringList{"TFrm_xgda"});
    EXPECT_TRUE(first.isNull());
    clickEntry("档案管理"); // the root closes the document and opens nothing
    EXPECT_EQ(documents(), QStringList{});

    // Survey: the entries bring the questionnaire's pages to the front.
    w->N_xxdcClick();
    QPointer<TFrm_qavo> q = w->questionnaireWindow();
    clickEntry("体格检查");
    // The survey steps map to pages by position. 膳食营养, the second step, brings page 1; 体格检查, the
    // fifth, brings page 4.
    EXPECT_EQ(q->currentPage(), 4);
    clickEntry("膳食营养");
    EXPECT_EQ(q->currentPage(), 1);
    w->N_xxdcClick(); // a new, empty questionnaire replaces the open one
    // The wait lets the replaced questionnaire be removed before the QPointer is checked.
    QTest::qWait(1);
    EXPECT_TRUE(q.isNull());
    EXPECT_EQ(documents(), QStringList{"TFrm_qavo"});

    // Analysis: without a record number the entries only bring up the analysis window.
    w->N_sjfxClick();
    clickEntry("高血压");
    EXPECT_EQ(documents(), QStringList{"TFrm_sjfx"});
    // No modal window may be left open by an analysis entry when no record number is set.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainWindow, AnalysisStageKeepsTheTreeStateOthersEnableIt)
{
    // The tree is disabled first, so the stages that enable it can be told from the one that
    // leaves it as found.
    w->setTreeEnabled(false);
    w->N_sjfxClick();
    EXPECT_FALSE(w->tree()->isEnabled());
    w->N_xxdcClick();
    EXPECT_TRUE(w->tree()->isEnabled());
    w->setTreeEnabled(false);
    w->N_jldaClick();
    EXPECT_TRUE(w->tree()->isEnabled());
}

// Every action is tried twice, first by a nurse and then by the administrator. Each attempt starts
// from the analysis stage, so there is a document and a tree for an allowed action to clear.
TEST_F(MainWindow, AdministratorGuardAndDialogsThatClearTheTree)
{
    struct Case
    {
        const char* action;
        const char* dialog;
        bool adminOnly;
    } cases[] = {
        {"N9", "TFrm_pgzx", true}, {"N3", "TFrm_bgfm", true},      {"N12", "TFrm_ckwx", false},
        {"N11", "TFrm_gy", false}, {"N_xxcx", "TFrm_xxcx", false},
    };
    for (const Case& c : cases) {
        for (bool admin : {false, true}) {
            appState().currentOperator =
                admin ? Operator{"adminis", "系统管理员"} : Operator{"nurse", "护士"};
            w->N_sjfxClick();
            QTest::qWait(1);
            MessageBox::clearShown();
            QString seen;
            // In this table only N9 and N3 are for administrators. The handler is registered only
            // when a dialog will open, because an unused handler would fail the test.
            const bool refused = c.adminOnly && !admin;
            if (!refused)
                closeNextModal(&seen);
            trigger(w.get(), c.action);
            QTest::qWait(1);
            if (refused) {
                ASSERT_EQ(MessageBox::shown().size(), 1u) << c.action;
                EXPECT_EQ(MessageBox::shown()[0].title, "提示信息");
                EXPECT_EQ(MessageBox::shown()[0].text, "只有管理员才能进行此操作!");
                EXPECT_EQ(MessageBox::shown()[0].icon, MessageBox::Icon::Information);
                EXPECT_TRUE(seen.isEmpty());
                // A refusal shows one information message and leaves the analysis document and its
                // tree as they were.
                EXPECT_EQ(documents(), QStringList{"TFrm_sjfx"}); // nothing else changed
                EXPECT_EQ(w->tree()->topLevelItemCount(), 1);
            } else {
                EXPECT_EQ(seen, c.dialog) << c.action;
                EXPECT_TRUE(MessageBox::shown().empty());
                EXPECT_EQ(documents(), QStringList{}) << c.action;
                EXPECT_EQ(w->tree()->topLevelItemCount(), 0) << c.action;
            }
        }
    }
    // The operators window leaves the analysis window open behind it.
    appState().currentOperator = {"nurse", "护士"};
    w->N_sjfxClick();
    QString seen;
    closeNextModal(&seen);
    trigger(w.get(), "N7");
    EXPECT_EQ(seen, "Tfrm_ryxx");
    EXPECT_EQ(documents(), QStringList{"TFrm_sjfx"});
    EXPECT_EQ(w->tree()->topLevelItemCount(), 1);
}

TEST_F(MainWindow, DocumentsArePdfFilesOpenedOnlyAfterConfirmation)
{
    const QString dir = QCoreApplication::applicationDirPath();
    // Answering no to the question means nothing is sent to the desktop.
    MessageBox::setNextAnswer(false);
    click(w.get(), "ToolButton3");
    EXPECT_TRUE(Shell::requests().isEmpty());
    ASSERT_EQ(MessageBox::shown().size(), 1u);
    EXPECT_EQ(MessageBox::shown()[0].text, "健康问卷是给Ovantis人员的调查卷,确定要打印出来吗?");
    EXPECT_EQ(MessageBox::shown()[0].icon, MessageBox::Icon::Question);

    // A document missing beside the program: the operator is told, nothing is opened.
    QFile::remove(dir + "/qavo_help.pdf");
    MessageBox::clearShown();
    MessageBox::setNextAnswer(true);
    trigger(w.get(), "N13");
    ASSERT_EQ(MessageBox::shown().size(), 2u);
    EXPECT_EQ(MessageBox::shown()[0].text, "评估帮助将以PDF文档的形式打开,确定要开吗?");
    EXPECT_EQ(MessageBox::shown()[1].icon, MessageBox::Icon::Error);
    EXPECT_TRUE(MessageBox::shown()[1].text.contains("找不到PDF文档 qavo_help.pdf"));
    EXPECT_TRUE(Shell::requests().isEmpty());

    // Present: opened through the desktop.
    for (const char* name : {"qavo_xxdc.pdf", "qavo_help.pdf"}) {
        // A file holding only a PDF header is enough, since the desktop request is recorded rather
        // than carried out.
        QFile f(dir + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
    }
    MessageBox::setNextAnswer(true);
    trigger(w.get(), "w1");
    MessageBox::setNextAnswer(true);
    trigger(w.get(), "N13");
    // The requests appear in the order the actions ran, each as "open" followed by the full path
    // beside the program.
    EXPECT_EQ(Shell::requests(),
              (QStringList{"open " + dir + "/qavo_xxdc.pdf", "open " + dir + "/qavo_help.pdf"}));
    QFile::remove(dir + "/qavo_xxdc.pdf");
    QFile::remove(dir + "/qavo_help.pdf");
}

// The document area of a 1366×768 desktop: the main window under a title bar, with and without
// a task bar.
TEST_F(MainWindow, DocumentWindowsFitTheAreaAndMaximisedOnesFillItAtOnce)
{
    for (QSize mainSize : {QSize(1366, 738), QSize(1366, 700)}) {
        w->resize(mainSize);
        QTest::qWait(20);
        // The document area is the MDI viewport, measured after the resize has settled.
        const QRect area = w->mdiArea()->viewport()->rect();

        // Maximised documents fill the area as soon as the command returns, and stay so.
        for (auto command : {&TFrm_main::N_xxdcClick, &TFrm_main::N_sjfxClick}) {
            (w.get()->*command)();
            QMdiSubWindow* sub = w->mdiArea()->subWindowList().value(0);
            ASSERT_NE(sub, nullptr);
            EXPECT_TRUE(sub->isMaximized());
            EXPECT_EQ(sub->geometry(), area);
            // After a pause the geometry is checked again, so a late resize would also be caught.
            QTest::qWait(30);
            EXPECT_EQ(sub->geometry(), area) << "nothing resizes it afterwards";
            // The bottom bar with "&C 关闭" is inside the area.
            auto* close = control<QWidget>(sub->widget(), "Myspb_gb");
            // Maps the close button's top-left corner into viewport coordinates, so its whole
            // rectangle can be tested against the area.
            const QRect r(close->mapTo(w->mdiArea()->viewport(), QPoint(0, 0)), close->size());
            EXPECT_TRUE(area.contains(r)) << mainSize.height();
        }

        // The others open at the top-left corner, whole inside the area.
        w->N_jldaClick();
        for (const char* entry : {"建立档案", "修改档案", "删除档案", "浏览档案"}) {
            clickEntry(entry);
            QMdiSubWindow* sub = w->mdiArea()->subWindowList().value(0);
            ASSERT_NE(sub, nullptr) << entry;
            EXPECT_FALSE(sub->isMaximized());
            EXPECT_EQ(sub->pos(), QPoint(0, 0)) << entry;
            EXPECT_TRUE(area.contains(sub->geometry()))
                << entry << " " << sub->height() << " in " << area.height();
        }
    }
}

TEST_F(MainWindow, StageTilesActAsTheToolBarButtons)
{
    // The MDI area is the background that draws the stage tiles, which makes the cast valid.
    auto* background = static_cast<MainBackground*>(w->mdiArea());
    QTest::qWait(20);
    // Clicks the centre of a stage's tile. Stages 0 to 3 act as records, survey, analysis and
    // query.
    auto clickTile = [&](int stage) {
        QTest::mouseClick(background->viewport(), Qt::LeftButton, {},
                          background->stageRect(stage).center().toPoint());
        QTest::qWait(1);
    };
    clickTile(0);
    EXPECT_EQ(w->navigationMode(), TFrm_main::Records);
    EXPECT_EQ(treeTexts().value(0), "档案管理");
    EXPECT_EQ(documents(), QStringList{});
    clickTile(1);
    EXPECT_EQ(documents(), QStringList{"TFrm_qavo"});
    // Closing the documents between tiles lets each check see only what the last tile opened.
    w->CloseChildWindows();
    clickTile(2);
    EXPECT_EQ(documents(), QStringList{"TFrm_sjfx"});
    w->CloseChildWindows();
    QString seen;
    closeNextModal(&seen);
    clickTile(3);
    EXPECT_EQ(seen, "TFrm_xxcx");
    // Between the tiles nothing happens.
    const QPointF between =
        (background->stageRect(0).center() + background->stageRect(1).center()) / 2;
    EXPECT_EQ(background->stageAt(between), -1);
    QTest::mouseClick(background->viewport(), Qt::LeftButton, {}, between.toPoint());
    EXPECT_EQ(documents(), QStringList{});
}

// The tool bar from left to right: each button shows its caption whole under its own picture,
// and clicking it does what the caption says.
TEST_F(MainWindow, ToolBarButtonsShowTheirCaptionAndDoWhatItSays)
{
    // The wait lets the tool bar lay out before positions and widths are read.
    QTest::qWait(20);
    const struct
    {
        const char* name;
        QString caption;
        QString stage;         // the steps the tree shows afterwards
        QStringList documents; // open afterwards
        QString dialog;        // the modal window it opens
        QString question;      // or the question it asks first (answered "取消")
    } cases[] = {
        {"ToolButton3",
         "健康问卷",
         {},
         {},
         {},
         "健康问卷是给Ovantis人员的调查卷,确定要打印出来吗?"},
        {"ToolButton1", "   建立档案   ", "档案管理", {}, {}, {}},
        {"ToolButton2", "信息调查", "信息调查", {"TFrm_qavo"}, {}, {}},
        {"ToolB_sjfx", "数据分析", "数据分析", {"TFrm_sjfx"}, {}, {}},
        {"ToolButton4", "信息查询", {}, {}, "TFrm_xxcx", {}},
    };
    QList<QImage> pictures;
    int left = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* b = control<QToolButton>(w.get(), c.name);
        EXPECT_TRUE(b->isVisible());
        EXPECT_TRUE(b->isEnabled());
        // Positions are taken in main-window coordinates, and each must lie right of the one
        // before.
        const int x = b->mapTo(w.get(), QPoint(0, 0)).x();
        EXPECT_GT(x, left) << "in tool bar order";
        left = x;
        EXPECT_EQ(b->text(), c.caption);
        // The caption is measured without its padding blanks; "   建立档案   " counts only its four
        // characters.
        EXPECT_LE(b->fontMetrics().horizontalAdvance(c.caption.trimmed()), b->width())
            << "the caption is not cut";
        const QImage picture = b->icon().pixmap(b->iconSize()).toImage();
        EXPECT_FALSE(picture.isNull());
        // Comparing images makes sure no two buttons, and not the quit button either, share a
        // picture.
        EXPECT_FALSE(pictures.contains(picture)) << "each button has a picture of its own";
        pictures << picture;

        // Every case starts with no documents and no messages. It queues a dialog handler or a
        // "no" answer only when that case needs one.
        w->CloseChildWindows();
        MessageBox::clearShown();
        QString seen;
        if (!c.dialog.isEmpty())
            closeNextModal(&seen);
        if (!c.question.isEmpty())
            MessageBox::setNextAnswer(false);
        click(w.get(), c.name);
        QTest::qWait(1);
        EXPECT_EQ(treeTexts().value(0), c.stage);
        EXPECT_EQ(documents(), c.documents);
        EXPECT_EQ(seen, c.dialog);
        if (c.question.isEmpty()) {
            EXPECT_TRUE(MessageBox::shown().empty());
        } else {
            ASSERT_EQ(MessageBox::shown().size(), 1u);
            EXPECT_EQ(MessageBox::shown()[0].text, c.question);
        }
    }
    // The last one ends the program.
    auto* quit = control<QToolButton>(w.get(), "ToolButton5");
    EXPECT_EQ(quit->text(), "退出系统");
    EXPECT_GT(quit->mapTo(w.get(), QPoint(0, 0)).x(), left);
    EXPECT_FALSE(pictures.contains(quit->icon().pixmap(quit->iconSize()).toImage()));
    click(w.get(), "ToolButton5");
    // Quitting hides the main window.
    EXPECT_FALSE(w->isVisible());
}

// 备份恢复 ends the program only when the operator agrees; Enter keeps it running.
TEST_F(MainWindow, BackupAsksBeforeEndingTheProgram)
{
    MessageBox::setNextAnswer(false);
    trigger(w.get(), "N8");
    ASSERT_EQ(MessageBox::shown().size(), 1u);
    EXPECT_EQ(MessageBox::shown()[0].icon, MessageBox::Icon::Question);
    // With "no" as the default button, Enter answers "no" and the program keeps running.
    EXPECT_EQ(MessageBox::shown()[0].buttons, MessageBox::Buttons::YesNoDefaultNo);
    EXPECT_TRUE(Shell::requests().isEmpty());

    MessageBox::setNextAnswer(true);
    trigger(w.get(), "N8");
    // Agreeing starts the backup program beside this one, passing the current operator's code.
    EXPECT_EQ(Shell::requests(), QStringList{"start " + QCoreApplication::applicationDirPath() +
                                             "/backup --operator adminis"});
    // Agreeing also posts a quit to the application. It is removed here so the test program keeps
    // running.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
}
