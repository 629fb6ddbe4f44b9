// The questionnaire window driven offscreen: registration hand-off, answering and saving,
// reopening, history prompt, finishing, required fields, a failed save, reset.

#include "MainWindowFixture.h"

#include "QuestionnaireCatalogue.h"
#include "questionnaire/AnswerWidgets.h"
#include "questionnaire/TFrm_qavo.h"
#include "questionnaire/TFrm_ts.h"
#include "records/PersonForm.h"
#include "records/TFrm_jbxx.h"
#include "widgets/FileDialog.h"
#include "widgets/TMyspeedbutton.h"

#include "widgets/RecordGrid.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QWheelEvent>

using namespace ovantis;
using namespace ovantis::gui;
using namespace ovantis::test;

namespace {

// Clicks the answer of that caption in the radio group of a column.
void pick(QWidget* w, const QString& column, const QString& answer)
{
    // Finds the group as DBRG_ plus the column and compares captions exactly, so an answer such as
    // "无疲劳 " must keep its trailing space.
    auto* g = control<DBRadioGroup>(w, "DBRG_" + column);
    for (QAbstractButton* b : g->buttons())
        if (b->text() == answer) {
            clickWidget(b);
            return;
        }
    // FAIL() returns from pick only: the failure is recorded and the calling test runs on.
    FAIL() << "no answer " << answer.toStdString() << " in " << column.toStdString();
}

// Saves through the button, agreeing to save and declining the analysis; the save is reported.
void saveWithoutAnalysis(QWidget* q)
{
    // Answers are taken in queue order: the first agrees to the save question, the second declines
    // the analysis question that follows a successful save.
    MessageBox::clearShown();
    MessageBox::setNextAnswer(true);  // save
    MessageBox::setNextAnswer(false); // no analysis now
    click(q, "Myspb_bc");
    QStringList texts;
    for (const MessageBox::Shown& m : MessageBox::shown())
        texts << m.text;
    // Only the presence of the success message is checked, not its position; on failure every
    // shown text is printed, joined by " | ".
    EXPECT_TRUE(texts.contains(u"保存成功!"_qs)) << texts.join(" | ").toStdString();
}

struct Exam
{
    const char* column;
    const char* value;
};
// Columns and values for the examination page. Height 1.75 and weight 70 give 70 / 1.75² =
// 22.857…, which the BMI box is expected to show as 22.85.
const Exam kExam[] = {{"sheng", "1.75"}, {"tiz", "70"},      {"yaow", "82"},
                      {"shousy", "128"}, {"shuzy", "82"},    {"zongdgc", "5.2"},
                      {"ganysz", "1.3"}, {"kongfxt", "5.6"}, {"canhexsxt", "6.8"}};

// Types each value into DBEdt_ plus the column; columns named in skip keep whatever their box
// already holds.
void fillExamination(QWidget* q, const QStringList& skip = {})
{
    for (const Exam& e : kExam)
        if (!skip.contains(e.column))
            type(q, QStringLiteral("DBEdt_") + e.column, e.value);
}

// Answers on every page.
void answerAllPages(TFrm_qavo* q)
{
    // Pages 0 to 4 are filled in order, each after showPage brings it up; the values chosen here
    // are the ones the tests later read back from the tables.
    q->showPage(0);
    pick(q, "pilcd", u"无疲劳 "_qs);
    pick(q, "tizbh", u"基本不变"_qs);
    click(q, "DBChB_gaoxy");
    // Ticking DBChB_qit is what unhides DBEdt_qitnr, so it comes before the typing into that box.
    click(q, "DBChB_qit");
    type(q, "DBEdt_qitnr", u"痛风"_qs);
    // Index 0 of the drop-down; the text at that index is what the stored jiazs_gxy value is
    // compared with after the save.
    control<QComboBox>(q, "DBCB_jiazs_gxy")->setCurrentIndex(0);
    choose(q, "DBCB_jiazs_fp", u"母"_qs);
    q->showPage(1);
    pick(q, "zufsbl", u"主副食各半"_qs);
    pick(q, "meitsc", u"≥400克"_qs);
    pick(q, "meitsy", u"≤5克"_qs);
    q->showPage(2);
    type(q, "DBEdt_meizgzts", "5");
    pick(q, "duanlfs", u"太极拳,上楼梯"_qs);
    pick(q, "duanlcs", u"5-7次"_qs);
    pick(q, "duanlsj", u"30-60分钟"_qs);
    q->showPage(3);
    pick(q, "shifxy", u"否"_qs);
    pick(q, "shifyj", u"很少"_qs);
    click(q, "DBChB_yinjzl_pj");
    type(q, "DBEdt_meirjl", "100");
    pick(q, "shuimsj", u"＜6小时"_qs);
    q->showPage(4);
    fillExamination(q);
    choose(q, "DBCB_zuoxsfd", u"否"_qs);
    pick(q, "zhifg_bc", u"轻度"_qs);
}

} // namespace

