// The data analysis window driven offscreen: number entry with the latest assessment or the
// history list, the composition dialog, the hand-off from the questionnaire after a save, every
// report section composed, printing and PDF.

#include "AnalysisFixture.h"
#include "PreviewChecks.h"

#include "CentreSettings.h"
#include "Jpeg.h"
#include "Report.h"
#include "ReportData.h"
#include "SectionComposer.h"
#include "analysis/TFrm_sjfxts.h"
#include "questionnaire/TFrm_qavo.h"
#include "widgets/FileDialog.h"

#include "Dialect.h"
#include "widgets/RecordGrid.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProgressBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

using namespace ovantis;
using namespace ovantis::gui;
using namespace ovantis::test;

namespace {

// Starts from the standard 45-year-old man for the given number and id, then overrides the state.
// The test passes false for the second assessment of a number whose person an earlier call already
// supplied, so that person is supplied once.
Assessment assessment(const QString& bh, qint64 qavoid, const QString& state, bool withPerson)
{
    Assessment a = test::manOf45(bh, qavoid);
    a.state = state;
    if (!withPerson)
        a.person.clear();
    return a;
}

// Every text drawn on a prepared page.
QString pageText(const report::Report& r, int page)
{
    // The lines are joined with no separator, so a contains() check can also match across two
    // adjacent lines.
    QString out;
    for (const report::DisplayItem& item : r.page(page).items)
        for (const report::TextLine& line : item.lines)
            out += line.text;
    return out;
}

// An Image item with a null image does not count. This separates a cover composed without a stored
// picture (the object hidden) from one composed with it.
bool pageHasImage(const report::Report& r, int page)
{
    for (const report::DisplayItem& item : r.page(page).items)
        if (item.kind == report::DisplayItem::Kind::Image && !item.image.isNull())
            return true;
    return false;
}

} // namespace

using AnalysisWindow = GuiAnalysis;