TEST_P(GuiRecords, RegisterWithPhotoThenAnswerSaveAndReopen)
{
    // A photo of a known size, saved as BMP in the photos directory, lets the test compare the
    // copied file's size with the original's.
    QImage face(80, 60, QImage::Format_RGB32);
    face.fill(QColor(200, 120, 90));
    const QString faceFile = QDir(photos.path()).filePath("face.BMP");
    ASSERT_TRUE(face.save(faceFile, "BMP"));

    auto* jbxx = new TFrm_jbxx(*dm);
    main->showDocument(jbxx);
    type(jbxx, "LabEdt_bianh", "A7");
    type(jbxx, "LabEdt_xingm", u"李四"_qs);
    choose(jbxx, "DBCB_xingb", u"女"_qs);
    type(jbxx, "LabEdt_nianl", "45");
    choose(jbxx, "DBCB_zhiy", u"教师"_qs);
    // The next file dialog returns this file; the photo box then shows the number with the file's
    // extension, A7.BMP, not the source name face.BMP.
    FileDialog::setNextFileName(faceFile);
    click(jbxx, "Myspb_ll");
    EXPECT_EQ(control<QLineEdit>(jbxx, "LabEdt_zhaop")->text(), "A7.BMP");
    snap(main.get(), "jbxx_create");

    // One Yes is queued for the question after the save message, which hands the person over to
    // the questionnaire.
    MessageBox::setNextAnswer(true); // go on to the questionnaire
    click(jbxx, "Myspb_bc");
    settle();
    EXPECT_EQ(shownTexts().value(0), u"保存成功!"_qs);
    EXPECT_EQ(shownTexts().value(1), u"下面要进入信息调查录入界面,确定要进入吗?"_qs);
    EXPECT_TRUE(QFile::exists(records::photoPath("A7.BMP")));
    EXPECT_EQ(QImage(records::photoPath("A7.BMP")).size(), face.size());
    EXPECT_EQ(scalar("select zhaop from qavo_jbxx where bianh=:bh", "A7").toString(), "A7.BMP");
    // zunc is never typed: it is stored as 女士 for the chosen sex 女, and lurrq is filled by the
    // save.
    EXPECT_EQ(scalar("select zunc from qavo_jbxx where bianh=:bh", "A7").toString(), u"女士"_qs);
    EXPECT_FALSE(scalar("select lurrq from qavo_jbxx where bianh=:bh", "A7").isNull());

    TFrm_qavo* q = main->questionnaireWindow();
    ASSERT_NE(q, nullptr);
    // After the hand-off the questionnaire window is open and the records window is gone.
    EXPECT_EQ(main->recordsWindow(), nullptr);
    EXPECT_EQ(q->number(), "A7");
    // The person panel and labels are filled from the registration: the name 李四 and the state 评估
    // of a new assessment, in New entry mode.
    EXPECT_TRUE(control<QWidget>(q, "Pan_ryxx")->isVisible());
    EXPECT_EQ(control<QLabel>(q, "Lab_xm")->text(), u"李四"_qs);
    EXPECT_EQ(control<QLabel>(q, "Lab_zt")->text(), u"评估"_qs);
    EXPECT_EQ(data().entryMode(), records::EntryMode::New);

    EXPECT_TRUE(control<QLineEdit>(q, "DBEdt_qitnr")->isHidden()) << "shown only with 其他";
    answerAllPages(q);
    EXPECT_FALSE(control<QLineEdit>(q, "DBEdt_qitnr")->isHidden());
    EXPECT_EQ(control<QLineEdit>(q, "DBEdt_tizzs")->text(), "22.85");
    // Each of the five pages is brought up in turn so snap can take a picture of it.
    for (int page = 0; page < 5; ++page) {
        q->showPage(page);
        snap(main.get(), QStringLiteral("qavo_page%1").arg(page + 1));
    }

    saveWithoutAnalysis(q);
    // The exact sequence of the three messages is asserted: the confirmation, the success message,
    // then the analysis question.
    ASSERT_EQ(shownTexts(), QStringList({u"请确保各项调查值录入正确,确实要保存吗？"_qs,
                                         u"保存成功!"_qs, u"是否进行数据分析及生成报告？"_qs}));
    EXPECT_EQ(data().entryMode(), records::EntryMode::Stored);

    // rowsOf gives 1 for a person with no saved assessment, as the never-saved test shows, and 7
    // after this save, one new row in each of the six tables the lurrq loop below reads.
    EXPECT_EQ(rowsOf("A7"), 7);
    const QString one = "select %1 from %2 where bianh=:bh";
    // Reads one column of A7's row in a table, passing the number through the bianh parameter.
    auto stored = [&](const char* column, const char* table) {
        return scalar(one.arg(column, table), "A7");
    };
    // The first assessment of the person gets number 1 and state 评估, and its id column holds the
    // person's number.
    EXPECT_EQ(stored("qavo_id", "qavo_id").toInt(), 1);
    EXPECT_EQ(stored("zhuangt", "qavo_id").toString(), u"评估"_qs);
    EXPECT_EQ(stored("id", "qavo_id").toString(), "A7");
    // mqzk_id holds the name of its own table, not a number.
    EXPECT_EQ(stored("mqzk_id", "qavo_mqzk").toString(), "qavo_mqzk");
    EXPECT_EQ(stored("pilcd", "qavo_mqzk").toString(), u"无疲劳 "_qs);
    // A ticked box stores its caption, an unticked one the text "0", and a drop-down never touched
    // stays NULL.
    EXPECT_EQ(stored("gaoxy", "qavo_mqzk").toString(), u"高血压"_qs);
    EXPECT_EQ(stored("guanxb", "qavo_mqzk").toString(), "0");
    EXPECT_EQ(stored("qitnr", "qavo_mqzk").toString(), u"痛风"_qs);
    EXPECT_EQ(stored("jiazs_gxy", "qavo_mqzk").toString(), QString::fromUtf16(u"\u8893父"));
    EXPECT_EQ(stored("jiazs_fp", "qavo_mqzk").toString(), u"母"_qs);
    EXPECT_TRUE(stored("jiazs_gxb", "qavo_mqzk").isNull());
    EXPECT_EQ(stored("meitsc", "qavo_ssyy").toString(), QString::fromUtf16(u"\u2265400克"));
    // yundjg is never answered: the save derives it from the exercise answers, and it empties when
    // duanlfs is cleared further down.
    EXPECT_EQ(stored("yundjg", "qavo_ydfs").toString(), u"合适"_qs);
    EXPECT_EQ(stored("meizgzts", "qavo_ydfs").toString(), "5");
    EXPECT_EQ(stored("yinjzl_pj", "qavo_shfs").toString(), u"啤酒"_qs);
    EXPECT_EQ(stored("yinjzl_bj", "qavo_shfs").toString(), "0");
    EXPECT_EQ(stored("shuimsj", "qavo_shfs").toString(), QString::fromUtf16(u"\uFF1C6小时"));
    // The BMI is stored as computed, 22.85, next to the height and weight it came from.
    EXPECT_DOUBLE_EQ(stored("tizzs", "qavo_tgjc").toDouble(), 22.85);
    EXPECT_DOUBLE_EQ(stored("sheng", "qavo_tgjc").toDouble(), 1.75);
    EXPECT_EQ(stored("shousy", "qavo_tgjc").toInt(), 128);
    EXPECT_EQ(stored("zhifg_bc", "qavo_tgjc").toString(), u"轻度"_qs);
    for (const char* table :
         {"qavo_id", "qavo_mqzk", "qavo_ssyy", "qavo_ydfs", "qavo_shfs", "qavo_tgjc"})
        EXPECT_FALSE(stored("lurrq", table).isNull()) << table;

    // Reopen: the open assessment comes back into a fresh window.
    main->N_xxdcClick();
    settle();
    q = main->questionnaireWindow();
    ASSERT_NE(q, nullptr);
    // The number is typed in lower case and still loads A7's stored assessment.
    type(q, "LabEdt_bianh", "a7");
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);
    EXPECT_EQ(data().entryMode(), records::EntryMode::Stored);
    // The reloaded window shows each stored answer: radio group, check boxes, drop-down text, BMI
    // and exercise count.
    EXPECT_EQ(control<DBRadioGroup>(q, "DBRG_pilcd")->value().toString(), u"无疲劳 "_qs);
    EXPECT_TRUE(control<QCheckBox>(q, "DBChB_gaoxy")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(q, "DBChB_guanxb")->isChecked());
    EXPECT_EQ(control<QComboBox>(q, "DBCB_jiazs_gxy")->currentText(),
              QString::fromUtf16(u"\u8893父"));
    EXPECT_EQ(control<QLineEdit>(q, "DBEdt_tizzs")->text(), "22.85");
    EXPECT_EQ(control<DBRadioGroup>(q, "DBRG_duanlcs")->value().toString(), u"5-7次"_qs);

    // Right-click clears a choice group; the save stores NULL and empties the verdict.
    q->showPage(2);
    auto* type = control<DBRadioGroup>(q, "DBRG_duanlfs");
    // A right click on any button of the group clears the choice instead of picking that button.
    QTest::mouseClick(type->buttons().first(), Qt::RightButton);
    EXPECT_TRUE(type->value().isNull());
    saveWithoutAnalysis(q);
    EXPECT_TRUE(stored("duanlfs", "qavo_ydfs").isNull());
    EXPECT_TRUE(stored("yundjg", "qavo_ydfs").isNull());
    // Still 7 rows: the second save writes into the existing rows instead of adding new ones.
    EXPECT_EQ(rowsOf("A7"), 7);
}

TEST_P(GuiRecords, HistoryPromptFinishAndTheAdministratorRule)
{
    addPerson("B1", u"王五"_qs);
    // Assessment 1 finished, assessment 2 open.
    data().createNew("B1");
    ASSERT_TRUE(data().save(appState().currentOperator, "B1"));
    ASSERT_TRUE(data().finish(appState().currentOperator));
    data().createNew("B1");
    data().setValue("qavo_mqzk", "pilcd", u"很疲劳"_qs);
    ASSERT_TRUE(data().save(appState().currentOperator, "B1"));
    // closeSections leaves no section loaded, so the window starts from what the database holds.
    data().closeSections();

    main->N_xxdcClick();
    TFrm_qavo* q = main->questionnaireWindow();
    ASSERT_NE(q, nullptr);
    // With ChB_ls ticked, Enter shows the history prompt even though an open assessment exists.
    click(q, "ChB_ls");
    type(q, "LabEdt_bianh", "B1");
    bool prompted = false;
    // whenModal registers a handler for the next modal dialog; it runs when the Enter below opens
    // the prompt, which is why prompted is checked only afterwards.
    whenModal([&](QWidget* w) {
        prompted = true;
        EXPECT_EQ(w->objectName(), "TFrm_ts");
        EXPECT_EQ(w->windowTitle(), u"评估提示"_qs);
        // Myspb_xj stays disabled while the list holds an open assessment; further down it is
        // enabled once the latest one is finished.
        EXPECT_FALSE(control<QAbstractButton>(w, "Myspb_xj")->isEnabled())
            << "an open assessment is listed";
        auto* grid = control<QTableView>(w, "DBGrid1");
        const QAbstractItemModel* m = grid->model();
        EXPECT_EQ(m->rowCount(), 2);
        // The grid shows lurrq as date and time to the second, checked through RecordGrid's shown
        // text rather than the model value.
        EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)")
                        .match(qobject_cast<RecordGrid*>(grid)->shownText(0, "lurrq"))
                        .hasMatch());
        snap(w, "ts_history");
        // Column 2 of the model holds the state; the row reading 结束 is selected before Myspb_ck
        // opens it.
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 2).data().toString() == u"结束"_qs)
                grid->selectRow(r);
        click(w, "Myspb_ck");
    });
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);
    EXPECT_TRUE(prompted);
    // Assessment 1, the finished one, is what Myspb_ck loaded.
    EXPECT_EQ(data().ADODS_qavoid().row.value("qavo_id").toInt(), 1);
    EXPECT_EQ(control<QLabel>(q, "Lab_zt")->text(), u"结束"_qs);
    // The finished assessment is read-only here: Save is off because the operator is not the
    // administrator, and Myspb_js because it is already finished.
    EXPECT_FALSE(control<QAbstractButton>(q, "Myspb_bc")->isEnabled()) << "not the administrator";
    EXPECT_FALSE(control<QAbstractButton>(q, "Myspb_js")->isEnabled()) << "already finished";
    EXPECT_EQ(data().entryMode(), records::EntryMode::Stored);

    // Without the history box the latest open assessment opens directly; finish it.
    click(q, "ChB_ls");
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);
    // With ChB_ls unticked, Enter loads assessment 2, the latest open one, with its answer and an
    // enabled Myspb_js.
    EXPECT_EQ(data().ADODS_qavoid().row.value("qavo_id").toInt(), 2);
    EXPECT_EQ(control<DBRadioGroup>(q, "DBRG_pilcd")->value().toString(), u"很疲劳"_qs);
    EXPECT_TRUE(control<QAbstractButton>(q, "Myspb_js")->isEnabled());
    gui::MessageBox::clearShown();
    // One Yes for the finish confirmation; that question and the done message are the only two
    // texts shown.
    MessageBox::setNextAnswer(true);
    click(q, "Myspb_js");
    settle();
    EXPECT_EQ(shownTexts(),
              QStringList({u"用户评估结束后,其该次评估资料将不能修改,确实要结束吗？"_qs,
                           u"用户该次评估已结束!"_qs}));
    EXPECT_EQ(scalar("select zhuangt from qavo_id where qavo_id=2").toString(), u"结束"_qs);
    EXPECT_EQ(main->questionnaireWindow(), nullptr) << "the window closes";

    // The latest assessment is finished: the prompt offers a new one.
    main->N_xxdcClick();
    q = main->questionnaireWindow();
    type(q, "LabEdt_bianh", "B1");
    whenModal([&](QWidget* w) {
        // The latest assessment is finished, so the prompt appears without ChB_ls and offers
        // Myspb_xj.
        EXPECT_TRUE(control<QAbstractButton>(w, "Myspb_xj")->isEnabled());
        click(w, "Myspb_xj");
    });
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);
    // Myspb_xj starts a new assessment: New entry mode, state 评估, and both Myspb_bc and Myspb_js
    // enabled.
    EXPECT_EQ(data().entryMode(), records::EntryMode::New);
    EXPECT_EQ(control<QLabel>(q, "Lab_zt")->text(), u"评估"_qs);
    EXPECT_TRUE(control<QAbstractButton>(q, "Myspb_bc")->isEnabled());
    EXPECT_TRUE(control<QAbstractButton>(q, "Myspb_js")->isEnabled());

    // The administrator may save a finished assessment seen through the history.
    appState().currentOperator = {QStringLiteral("adminis"), QStringLiteral("管理员")};
    click(q, "ChB_ls");
    type(q, "LabEdt_bianh", "B1");
    whenModal([&](QWidget* w) {
        // Row 0 of the history is opened; with the adminis account as operator, Save stays
        // enabled.
        control<QTableView>(w, "DBGrid1")->selectRow(0);
        click(w, "Myspb_ck");
    });
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);
    EXPECT_TRUE(control<QAbstractButton>(q, "Myspb_bc")->isEnabled());
}