TEST_P(AnalysisWindow, NumberEntryLoadsTheLatestOpenAssessmentOrOffersTheHistory)
{
    // Data for the cases below: P1 has one open assessment (id 1), P2 two finished ones (2, 3), P3
    // a finished and an open one (4, 5), P5 one in another state (6), and P4 a person with no
    // assessment at all.
    addAssessed(assessment("P1", 1, u"评估"_qs, true));
    addAssessed(assessment("P2", 2, u"结束"_qs, true));
    addAssessed(assessment("P2", 3, u"结束"_qs, false));
    addAssessed(assessment("P3", 4, u"结束"_qs, true));
    addAssessed(assessment("P3", 5, u"评估"_qs, false));
    addAssessed(assessment("P5", 6, u"其他"_qs, true));
    addPerson("P4", u"王五"_qs);

    // One row per number typed. Each field holds the window's state after Enter, not after typing.
    struct Case
    {
        const char* bh;
        bool history;  // 历史评估信息 ticked
        qint64 chosen; // AssessmentNo afterwards
        int listRows;  // rows of the history list, -1 when it stays closed
        bool treeOn;   // the report sections: only with an assessment loaded
        const char* state;
        bool message;
    } cases[] = {
        {"P1", false, 1, -1, true, "评估", false},
        {"P2", false, 0, 2, false, "结束", false}, // finished: never loaded automatically
        {"P3", true, 0, 2, false, "", false},      // history asked for: the list even when open
        {"P3", false, 5, -1, true, "评估", false},
        {"P5", false, 0, -1, false, "", false}, // another state: nothing selected
        {"P4", false, 0, -1, false, "", true},  // a person without assessment
        {"ZZ", false, 0, -1, false, "", true},  // no such person
    };
    // Each case reopens the stage through the menu action, so every case starts from a fresh
    // number box and a locked tree.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bh);
        main->N_sjfxClick();
        settle();
        TFrm_sjfx* w = main->analysisWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(main->tree()->isEnabled()) << "locked until an assessment is found";
        gui::MessageBox::clearShown();
        auto* edit = control<QLineEdit>(w, "LabEdt_bianh");
        QTest::keyClicks(edit, c.bh);
        EXPECT_EQ(w->AssessmentNo(), 0);
        EXPECT_FALSE(main->tree()->isEnabled()) << "typing without Enter keeps the lock";
        // Ticking the history box also selects the typed text in the number box, so typing again
        // would replace the number rather than extend it.
        if (c.history) {
            click(w, "Chkbx_lspg"); // the number box gets the focus with its text selected
            EXPECT_EQ(edit->selectedText(), QString::fromUtf8(c.bh));
        }
        QTest::keyClick(edit, Qt::Key_Return);
        settle();
        // Worked example: P3 without history loads id 5, the open one, and skips the finished 4.
        // With history ticked, P3 instead opens the two-row list and loads nothing, so
        // AssessmentNo stays 0.
        EXPECT_EQ(w->AssessmentNo(), c.chosen);
        EXPECT_EQ(main->tree()->isEnabled(), c.treeOn);
        EXPECT_EQ(control<QWidget>(w, "Pnl_jbxx")->isVisible(), !c.message);
        EXPECT_EQ(w->stateText(), QString::fromUtf8(c.state));
        // Only the numbers with nothing to load (P4, ZZ) show the one information box and hide the
        // basic-information panel.
        if (c.message) {
            ASSERT_EQ(gui::MessageBox::shown().size(), 1u);
            EXPECT_EQ(gui::MessageBox::shown()[0].text, u"没有录入信息调查资料或档案不存在!"_qs);
            EXPECT_EQ(gui::MessageBox::shown()[0].title, u"提示信息"_qs);
            EXPECT_EQ(gui::MessageBox::shown()[0].icon, gui::MessageBox::Icon::Information);
        } else {
            EXPECT_TRUE(gui::MessageBox::shown().empty());
        }
        // The history list exists exactly when the case expects rows. P2 opens it without being
        // asked because both of its assessments are finished.
        TFrm_sjfxts* list = w->historyList();
        EXPECT_EQ(list != nullptr, c.listRows >= 0);
        if (list) {
            EXPECT_EQ(list->windowTitle(), u"查看评估记录"_qs);
            EXPECT_EQ(list->grid()->model()->rowCount(), c.listRows);
        }
        // Every found number here belongs to the person from manOf45. P4's own name is never read
        // because its case ends with the message.
        if (!c.message) {
            EXPECT_EQ(control<QLabel>(w, "DBTxt_xm")->text(), u"张三"_qs);
        }
    }

    // From the history list: Enter on the second row selects that assessment and closes it.
    {
        // Stamps both P2 rows with a time that has milliseconds, so the grid check below can show
        // that they are cut off at whole seconds.
        QSqlQuery stamp(dm->ADOConn());
        stamp.prepare("update qavo_id set lurrq = :rq where bianh = 'P2'");
        stamp.bindValue(
            ":rq", dialect::storedDateTime(QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30, 123))));
        ASSERT_TRUE(stamp.exec()) << stamp.lastError().text().toStdString();
    }
    main->N_sjfxClick();
    settle();
    TFrm_sjfx* w = main->analysisWindow();
    auto* edit = control<QLineEdit>(w, "LabEdt_bianh");
    QTest::keyClicks(edit, "P2");
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
    // A QPointer, because choosing a row destroys the list, and the test must see that rather than
    // touch a dangling pointer.
    QPointer<TFrm_sjfxts> list = w->historyList();
    ASSERT_NE(list, nullptr);
    // Confirming again while the list is open keeps the one list.
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
    EXPECT_EQ(w->historyList(), list.data());
    snap(list, "sjfxts");
    const QAbstractItemModel* listed = list->grid()->model();
    // Row 0 column 0 is the record number. Row 1 column 2 is the state of the second assessment.
    EXPECT_EQ(listed->index(0, 0).data().toString(), "P2");
    EXPECT_EQ(listed->index(1, 2).data().toString(), u"结束"_qs);
    EXPECT_EQ(list->grid()->shownText(0, "lurrq"), "2026-12-15 10:20:30");
    // Row 1 here holds assessment 3. Enter on the grid loads it into the window and closes the
    // list.
    list->grid()->selectRow(1);
    QTest::keyClick(list->grid(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(list.isNull());
    EXPECT_EQ(w->AssessmentNo(), 3);
    EXPECT_EQ(w->stateText(), u"结束"_qs);

    // Any key in the number box drops the assessment, the lock comes back, the panel goes.
    click(w, "Chkbx_lspg");
    // The history box was ticked just above, so the test can see that one keypress also clears it,
    // together with the loaded assessment and the tree lock.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_X);
    EXPECT_EQ(w->AssessmentNo(), 0);
    EXPECT_FALSE(main->tree()->isEnabled());
    EXPECT_FALSE(control<QWidget>(w, "Pnl_jbxx")->isVisible());
    EXPECT_FALSE(control<QCheckBox>(w, "Chkbx_lspg")->isChecked());
}

TEST_P(AnalysisWindow, CompositionDialogComposesTheCoverWithOrWithoutPicture)
{
    addAssessed(assessment("C1", 1, u"评估"_qs, true));
    QString err;
    // An empty address is enough. Only the centre name is looked for on the cover page.
    ASSERT_TRUE(composition::storeCentre(dm->ADOConn(), u"东城健康评估中心"_qs, {}, &err));
    TFrm_sjfx* w = analysisWith("C1");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->AssessmentNo(), 1);
    // The same preview widget is reused by every composition below, so the pointer stays valid for
    // the whole test.
    ReportPreview* preview = w->frxPreview1();

    // Without a stored cover the picture object is hidden.
    composeFromTree(u"封面前言"_qs, [&](QWidget* d) {
        // Runs while the composition dialog is modal. It checks the dialog's geometry and captions
        // and then confirms, exactly as the default action does.
        EXPECT_EQ(d->objectName(), "TFrm_sjfxhc");
        EXPECT_EQ(d->size(), QSize(288, 118));
        EXPECT_TRUE(d->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(control<QLabel>(d, "Labl_mkmc")->text(), u"封面前言"_qs);
        EXPECT_EQ(control<QLabel>(d, "Label1")->text(), u"系统将对下面模块进行分析："_qs);
        EXPECT_EQ(control<QAbstractButton>(d, "Myspb_qd")->text(), u"&Q 确定"_qs);
        EXPECT_EQ(control<QAbstractButton>(d, "Myspb_gb")->text(), u"&C 关闭"_qs);
        snap(d, "sjfxhc");
        click(d, "Myspb_qd");
    });
    // Confirming closes the dialog, so no modal widget is left once settle() returns.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The cover section composes two pages. Page 0 is the cover, which carries the person's name
    // and the centre name.
    ASSERT_EQ(preview->pageCount(), 2);
    expectPageWidth(w, QStringLiteral("frxPreview1"));
    EXPECT_FALSE(pageHasImage(*preview->report(), 0));
    EXPECT_TRUE(pageText(*preview->report(), 0).contains(u"张三"_qs));
    EXPECT_TRUE(pageText(*preview->report(), 0).contains(u"东城健康评估中心"_qs));
    EXPECT_FALSE(control<QProgressBar>(w, "ProgressBar1")->isVisible());

    // A stored cover fills the cover page from the next composition on.
    QImage cover(210, 297, QImage::Format_RGB32);
    cover.fill(QColor(40, 120, 200));
    // The picture is stored as JPEG. Only the composition that follows picks it up; the pages
    // already in the preview keep no image.
    ASSERT_TRUE(composition::storeCover(dm->ADOConn(), report::encodeJpeg(cover), &err));
    composeFromTree(u"封面前言"_qs);
    ASSERT_EQ(preview->pageCount(), 2);
    EXPECT_TRUE(pageHasImage(*preview->report(), 0));

    // 关闭 composes nothing; the tree action has already emptied the preview.
    composeFromTree(u"糖尿病"_qs, [](QWidget* d) { click(d, "Myspb_gb"); });
    // Choosing the tree item has already cleared the preview before the dialog opens, so closing
    // the dialog leaves it empty rather than showing the earlier cover.
    EXPECT_FALSE(preview->hasPages());
    // A section whose template file is missing: an empty report, no message.
    gui::MessageBox::clearShown();
    composeFromTree(u"高血压"_qs);
    EXPECT_FALSE(preview->hasPages());
    EXPECT_TRUE(gui::MessageBox::shown().empty());
    // A label that names no section leaves the preview empty.
    composeFromTree(u"封面前言"_qs);
    ASSERT_TRUE(preview->hasPages());
    // Builds the dialog directly and calls its confirm handler without showing it. This is the
    // only way to reach a label that the tree never offers.
    auto* odd = new TFrm_sjfxhc(w, u"不存在的模块"_qs, main.get());
    odd->Myspb_qdClick();
    settle();
    EXPECT_FALSE(preview->hasPages());

    // A template that cannot be read is reported (the dialog closes as after every attempt).
    QTemporaryDir broken;
    // frame.xml is copied so that only the cover template fpqy.xml is faulty in the temporary
    // folder.
    ASSERT_TRUE(QFile::copy(QDir(fixtureReports()).filePath("frame.xml"),
                            QDir(broken.path()).filePath("frame.xml")));
    QFile f(QDir(broken.path()).filePath("fpqy.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The report element is never closed, so the file cannot be parsed as a template.
    f.write("<report><page><nonsense/></page>");
    f.close();
    // TearDown resets the folder to empty, so this switch does not leak into the next test.
    TFrm_sjfx::setReportsFolder(broken.path());
    gui::MessageBox::clearShown();
    composeFromTree(u"封面前言"_qs);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(gui::MessageBox::shown().size(), 1u);
    EXPECT_TRUE(gui::MessageBox::shown()[0].text.contains("fpqy.xml"));
    EXPECT_EQ(gui::MessageBox::shown()[0].icon, gui::MessageBox::Icon::Error);
    EXPECT_FALSE(preview->hasPages());
}

namespace {

// The examination answers the questionnaire requires.
const std::pair<const char*, const char*> kExam[] = {
    {"sheng", "1.75"},  {"tiz", "70"},     {"yaow", "82"},     {"shousy", "128"},   {"shuzy", "82"},
    {"zongdgc", "5.2"}, {"ganysz", "1.3"}, {"kongfxt", "5.6"}, {"canhexsxt", "6.8"}};

} // namespace

class AnalysisRoad : public GuiAnalysis
{
protected:
    // Registers a person, answers the questionnaire through its window, saves and accepts the
    // analysis: the analysis window is the one the questionnaire handed the assessment to.
    TFrm_sjfx* assessAndHandOver(const QString& bh)
    {
        // Registers the person as 赵6 / female / 52 so the questionnaire can load the number. 赵六 is
        // also the name the handed-over window must then show.
        addPerson(bh, u"赵六"_qs, u"女"_qs, 52);
        main->N_xxdcClick();
        settle();
        TFrm_qavo* q = main->questionnaireWindow();
        EXPECT_NE(q, nullptr);
        if (!q)
            return nullptr;
        type(q, "LabEdt_bianh", bh);
        QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);
        // Page 4 holds the examination fields that kExam fills.
        q->showPage(4);
        for (const auto& [column, value] : kExam)
            type(q, QStringLiteral("DBEdt_") + column, value);
        gui::MessageBox::clearShown();
        // The queued answers are used in order: the first one confirms the save, the second
        // accepts analysing now.
        gui::MessageBox::setNextAnswer(true); // save
        gui::MessageBox::setNextAnswer(true); // analyse now
        click(q, "Myspb_bc");
        settle();
        // The three texts are the save confirmation, the success notice and the analysis prompt.
        // Both prompts are answered by the queued answers above.
        EXPECT_EQ(shownTexts(), QStringList({u"请确保各项调查值录入正确,确实要保存吗？"_qs,
                                             u"保存成功!"_qs, u"是否进行数据分析及生成报告？"_qs}));
        EXPECT_EQ(main->questionnaireWindow(), nullptr) << "the questionnaire closes";
        return main->analysisWindow();
    }

    void expectHandedOver(TFrm_sjfx* w, const QString& bh)
    {
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->recordNumber(), bh);
        // scalar returns the qavo_id of the number's row. Only one assessment exists for the fresh
        // number, so this is the one just saved.
        EXPECT_EQ(
            w->AssessmentNo(),
            scalar(QStringLiteral("select qavo_id from qavo_id where bianh=:bh"), bh).toLongLong());
        EXPECT_GT(w->AssessmentNo(), 0);
        EXPECT_EQ(w->stateText(), u"评估"_qs);
        EXPECT_TRUE(main->tree()->isEnabled());
        EXPECT_TRUE(control<QWidget>(w, "Pnl_jbxx")->isVisible());
        EXPECT_EQ(control<QLabel>(w, "DBTxt_xm")->text(), u"赵六"_qs);
        EXPECT_EQ(main->navigationMode(), int(gui::TFrm_main::Analysis));
        // The analysis window sits in an MDI subwindow that is maximized and fills the whole
        // viewport of the MDI area.
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_NE(sub, nullptr);
        EXPECT_TRUE(sub->isMaximized());
        EXPECT_EQ(sub->size(), main->mdiArea()->viewport()->size());
    }

    // Printing to a PDF printer and the PDF button give the previewed pages.
    void expectSamePagesOnPaper(TFrm_sjfx* w, const QString& name)
    {
        // The preview's page count is taken first, and both PDFs must match it.
        const int pages = w->frxPreview1()->pageCount();
        QTemporaryDir out;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QDir(out.path()).filePath(name + "-printed.pdf"));
        ASSERT_TRUE(w->frxPreview1()->printTo(printer));
        EXPECT_EQ(pdfPageCount(printer.outputFileName()), pages);

        // The PDF button takes its file name from the queued FileDialog answer instead of asking.
        const QString saved = QDir(out.path()).filePath(name + "-saved.pdf");
        FileDialog::setNextFileName(saved);
        gui::MessageBox::clearShown();
        click(w, "Myspb_pdf");
        EXPECT_EQ(gui::MessageBox::lastText(), u"保存成功！"_qs);
        EXPECT_EQ(pdfPageCount(saved), pages);
    }
};