TEST_P(GuiRecords, FinishingANeverSavedAssessmentKeepsTheWindow)
{
    addPerson("C1");
    main->N_xxdcClick();
    TFrm_qavo* q = main->questionnaireWindow();
    type(q, "LabEdt_bianh", "C1");
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);
    pick(q, "pilcd", u"很疲劳"_qs);
    // Yes to the finish question; the finish is still refused, because nothing has been saved yet.
    MessageBox::setNextAnswer(true);
    click(q, "Myspb_js");
    settle();
    EXPECT_FALSE(shownTexts().contains(u"用户该次评估已结束!"_qs));
    EXPECT_EQ(shownTexts().last(), u"该次评估尚未保存,请先保存后再结束评估!"_qs);
    ASSERT_EQ(main->questionnaireWindow(), q);
    EXPECT_EQ(control<DBRadioGroup>(q, "DBRG_pilcd")->value().toString(), u"很疲劳"_qs);
    // Only the registration row exists: the refused finish wrote nothing.
    EXPECT_EQ(rowsOf("C1"), 1);

    // Closing without saving leaves nothing behind.
    q->closeDocument();
    settle();
    EXPECT_EQ(rowsOf("C1"), 1);
    // Entry mode None: closing the document also leaves no assessment loaded.
    EXPECT_EQ(data().entryMode(), records::EntryMode::None);
}

TEST_P(GuiRecords, RequiredExaminationFieldsInOrder)
{
    addPerson("D1");
    main->N_xxdcClick();
    TFrm_qavo* q = main->questionnaireWindow();
    type(q, "LabEdt_bianh", "D1");
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);

    // Each case names the boxes to empty, the messages expected in order, and the box that must
    // get the focus.
    struct Case
    {
        QStringList empty;
        QStringList messages;
        const char* focus;
    } cases[] = {
        {{"sheng", "tiz"}, {u"身高为必填项,带*号的为必填项!"_qs}, "DBEdt_sheng"},
        {{"shuzy", "kongfxt"}, {u"舒张压为必填项,带*号的为必填项!"_qs}, "DBEdt_shuzy"},
        {{"zongdgc", "ganysz"},
         {u"总胆固醇为必填项,带*号的为必填项!"_qs, u"甘油三酯为必填项,带*号的为必填项!"_qs},
         "DBEdt_ganysz"},
        {{"zongdgc", "canhexsxt"},
         {u"总胆固醇为必填项,带*号的为必填项!"_qs, u"糖耐量为必填项,带*号的为必填项!"_qs},
         "DBEdt_canhexsxt"},
        {{"zongdgc"}, {u"总胆固醇为必填项,带*号的为必填项!"_qs}, "DBEdt_zongdgc"},
    };
    // Every case refills the whole page first so only its own boxes are empty, and starts the save
    // from page 0 to check that the refusal brings page 4 back.
    for (const Case& c : cases) {
        q->showPage(4);
        fillExamination(q);
        for (const QString& column : c.empty)
            type(q, "DBEdt_" + column, "");
        q->showPage(0);
        gui::MessageBox::clearShown();
        click(q, "Myspb_bc");
        // In the first two cases only the first of two empty boxes is reported; when zongdgc is
        // empty one more message can follow, and the focus then lands on the box of the last
        // message.
        EXPECT_EQ(shownTexts(), c.messages) << c.focus;
        for (const auto& s : gui::MessageBox::shown()) {
            EXPECT_EQ(s.icon, MessageBox::Icon::Error);
            // Each message has the error icon and no title.
            EXPECT_EQ(s.title, QString());
        }
        EXPECT_EQ(q->currentPage(), 4);
        EXPECT_EQ(QApplication::focusWidget(), control<QWidget>(q, c.focus)) << c.focus;
        // No assessment row exists: every refused save wrote nothing.
        EXPECT_EQ(scalar("select count(*) from qavo_id").toInt(), 0);
    }
    snap(main.get(), "qavo_required");
}

// A number box holds a number inside its physiological range, or nothing: anything else is
// refused with a message and nothing is saved. The text boxes the analysis reads as numbers
// warn and save.
TEST_P(GuiRecords, NumberBoxesHoldPlausibleNumbersOnly)
{
    addPerson("N1");
    main->N_xxdcClick();
    TFrm_qavo* q = main->questionnaireWindow();
    type(q, "LabEdt_bianh", "N1");
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);

    struct Case
    {
        const char* box;
        QString text;
        QString message; // empty: saved without any message before the question
        const char* focus;
    } cases[] = {
        {"DBEdt_sheng", ".", u"身高为必填项,带*号的为必填项!"_qs, "DBEdt_sheng"},
        {"DBEdt_zongdgc", ".", u"总胆固醇为必填项,带*号的为必填项!"_qs, "DBEdt_zongdgc"},
        {"DBEdt_gaomdzdb", ".", u"高密度脂蛋白不是有效数字"_qs, "DBEdt_gaomdzdb"},
        {"DBEdt_sheng", "165", u"身高165超出合理范围(0.50-2.50 m),请核对单位和数值!"_qs,
         "DBEdt_sheng"},
        {"DBEdt_yaow", "999", u"腰围999超出合理范围(30-250 cm),请核对单位和数值!"_qs, "DBEdt_yaow"},
        {"DBEdt_shousy", "30", u"收缩压30超出合理范围(50-300 mmHg),请核对单位和数值!"_qs,
         "DBEdt_shousy"},
        {"DBEdt_tanghxhdb", "48", u"糖化血红蛋白48超出合理范围(2-20 %),请核对单位和数值!"_qs,
         "DBEdt_tanghxhdb"},
    };
    // A lone "." counts as empty in a required box and as no number elsewhere; 165 in the height
    // box is refused because the range is given in metres, 0.50 to 2.50.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box + std::string(" ") + c.text.toStdString());
        q->showPage(4);
        fillExamination(q);
        type(q, c.box, c.text);
        q->showPage(0);
        gui::MessageBox::clearShown();
        click(q, "Myspb_bc");
        EXPECT_EQ(shownTexts(), QStringList{c.message});
        EXPECT_EQ(q->currentPage(), 4);
        EXPECT_EQ(QApplication::focusWidget(), control<QWidget>(q, c.focus));
        EXPECT_EQ(scalar("select count(*) from qavo_id").toInt(), 0);
        // The box is emptied again because gaomdzdb and tanghxhdb are not in kExam:
        // fillExamination would not overwrite them, and their text would reach the next case.
        type(q, c.box, "");
    }

    // Uric acid and the daily drinking amount: a warning each, then the save goes on.
    q->showPage(4);
    fillExamination(q);
    // 5000 lies outside the uric acid range 50-1500 and 半斤 is no number: both only warn, once
    // each, and the save is not refused.
    type(q, "DBEdt_xuens", "5000");
    q->showPage(3);
    type(q, "DBEdt_meirjl", u"半斤"_qs);
    gui::MessageBox::clearShown();
    MessageBox::setNextAnswer(true);  // save
    MessageBox::setNextAnswer(false); // no analysis now
    click(q, "Myspb_bc");
    // Both warnings come before the save question, and the save then runs as usual.
    EXPECT_EQ(shownTexts(),
              QStringList({u"每日平均饮酒“半斤”不是有效数字,分析时不能使用,请核对!"_qs,
                           u"血尿酸5000超出合理范围(50-1500 umol/L),请核对单位和数值!"_qs,
                           u"请确保各项调查值录入正确,确实要保存吗？"_qs, u"保存成功!"_qs,
                           u"是否进行数据分析及生成报告？"_qs}));
    // Both texts are stored as typed.
    EXPECT_EQ(scalar("select xuens from qavo_tgjc where bianh=:bh", "N1").toString(), "5000");
    EXPECT_EQ(scalar("select meirjl from qavo_shfs where bianh=:bh", "N1").toString(), u"半斤"_qs);
}

// The history prompt closed without a choice: the state shown is not another person's.
TEST_P(GuiRecords, StateTextAfterTheHistoryPromptWasClosed)
{
    addPerson("S1", u"甲"_qs);
    addPerson("S2", u"乙"_qs);
    // S2 has one finished assessment and no open one, while S1 has none at all.
    data().createNew("S2");
    ASSERT_TRUE(data().save(appState().currentOperator, "S2"));
    ASSERT_TRUE(data().finish(appState().currentOperator));
    data().closeSections();

    main->N_xxdcClick();
    TFrm_qavo* q = main->questionnaireWindow();
    type(q, "LabEdt_bianh", "S1");
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);
    // S1 has no assessment, so its state shows as that of a new one, 评估.
    EXPECT_EQ(control<QLabel>(q, "Lab_zt")->text(), u"评估"_qs);

    click(q, "ChB_ls");
    type(q, "LabEdt_bianh", "S2");
    // The history prompt for S2 is closed without a choice.
    whenModal([&](QWidget* w) { w->close(); });
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);
    // The state label is empty rather than still reading S1's 评估, and no sections stay open.
    EXPECT_EQ(control<QLabel>(q, "Lab_zt")->text(), QString());
    EXPECT_FALSE(data().sectionsOpen());
}

// The fault sits in the database: the fifth row's table is renamed away during the save.
TEST_P(GuiRecords, FailedSaveKeepsTheAnswersAndASecondSaveSucceeds)
{
    addPerson("E1");
    main->N_xxdcClick();
    TFrm_qavo* q = main->questionnaireWindow();
    type(q, "LabEdt_bianh", "E1");
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);
    answerAllPages(q);

    // Renaming qavo_shfs away makes its write fail after the earlier tables have been written.
    ASSERT_TRUE(exec("alter table qavo_shfs rename to qavo_shfs_away"));
    gui::MessageBox::clearShown();
    MessageBox::setNextAnswer(true);
    click(q, "Myspb_bc");
    EXPECT_EQ(shownTexts(),
              QStringList({u"请确保各项调查值录入正确,确实要保存吗？"_qs, u"保存不成功!"_qs}));
    EXPECT_EQ(gui::MessageBox::shown().back().title, u"信息提示!"_qs);
    // The table is renamed back right after the save and before the assertions, so a failed ASSERT
    // cannot leave the database without it.
    ASSERT_TRUE(exec("alter table qavo_shfs_away rename to qavo_shfs"));
    // A count of 1 also shows that the rows written to the earlier tables before the failure were
    // not kept.
    EXPECT_EQ(rowsOf("E1"), 1) << "no row of the assessment";
    ASSERT_EQ(main->questionnaireWindow(), q);
    // The answers stay in the window, the BMI included, so the second save can write them
    // unchanged.
    EXPECT_EQ(control<DBRadioGroup>(q, "DBRG_pilcd")->value().toString(), u"无疲劳 "_qs);
    EXPECT_EQ(control<QLineEdit>(q, "DBEdt_tizzs")->text(), "22.85");

    gui::MessageBox::clearShown();
    MessageBox::setNextAnswer(true);
    MessageBox::setNextAnswer(false);
    click(q, "Myspb_bc");
    // The second message of the successful save is the success text; all seven rows now exist, and
    // qavo_shfs has its answer and its date.
    EXPECT_EQ(shownTexts().value(1), u"保存成功!"_qs);
    EXPECT_EQ(rowsOf("E1"), 7);
    EXPECT_EQ(scalar("select shuimsj from qavo_shfs where bianh=:bh", "E1").toString(),
              QString::fromUtf16(u"\uFF1C6小时"));
    EXPECT_FALSE(scalar("select lurrq from qavo_shfs where bianh=:bh", "E1").isNull());
}