TEST_P(AnalysisRoad, SavedAssessmentIsHandedToTheAnalysisWindowAndItsCoverPrinted)
{
    TFrm_sjfx* w = assessAndHandOver("R1");
    expectHandedOver(w, "R1");
    // An ASSERT inside expectHandedOver only leaves that helper, so the test checks the pointer
    // again before using it.
    if (!w)
        return;
    composeFromTree(u"封面前言"_qs);
    EXPECT_EQ(w->frxPreview1()->pageCount(), 2);
    EXPECT_TRUE(pageText(*w->frxPreview1()->report(), 0).contains(u"赵六"_qs));
    snap(main.get(), "sjfx_cover");
    expectSamePagesOnPaper(w, "cover");
}

TEST_P(AnalysisRoad, EverySectionComposedWithTheShippedTemplates)
{
    const QString reports = shippedReports();
    // Skips the whole test if any section's template file is missing from the shipped reports
    // folder.
    for (const QString& section : ReportData::sectionNames())
        if (!QFile::exists(QDir(reports).filePath(composition::sectionTemplateFile(section))))
            GTEST_SKIP() << "the section templates are not in reports/ yet";
    TFrm_sjfx::setReportsFolder(reports);
    TFrm_sjfx* w = assessAndHandOver("R2");
    expectHandedOver(w, "R2");
    if (!w)
        return;
    // Expected page counts, one per section, in the order sectionNames returns them. The twelfth
    // section composes 24 pages.
    const int expected[] = {2, 2, 2, 3, 2, 2, 2, 3, 1, 2, 3, 24, 2};
    int i = 0;
    for (const QString& section : ReportData::sectionNames()) {
        gui::MessageBox::clearShown();
        composeFromTree(section);
        EXPECT_TRUE(gui::MessageBox::shown().empty()) << section.toStdString();
        EXPECT_EQ(w->frxPreview1()->pageCount(), expected[i++]) << section.toStdString();
        if (section == u"当前状况"_qs)
            snap(main.get(), "sjfx_section");
        if (section == u"评估报告"_qs) {
            snap(main.get(), "sjfx_report");
            expectSamePagesOnPaper(w, "report");
        }
    }
    // The comparison across visits, alone, with its one visit.
    snap(main.get(), "sjfx_followup");
    expectSamePagesOnPaper(w, "followup");
}

OVANTIS_ON_EVERY_ENGINE(AnalysisWindow);
OVANTIS_ON_EVERY_ENGINE(AnalysisRoad);