// Another workstation finishes the assessment a nurse has open: her next save is refused by the
// core with its reason, and the finished assessment keeps its answers and its state.
TEST_P(GuiRecords, ANursesSaveOfAnAssessmentFinishedMeanwhileIsRefusedWithTheReason)
{
    addPerson("F1");
    main->N_xxdcClick();
    TFrm_qavo* q = main->questionnaireWindow();
    type(q, "LabEdt_bianh", "F1");
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);
    answerAllPages(q);
    MessageBox::setNextAnswer(true);
    MessageBox::setNextAnswer(false);
    click(q, "Myspb_bc");
    ASSERT_EQ(shownTexts().value(1), u"保存成功!"_qs);
    ASSERT_EQ(rowsOf("F1"), 7);

    // The state is changed straight in the database, outside the open window.
    ASSERT_TRUE(exec("update qavo_id set zhuangt='结束' where bianh='F1'"));
    pick(q, "pilcd", u"很疲劳"_qs);
    gui::MessageBox::clearShown();
    MessageBox::setNextAnswer(true);
    click(q, "Myspb_bc");
    EXPECT_EQ(shownTexts(),
              QStringList({u"请确保各项调查值录入正确,确实要保存吗？"_qs,
                           u"保存不成功!\n该次评估已结束,只有系统管理员才能修改!"_qs}));
    // The stored answer is still the saved one, not the new pick.
    EXPECT_EQ(scalar("select pilcd from qavo_mqzk where bianh=:bh", "F1").toString(),
              u"无疲劳 "_qs);
    EXPECT_EQ(scalar("select zhuangt from qavo_id where bianh=:bh", "F1").toString(), u"结束"_qs);
    EXPECT_TRUE(q->hasUnsavedAnswers()) << "the answers stay in the window";
}

TEST_P(GuiRecords, ResetOfANewAndOfAStoredPage)
{
    addPerson("F1");
    main->N_xxdcClick();
    TFrm_qavo* q = main->questionnaireWindow();
    type(q, "LabEdt_bianh", "F1");
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);
    pick(q, "pilcd", u"很疲劳"_qs);
    click(q, "DBChB_gaoxy");

    // A new page: "否" keeps the answers, "是" empties the page.
    gui::MessageBox::clearShown();
    MessageBox::setNextAnswer(false);
    click(q, "Myspb_cxtx");
    EXPECT_EQ(shownTexts(), QStringList({u"确实要重填<目前健康状况及家族史>吗？"_qs}));
    EXPECT_EQ(control<DBRadioGroup>(q, "DBRG_pilcd")->value().toString(), u"很疲劳"_qs);
    MessageBox::setNextAnswer(true);
    click(q, "Myspb_cxtx");
    EXPECT_TRUE(control<DBRadioGroup>(q, "DBRG_pilcd")->value().isNull());
    EXPECT_FALSE(control<QCheckBox>(q, "DBChB_gaoxy")->isChecked());
    pick(q, "pilcd", u"很疲劳"_qs);
    click(q, "DBChB_gaoxy");

    q->showPage(4);
    fillExamination(q);
    // The page is filled and saved so that the next reset meets a stored page.
    saveWithoutAnalysis(q);
    ASSERT_EQ(rowsOf("F1"), 7);

    // A stored page: emptied, defaults again, written by the next save.
    q->showPage(0);
    gui::MessageBox::clearShown();
    MessageBox::setNextAnswer(true);
    click(q, "Myspb_cxtx");
    EXPECT_TRUE(control<DBRadioGroup>(q, "DBRG_pilcd")->value().isNull());
    EXPECT_FALSE(control<QCheckBox>(q, "DBChB_gaoxy")->isChecked());
    // Resetting a stored page changes only the window: the table keeps 很疲劳 until the next save.
    EXPECT_EQ(scalar("select pilcd from qavo_mqzk where bianh=:bh", "F1").toString(), u"很疲劳"_qs);
    q->showPage(4);
    gui::MessageBox::clearShown();
    MessageBox::setNextAnswer(true);
    click(q, "Myspb_cxtx");
    // The question names the page being reset.
    EXPECT_EQ(shownTexts(), QStringList({u"确实要重填<体格检查及实验室检查>吗？"_qs}));
    // Page 4 is emptied too, so its required boxes have to be filled again before the save.
    EXPECT_TRUE(control<QLineEdit>(q, "DBEdt_sheng")->text().isEmpty());
    fillExamination(q);
    saveWithoutAnalysis(q);
    // The save after the reset stores NULL for the cleared group and "0" for the unticked box, and
    // mqzk_id still holds its table name.
    EXPECT_TRUE(scalar("select pilcd from qavo_mqzk where bianh=:bh", "F1").isNull());
    EXPECT_EQ(scalar("select gaoxy from qavo_mqzk where bianh=:bh", "F1").toString(), "0");
    EXPECT_EQ(scalar("select mqzk_id from qavo_mqzk where bianh=:bh", "F1").toString(),
              "qavo_mqzk");
}

TEST_P(GuiRecords, NumberBoxBmiReferenceCaptionsAndUnknownNumbers)
{
    addPerson("G1");
    // Removing the dictionary row for shousy makes its caption fall back to the built-in
    // (90-139)mmHg checked further down.
    ASSERT_TRUE(exec("delete from qavo_sjzd where biaomc='qavo_tgjc' and duiyzd='shousy'"));
    main->N_xxdcClick();
    TFrm_qavo* q = main->questionnaireWindow();
    // Enter with an empty box does nothing; an unknown number is refused.
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);
    EXPECT_TRUE(gui::MessageBox::shown().empty());
    type(q, "LabEdt_bianh", "NOBODY");
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);
    EXPECT_EQ(shownTexts(), QStringList({u"该卡号不存在,请先建档!"_qs}));
    // The unknown-number message has the title 揭示信息, and no person panel is shown.
    EXPECT_EQ(gui::MessageBox::shown().back().title, u"揭示信息"_qs);
    EXPECT_FALSE(control<QWidget>(q, "Pan_ryxx")->isVisible());

    // A registered number typed without Enter loads nothing; the save does nothing.
    gui::MessageBox::clearShown();
    type(q, "LabEdt_bianh", "G1");
    click(q, "Myspb_bc");
    EXPECT_TRUE(gui::MessageBox::shown().empty());

    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);
    q->showPage(4);
    type(q, "DBEdt_sheng", "1.6");
    type(q, "DBEdt_tiz", "50");
    // BMI from 1.6 m and 50 kg: 50 / 1.6² = 50 / 2.56 = 19.53125, shown as 19.53.
    EXPECT_EQ(control<QLineEdit>(q, "DBEdt_tizzs")->text(), "19.53");
    type(q, "DBEdt_sheng", "0");
    // A zero height leaves the BMI box empty instead of dividing by zero.
    EXPECT_TRUE(control<QLineEdit>(q, "DBEdt_tizzs")->text().isEmpty());
    type(q, "DBEdt_sheng", "1.8a");
    // Typed key by key, the letter and the fourth digit are refused: 1.8a leaves 1.8, and 1234
    // leaves 123.
    EXPECT_EQ(control<QLineEdit>(q, "DBEdt_sheng")->text(), "1.8") << "letters are refused";
    type(q, "DBEdt_tiz", "1234");
    EXPECT_EQ(control<QLineEdit>(q, "DBEdt_tiz")->text(), "123");

    // Reference captions come from the dictionary the report judges by; the built-in ones (which
    // the blank questionnaire prints) are those of the shipped dictionary, and the waist shows
    // the range of each sex.
    for (const records::Question& question :
         records::sectionOf(QStringLiteral("qavo_tgjc"))->questions)
        if (question.referenceFromDictionary) {
            // For every question marked referenceFromDictionary, the label shows the question's
            // unit text unchanged.
            EXPECT_EQ(control<QLabel>(q, "Lab_" + question.column)->text(), question.unit)
                << question.column.toStdString();
        }
    EXPECT_EQ(control<QLabel>(q, "Lab_shousy")->text(), "(90-139)mmHg");
    EXPECT_EQ(control<QLabel>(q, "Lab_yaow")->text(), u"(男≤89.9 女≤84.9)cm"_qs);
    EXPECT_EQ(control<QLabel>(q, "Lab_tanghxhdb")->text(), "(4-6)%");
    // The zongdgc row is replaced by a caption without parentheses; after page 0 and then page 4
    // are shown again, the label shows that text exactly as stored.
    ASSERT_TRUE(exec("delete from qavo_sjzd where biaomc='qavo_tgjc' and duiyzd='zongdgc'"));
    ASSERT_TRUE(exec("insert into qavo_sjzd (biaomc, duiyzd, duiyz) values "
                     "('qavo_tgjc', 'zongdgc', '3-5.5mmol/L')"));
    q->showPage(0);
    q->showPage(4);
    EXPECT_EQ(control<QLabel>(q, "Lab_zongdgc")->text(), "3-5.5mmol/L");
    // One-sided ranges and captions without a range read as such.
    EXPECT_EQ(control<QLabel>(q, "Lab_gaomdzdb")->text(), u"(≥1)mmol/L"_qs);
    EXPECT_EQ(control<QLabel>(q, "Lab_kongfxt")->text(), "(3.9-6)mmol/L");
    EXPECT_EQ(control<QLabel>(q, "Lab_tunw")->text(), "cm");

    // A click edits the range only for the administrator.
    int edits = 0;
    // The editor hook only counts calls, so the test can see whether a click asks for an edit.
    dm->setReferenceEditor([&](const QString&, const QString&) { ++edits; });
    QTest::mouseClick(control<QLabel>(q, "Lab_kongfxt"), Qt::LeftButton);
    EXPECT_EQ(edits, 0);
    const QString before = control<QLabel>(q, "Lab_kongfxt")->text();
    EXPECT_EQ(control<QLabel>(q, "Lab_kongfxt")->text(), before);
    // Switching to the adminis account turns the same click into one edit.
    appState().currentOperator = {QStringLiteral("adminis"), QStringLiteral("管理员")};
    QTest::mouseClick(control<QLabel>(q, "Lab_kongfxt"), Qt::LeftButton);
    EXPECT_EQ(edits, 1);
}

// Both bounds give (min-max) and the unit, one bound gives ≥ or ≤ in parentheses, no bounds give
// the unit alone, and an empty unit drops only the unit; 24 prints as 24, not 24.0.
TEST(ReferenceCaption, BoundsAndUnit)
{
    struct Case
    {
        QVariant min, max;
        const char* unit;
        QString caption;
    } cases[] = {
        {2.84, 5.68, "mmol/L", "(2.84-5.68)mmol/L"},
        {1.14, {}, "mmol/L", u"(≥1.14)mmol/L"_qs},
        {{}, 3.1, "mmol/L", u"(≤3.1)mmol/L"_qs},
        {{}, {}, "cm", "cm"},
        {18.5, 24, "", "(18.5-24)"},
        {{}, {}, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFrm_qavo::referenceCaption({c.min, c.max, QString::fromUtf8(c.unit)}),
                  c.caption);
}

TEST_P(GuiRecords, UnsavedAnswersAreOnlyDroppedWhenTheOperatorSaysSo)
{
    addPerson("U1");
    main->N_xxdcClick();
    // A QPointer, so the test can tell when the window has been deleted.
    QPointer<TFrm_qavo> q = main->questionnaireWindow();
    type(q, "LabEdt_bianh", "U1");
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);

    // Nothing answered yet: Esc closes at once.
    gui::MessageBox::clearShown();
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(q.isNull());
    EXPECT_TRUE(shownTexts().isEmpty());

    main->N_xxdcClick();
    q = main->questionnaireWindow();
    type(q, "LabEdt_bianh", "U1");
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);
    pick(q, "pilcd", u"很疲劳"_qs);
    EXPECT_TRUE(q->hasUnsavedAnswers());

    // Every way of closing asks, with "否" as the default, and "否" keeps everything.
    const std::function<void()> ways[] = {
        [&] { QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Escape); },
        [&] { click(q, "Myspb_gb"); },
        [&] { main->N_xxdcClick(); },
        [&] { main->N_sjfxClick(); },
        [&] { click(main.get(), "ToolButton5"); },
        [&] { main->mdiArea()->subWindowList().first()->close(); },
        // one keystroke in the number box: the answers belong to the number shown
        [&] { typeInto(control<QLineEdit>(q, "LabEdt_bianh"), "9"); },
    };
    int i = 0;
    for (const auto& way : ways) {
        gui::MessageBox::clearShown();
        MessageBox::setNextAnswer(false);
        way();
        settle();
        ASSERT_FALSE(q.isNull()) << "way " << i;
        EXPECT_EQ(main->questionnaireWindow(), q.data()) << "way " << i;
        // Exactly one question per way, asked with No as the default, and both windows stay open.
        ASSERT_EQ(gui::MessageBox::shown().size(), 1u) << "way " << i;
        EXPECT_EQ(gui::MessageBox::shown()[0].text, u"放弃未保存的答案?"_qs);
        EXPECT_EQ(gui::MessageBox::shown()[0].buttons, MessageBox::Buttons::YesNoDefaultNo);
        EXPECT_TRUE(main->isVisible()) << "way " << i;
        ++i;
    }
    // The navigation mode is still Survey, so the declined N_sjfxClick did not switch it.
    EXPECT_EQ(main->navigationMode(), TFrm_main::Survey);
    EXPECT_EQ(control<DBRadioGroup>(q, "DBRG_pilcd")->value().toString(), u"很疲劳"_qs);
    // The number box still reads U1: the declined keystroke left the number as it was.
    EXPECT_EQ(control<QLineEdit>(q, "LabEdt_bianh")->text(), "U1");
    EXPECT_TRUE(q->hasUnsavedAnswers());

    // After a save nothing is unsaved: closing does not ask.
    q->showPage(4);
    fillExamination(q);
    saveWithoutAnalysis(q);
    EXPECT_FALSE(q->hasUnsavedAnswers());
    gui::MessageBox::clearShown();
    // With nothing unsaved, N_xxdcClick closes the old window without asking and opens a new one,
    // which the next step takes up.
    main->N_xxdcClick();
    settle();
    EXPECT_TRUE(q.isNull());
    EXPECT_TRUE(shownTexts().isEmpty());

    // "是" drops the answers.
    q = main->questionnaireWindow();
    type(q, "LabEdt_bianh", "U1");
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);
    pick(q, "pilcd", u"无疲劳 "_qs);
    MessageBox::setNextAnswer(true);
    click(q, "Myspb_gb");
    settle();
    EXPECT_TRUE(q.isNull());
    // The table keeps the saved 很疲劳: Yes dropped the later, unsaved pick.
    EXPECT_EQ(scalar("select pilcd from qavo_mqzk where bianh='U1'").toString(), u"很疲劳"_qs);
}

// The wheel over a drop-down the operator is not working in scrolls the page; it never changes
// the answer (a family history of 1型糖尿病 became 祖母 that way).
TEST_P(GuiRecords, TheWheelChangesNoAnswerOfABoxWithoutFocus)
{
    addPerson("W1");
    main->N_xxdcClick();
    TFrm_qavo* q = main->questionnaireWindow();
    type(q, "LabEdt_bianh", "W1");
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);
    auto* combo = control<QComboBox>(q, "DBCB_jiazs_1tnb");
    choose(q, "DBCB_jiazs_1tnb", u"母"_qs);
    // In an active window, where Qt would hand a drop-down the focus on the wheel.
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    control<QLineEdit>(q, "LabEdt_bianh")->setFocus();
    ASSERT_TRUE(control<QLineEdit>(q, "LabEdt_bianh")->hasFocus());
    // Three wheel steps, down, up and down, are sent straight to the drop-down while the number
    // box has the focus.
    for (int delta : {-120, 120, -120}) {
        // The step travels in angleDelta; pixelDelta is empty and the event is not inverted.
        QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(combo, &wheel);
    }
    EXPECT_EQ(combo->currentText(), u"母"_qs);
    EXPECT_FALSE(combo->hasFocus());
}

TEST_P(GuiRecords, AStoredAssessmentANurseCannotSaveIsShownReadOnlyWithTheReason)
{
    addPerson("R1");
    // The assessment is saved with one answer and finished through the data layer before the
    // window opens.
    data().createNew("R1");
    data().setValue("qavo_mqzk", "pilcd", u"很疲劳"_qs);
    ASSERT_TRUE(data().save(appState().currentOperator, "R1"));
    ASSERT_TRUE(data().finish(appState().currentOperator));
    data().closeSections();

    main->N_xxdcClick();
    TFrm_qavo* q = main->questionnaireWindow();
    click(q, "ChB_ls");
    type(q, "LabEdt_bianh", "R1");
    whenModal([&](QWidget* w) {
        control<QTableView>(w, "DBGrid1")->selectRow(0);
        click(w, "Myspb_ck");
    });
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);
    settle();
    // Lab_readonly gives the reason: the assessment is finished, and only the system administrator
    // may change it.
    auto* reason = control<QLabel>(q, "Lab_readonly");
    EXPECT_TRUE(reason->isVisible());
    EXPECT_TRUE(reason->text().contains(u"已结束"_qs)) << reason->text().toStdString();
    EXPECT_TRUE(reason->text().contains(u"只有系统管理员"_qs));
    auto* save = control<TMyspeedbutton>(q, "Myspb_bc");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(control<QAbstractButton>(q, "Myspb_cxtx")->isEnabled());
    snap(main.get(), "qavo_readonly");

    // Clicks and typing do not change the answers; nothing is unsaved, so closing does not ask.
    pick(q, "pilcd", u"无疲劳 "_qs);
    EXPECT_EQ(control<DBRadioGroup>(q, "DBRG_pilcd")->value().toString(), u"很疲劳"_qs);
    click(q, "DBChB_gaoxy");
    // After the click, the data still holds records::kNotTicked for the box.
    EXPECT_EQ(data().value("qavo_mqzk", "gaoxy").toString(), records::kNotTicked);
    q->showPage(4);
    auto* height = control<QLineEdit>(q, "DBEdt_sheng");
    EXPECT_TRUE(height->isReadOnly());
    height->setFocus();
    // Keys typed into the read-only height box leave it empty, and nothing counts as unsaved.
    QTest::keyClicks(height, "1.7");
    EXPECT_TRUE(height->text().isEmpty());
    EXPECT_FALSE(q->hasUnsavedAnswers());

    // The administrator may change it: no reason, boxes writable.
    appState().currentOperator = {QStringLiteral("adminis"), QStringLiteral("管理员")};
    // Enter again with the administrator as operator; ChB_ls is still ticked, so the history
    // prompt opens again.
    whenModal([&](QWidget* w) {
        control<QTableView>(w, "DBGrid1")->selectRow(0);
        click(w, "Myspb_ck");
    });
    QTest::keyClick(control<QLineEdit>(q, "LabEdt_bianh"), Qt::Key_Return);
    settle();
    EXPECT_FALSE(control<QLabel>(q, "Lab_readonly")->isVisible());
    // The same height box and Save button as before are checked, so the window changes them in
    // place.
    EXPECT_FALSE(height->isReadOnly());
    EXPECT_TRUE(save->isEnabled());
}

TEST_P(GuiRecords, StatusBarShowsTheOperatorAndTheDatabase)
{
    main->refreshStatus();
    auto* status = control<QLabel>(main.get(), "Lab_status");
    EXPECT_TRUE(status->text().contains(u"操作员：操作员（op1）"_qs))
        << status->text().toStdString();
    // On PostgreSQL the database name is expected; otherwise the SQLite file's name without its
    // path.
    const QString where = db->isPostgres() ? db->settings().databaseName
                                           : QFileInfo(db->settings().sqliteFile()).fileName();
    EXPECT_TRUE(status->text().contains(u"数据库："_qs + (db->isPostgres() ? "" : where)));
    EXPECT_TRUE(status->text().contains(where)) << status->text().toStdString();
}

OVANTIS_ON_EVERY_ENGINE(GuiRecords);
