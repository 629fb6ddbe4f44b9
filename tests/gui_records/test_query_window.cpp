// The query window and its prompt through the real windows: criteria, the result grid with its
// count and database sorting, every hand-off (questionnaire, analysis, modification, number
// change) and deletion, on both engines.

#include "MainWindowFixture.h"

#include "AssessmentQuery.h"
#include "Dialect.h"
#include "RecordNumberChange.h"
#include "analysis/TFrm_sjfx.h"
#include "query/TFrm_xxcx.h"
#include "query/TFrm_xxcxts.h"
#include "questionnaire/TFrm_ggbh.h"
#include "questionnaire/TFrm_qavo.h"
#include "records/PersonForm.h"
#include "records/TFrm_xgda.h"
#include "widgets/RecordGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSemaphore>
#include <QTabWidget>
#include <QThreadPool>
#include <QTreeWidget>

using namespace ovantis;
using namespace ovantis::gui;
using namespace ovantis::test;

namespace {

class QueryWindow : public GuiRecords
{
protected:
    void assessment(int qavoid, const QString& bh, const QDateTime& when, const QString& state)
    {
        auto insert = [&](const QString& sql) {
            QSqlQuery q(dm->ADOConn());
            q.prepare(sql);
            q.bindValue(":id", qavoid);
            q.bindValue(":bh", bh);
            q.bindValue(":rq", dialect::storedDateTime(when));
            if (sql.contains(":zt"))
                q.bindValue(":zt", state);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        };
        insert("insert into qavo_id (qavo_id, bianh, id, zhuangt, lurrq) "
               "values (:id, :bh, :bh, :zt, :rq)");
        for (const char* table : {"qavo_mqzk", "qavo_ssyy", "qavo_ydfs", "qavo_shfs", "qavo_tgjc"})
            insert(QStringLiteral("insert into %1 (qavo_id, bianh, lurrq) values (:id, :bh, :rq)")
                       .arg(table));
    }

    // A01 张三 with a finished and an open assessment, B02 李四 with one, and 30 more persons
    // so that the result fills the grid.
    void registerPersons()
    {
        addPerson("A01", u"张三"_qs, u"男"_qs, 40);
        addPerson("B02", u"李四"_qs, u"女"_qs, 30);
        assessment(1, "A01", QDateTime(QDate(2026, 12, 1), QTime(0, 0)), u"结束"_qs);
        assessment(2, "B02", QDateTime(QDate(2026, 12, 2), QTime(12, 0)), u"评估"_qs);
        assessment(3, "A01", QDateTime(QDate(2026, 12, 3), QTime(23, 59, 59, 900)), u"评估"_qs);
        const QStringList names{u"王芳"_qs, u"刘洋"_qs, u"陈静"_qs, u"杨帆"_qs, u"赵磊"_qs};
        for (int i = 0; i < 30; ++i) {
            const QString bh = QStringLiteral("C%1").arg(i + 10);
            addPerson(bh, names.at(i % names.size()), i % 2 ? u"男"_qs : u"女"_qs, 25 + i);
            assessment(10 + i, bh, QDateTime(QDate(2026, 11, 1 + i % 28), QTime(9, i)),
                       i % 3 ? u"评估"_qs : u"结束"_qs);
        }
    }

    // Opens the query window from the main window and runs `drive` on it; returns when the
    // window has closed (it is modal).
    void withQueryWindow(const std::function<void(TFrm_xxcx*)>& drive)
    {
        answerModal<TFrm_xxcx>([&] { main->N_xxcxClick(); },
                               [&](TFrm_xxcx* query) {
                                   drive(query);
                                   if (query->isVisible())
                                       query->close();
                               });
        settle();
    }

    // Finds with the criteria as they are, then selects the row of that assessment.
    static void findAndSelect(TFrm_xxcx* w, int qavoid)
    {
        click(w, "Myspb_cx");
        settle();
        auto* model = w->result();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->record(r).value("qavo_id").toInt() == qavoid) {
                w->grid()->selectRow(r);
                return;
            }
        ADD_FAILURE() << "assessment " << qavoid << " not listed";
    }

    // Enter on the grid opens the prompt; the choice is confirmed there with "&Q 确定" or with
    // Enter (with a screenshot of the prompt when `shot` is given).
    void chooseInPrompt(TFrm_xxcx* w, const char* choice, const QString& shot = {},
                        bool byEnter = false)
    {
        answerModal<TFrm_xxcxts>([&] { QTest::keyClick(w->grid(), Qt::Key_Return); },
                                 [&](QWidget* p) {
                                     EXPECT_EQ(p->objectName(), "TFrm_xxcxts");
                                     EXPECT_EQ(p->windowTitle(), u"信息查询提示"_qs);
                                     EXPECT_TRUE(control<QRadioButton>(p, "RB_lrsj")->isChecked())
                                         << "the default";
                                     if (!shot.isEmpty())
                                         snap(p, shot);
                                     click(p, choice);
                                     if (!byEnter) {
                                         click(p, "Myspb_qd");
                                         return;
                                     }
                                     // The key goes where the keyboard is: the prompt's
                                     // focused control.
                                     QWidget* focused = QApplication::focusWidget();
                                     ASSERT_NE(focused, nullptr);
                                     EXPECT_EQ(focused->window(), p);
                                     QTest::keyClick(focused, Qt::Key_Return);
                                 });
    }
};

TEST_P(QueryWindow, CriteriaResultCountAndSorting)
{
    registerPersons();
    withQueryWindow([&](TFrm_xxcx* w) {
        EXPECT_EQ(w->windowTitle(), u"信息查询"_qs);
        EXPECT_EQ(w->size(), QSize(724, 480));
        EXPECT_EQ(w->pages()->currentIndex(), 0);
        EXPECT_EQ(w->focusWidget(), control<QLineEdit>(w, "LabEdt_bianh"));
        EXPECT_EQ(control<QDateTimeEdit>(w, "DTP_q")->date(), QDate::currentDate());
        EXPECT_EQ(control<QDateTimeEdit>(w, "DTP_z")->date(), QDate::currentDate());
        EXPECT_EQ(control<QLineEdit>(w, "LabEdt_nianl_q")->maxLength(), 2);
        EXPECT_EQ(control<QLineEdit>(w, "LabEdt_nianl_z")->maxLength(), 3);
        snap(w, "xxcx_criteria");

        // Non-numeric ages: the message, both ages emptied, no query.
        type(w, "LabEdt_nianl_q", "3x");
        type(w, "LabEdt_nianl_z", "50");
        click(w, "Myspb_cx");
        ASSERT_EQ(MessageBox::shown().size(), 1u);
        EXPECT_EQ(MessageBox::shown()[0].text, u"录入内容不合法!"_qs);
        EXPECT_EQ(MessageBox::shown()[0].title, u"错误提示"_qs);
        EXPECT_EQ(MessageBox::shown()[0].icon, MessageBox::Icon::Error);
        EXPECT_TRUE(control<QLineEdit>(w, "LabEdt_nianl_q")->text().isEmpty());
        EXPECT_TRUE(control<QLineEdit>(w, "LabEdt_nianl_z")->text().isEmpty());
        EXPECT_EQ(w->focusWidget(), control<QLineEdit>(w, "LabEdt_nianl_q"));
        EXPECT_FALSE(w->result()->isOpen());
        EXPECT_EQ(w->pages()->currentIndex(), 0);
        MessageBox::clearShown();

        // Enter in the name box queries: the name is an exact match.
        type(w, "LabEdt_xingm", u"张三"_qs);
        QTest::keyClick(control<QLineEdit>(w, "LabEdt_xingm"), Qt::Key_Return);
        settle();
        EXPECT_EQ(w->pages()->currentIndex(), 1);
        EXPECT_EQ(w->result()->rowCount(), 2);
        EXPECT_EQ(control<QLabel>(w, "Lab_count")->text(), u"共 2 条"_qs);

        // Whole days at both ends of the date range, with the name cleared.
        click(w, "Myspb_qk");
        EXPECT_TRUE(control<QLineEdit>(w, "LabEdt_xingm")->text().isEmpty());
        EXPECT_EQ(w->result()->rowCount(), 2) << "clearing keeps the result";
        check(w, "ChB_xzrq");
        control<QDateTimeEdit>(w, "DTP_q")->setDate(QDate(2026, 12, 1));
        control<QDateTimeEdit>(w, "DTP_z")->setDate(QDate(2026, 12, 3));
        click(w, "Myspb_cx");
        settle();
        EXPECT_EQ(w->result()->rowCount(), 3);

        // No criteria: every assessment, newest first, shown in the column order and form.
        click(w, "Myspb_qk");
        QTest::keyClick(control<QLineEdit>(w, "LabEdt_bianh"), Qt::Key_Return);
        settle();
        EXPECT_EQ(control<QLabel>(w, "Lab_count")->text(), u"共 33 条"_qs);
        RecordGrid* grid = w->grid();
        QHeaderView* header = grid->horizontalHeader();
        QStringList titles;
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            if (!header->isSectionHidden(logical))
                titles << grid->model()->headerData(logical, Qt::Horizontal).toString();
        }
        EXPECT_EQ(titles, QStringList({u"编号"_qs, u"姓名"_qs, u"性别"_qs, u"状态"_qs,
                                       u"评估日期"_qs, u"年龄"_qs}));
        EXPECT_EQ(grid->shownText(0, "lurrq"), "2026-12-03 23:59:59");
        EXPECT_EQ(grid->model()->index(0, grid->columnOf("nianl")).data().toString(), "40");
        EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        snap(w, "xxcx_results");

        // A click on a title sorts in the database; a second click reverses.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(grid->columnOf("xingm")) + 5, 5));
        EXPECT_EQ(w->result()->sortColumn(), "xingm");
        EXPECT_EQ(w->result()->record(0).value("xingm").toString(), u"刘洋"_qs);
        EXPECT_EQ(w->result()->rowCount(), 33);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(grid->columnOf("xingm")) + 5, 5));
        EXPECT_EQ(w->result()->sortOrder(), Qt::DescendingOrder);
        EXPECT_EQ(w->result()->record(0).value("xingm").toString(), u"陈静"_qs);

        // Esc on the grid closes the window.
        QTest::keyClick(grid, Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_TRUE(MessageBox::shown().empty());
}

TEST_P(QueryWindow, ViewingTheEnteredQuestionnaire)
{
    registerPersons();
    withQueryWindow([&](TFrm_xxcx* w) {
        type(w, "LabEdt_bianh", "A01");
        findAndSelect(w, 1);
        chooseInPrompt(w, "RB_lrsj");
    });
    TFrm_qavo* q = main->questionnaireWindow();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(main->navigationMode(), TFrm_main::Survey);
    EXPECT_EQ(q->number(), "A01");
    EXPECT_EQ(data().ADODS_qavoid().row.value("qavo_id").toInt(), 1);
    EXPECT_TRUE(data().sectionsOpen());
    EXPECT_EQ(data().entryMode(), records::EntryMode::Stored);
    EXPECT_EQ(control<QLabel>(q, "Lab_zt")->text(), u"结束"_qs);
    EXPECT_EQ(control<QLabel>(q, "Lab_xm")->text(), u"张三"_qs);
    EXPECT_FALSE(control<QAbstractButton>(q, "Myspb_bc")->isEnabled()) << "not the administrator";
    EXPECT_FALSE(control<QAbstractButton>(q, "Myspb_js")->isEnabled()) << "finished";
    // The number was put in quietly: the assessment stays loaded.
    settle();
    EXPECT_EQ(data().entryMode(), records::EntryMode::Stored);

    // The administrator may correct it; an open assessment can be finished.
    appState().currentOperator = {QStringLiteral("adminis"), QStringLiteral("管理员")};
    withQueryWindow([&](TFrm_xxcx* w) {
        type(w, "LabEdt_bianh", "A01");
        findAndSelect(w, 3);
        chooseInPrompt(w, "RB_lrsj");
    });
    q = main->questionnaireWindow();
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(control<QAbstractButton>(q, "Myspb_bc")->isEnabled());
    EXPECT_TRUE(control<QAbstractButton>(q, "Myspb_js")->isEnabled());
    EXPECT_EQ(control<QLabel>(q, "Lab_zt")->text(), u"评估"_qs);
}

// A nurse who opens a stored assessment from the query window sees it read-only with the
// reason, as through the history: typing changes no answer and nothing can be saved or reset.
TEST_P(QueryWindow, ANurseSeesAStoredAssessmentReadOnlyWithTheReason)
{
    registerPersons();
    ASSERT_FALSE(appState().operatorIsAdministrator());
    const struct
    {
        int qavoid;
        QString state;
        QString reason;
    } cases[] = {{1, u"结束"_qs, u"该次评估已结束"_qs}, {3, u"评估"_qs, u"已保存的评估记录"_qs}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qavoid);
        withQueryWindow([&](TFrm_xxcx* w) {
            type(w, "LabEdt_bianh", "A01");
            findAndSelect(w, c.qavoid);
            chooseInPrompt(w, "RB_lrsj");
        });
        TFrm_qavo* q = main->questionnaireWindow();
        ASSERT_NE(q, nullptr);
        settle();
        EXPECT_EQ(data().ADODS_qavoid().row.value("qavo_id").toInt(), c.qavoid);
        EXPECT_EQ(control<QLabel>(q, "Lab_zt")->text(), c.state);
        auto* reason = control<QLabel>(q, "Lab_readonly");
        EXPECT_TRUE(reason->isVisible());
        EXPECT_TRUE(reason->text().contains(c.reason)) << reason->text().toStdString();
        EXPECT_TRUE(reason->text().contains(u"只有系统管理员"_qs));
        EXPECT_FALSE(control<QAbstractButton>(q, "Myspb_bc")->isEnabled());
        EXPECT_FALSE(control<QAbstractButton>(q, "Myspb_cxtx")->isEnabled());
        EXPECT_EQ(control<QAbstractButton>(q, "Myspb_js")->isEnabled(), c.state == u"评估"_qs);

        q->showPage(4);
        auto* height = control<QLineEdit>(q, "DBEdt_sheng");
        EXPECT_TRUE(height->isReadOnly());
        height->setFocus();
        QTest::keyClicks(height, "1.7");
        EXPECT_TRUE(data().value("qavo_tgjc", "sheng").isNull());
        EXPECT_FALSE(q->hasUnsavedAnswers());
    }
}

TEST_P(QueryWindow, ViewingTheAnalysisReport)
{
    registerPersons();
    withQueryWindow([&](TFrm_xxcx* w) {
        findAndSelect(w, 2);
        snap(w, "xxcx_full_result");
        chooseInPrompt(w, "RB_fxbg", "xxcxts_prompt");
    });
    TFrm_sjfx* a = main->analysisWindow();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(main->navigationMode(), TFrm_main::Analysis);
    EXPECT_EQ(a->recordNumber(), "B02");
    EXPECT_EQ(a->AssessmentNo(), 2);
    EXPECT_EQ(a->stateText(), u"评估"_qs);
    EXPECT_TRUE(main->tree()->isEnabled());
    EXPECT_TRUE(control<QWidget>(a, "Pnl_jbxx")->isVisible());
    EXPECT_EQ(control<QLabel>(a, "DBTxt_xm")->text(), u"李四"_qs);
    EXPECT_EQ(main->questionnaireWindow(), nullptr);
}

// The prompt's buttons take no focus, so no button is the default: Enter confirms the choice
// that is checked, the default one and the other.
TEST_P(QueryWindow, EnterConfirmsThePromptsChoice)
{
    registerPersons();
    withQueryWindow([&](TFrm_xxcx* w) {
        findAndSelect(w, 2);
        chooseInPrompt(w, "RB_fxbg", {}, true);
    });
    TFrm_sjfx* a = main->analysisWindow();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(main->navigationMode(), TFrm_main::Analysis);
    EXPECT_EQ(a->recordNumber(), "B02");
    EXPECT_EQ(a->AssessmentNo(), 2);

    withQueryWindow([&](TFrm_xxcx* w) {
        type(w, "LabEdt_bianh", "A01");
        findAndSelect(w, 1);
        chooseInPrompt(w, "RB_lrsj", {}, true);
    });
    TFrm_qavo* q = main->questionnaireWindow();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(main->navigationMode(), TFrm_main::Survey);
    EXPECT_EQ(q->number(), "A01");
    EXPECT_EQ(data().ADODS_qavoid().row.value("qavo_id").toInt(), 1);
}

TEST_P(QueryWindow, PersonDetailsAndNumberChange)
{
    registerPersons();
    // The prompt's "&C 关闭" closes the prompt only; "&R 换卡" works on the current row.
    withQueryWindow([&](TFrm_xxcx* w) {
        type(w, "LabEdt_bianh", "B02");
        findAndSelect(w, 2);
        whenModal([&](QWidget* p) { click(p, "Myspb_gb"); });
        // As the view reports a double click on the row.
        emit w->grid()->doubleClicked(w->grid()->model()->index(0, 0));
        settle();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->prompt(), nullptr);

        bool renumbered = false;
        whenModal([&](QWidget* g) {
            EXPECT_EQ(g->objectName(), "TFrm_ggbh");
            EXPECT_EQ(control<QLabel>(g, "Lab_bh")->text(), "B02");
            EXPECT_EQ(control<QLabel>(g, "Lab_xm")->text(), u"李四"_qs);
            EXPECT_EQ(control<QLabel>(g, "Lab_nl")->text(), "30");
            EXPECT_EQ(control<QLabel>(g, "Lab_xb")->text(), u"女"_qs);
            type(g, "Edt_xbh", "B20");
            click(g, "Myspb_qd");
            renumbered = true;
        });
        click(w, "Myspb_hk");
        settle();
        EXPECT_TRUE(renumbered);
        EXPECT_EQ(MessageBox::lastText(), u"更改成功!"_qs);
        // Read again with the criteria of the query: B02 is gone.
        EXPECT_EQ(w->result()->rowCount(), 0);
        EXPECT_EQ(control<QLabel>(w, "Lab_count")->text(), u"共 0 条"_qs);

        // "&B 基本信息": the person in the modification window.
        type(w, "LabEdt_bianh", "B20");
        findAndSelect(w, 2);
        click(w, "Myspb_jbxx");
    });
    auto* modify = qobject_cast<TFrm_xgda*>(main->recordsWindow());
    ASSERT_NE(modify, nullptr);
    EXPECT_EQ(main->navigationMode(), TFrm_main::Records);
    EXPECT_EQ(modify->Edt_bianh()->text(), "B20");
    EXPECT_EQ(modify->form()->text("xingm"), u"李四"_qs);
}

TEST_P(QueryWindow, DeletingAssessments)
{
    registerPersons();
    withQueryWindow([&](TFrm_xxcx* w) {
        // The only assessment of B02: the person stays, the row leaves the refreshed result.
        type(w, "LabEdt_nianl_q", "30");
        type(w, "LabEdt_nianl_z", "40");
        findAndSelect(w, 2);
        EXPECT_EQ(control<QLabel>(w, "Lab_count")->text(), u"共 14 条"_qs);
        MessageBox::setNextAnswer(true);
        click(w, "Myspb_sc");
        settle(); // the refreshed result's count
        ASSERT_EQ(MessageBox::shown().size(), 2u);
        EXPECT_EQ(MessageBox::shown()[0].text, u"确实要删除该评估记录吗？"_qs);
        EXPECT_EQ(MessageBox::shown()[0].title, u"提示信息"_qs);
        EXPECT_EQ(MessageBox::shown()[0].icon, MessageBox::Icon::Question);
        EXPECT_EQ(MessageBox::shown()[0].buttons, MessageBox::Buttons::YesNoDefaultNo);
        EXPECT_EQ(MessageBox::shown()[1].text, u"删除成功!"_qs);
        EXPECT_EQ(MessageBox::shown()[1].title, u"信息提示!"_qs);
        EXPECT_EQ(MessageBox::shown()[1].icon, MessageBox::Icon::Information);
        EXPECT_EQ(rowsOf("B02"), 1) << "only the person row is left";
        EXPECT_EQ(control<QLabel>(w, "Lab_count")->text(), u"共 13 条"_qs);
        for (int r = 0; r < w->result()->rowCount(); ++r)
            EXPECT_NE(w->result()->record(r).value("qavo_id").toInt(), 2);

        // Answering No deletes nothing.
        MessageBox::clearShown();
        MessageBox::setNextAnswer(false);
        click(w, "Myspb_sc");
        EXPECT_EQ(MessageBox::shown().size(), 1u);
        EXPECT_EQ(w->result()->rowCount(), 13);

        // A refused deletion is rolled back whole and the result stays.
        if (db->isPostgres()) {
            exec("create function refuse_delete() returns trigger language plpgsql as "
                 "$$ begin raise exception 'refused'; end $$");
            exec("create trigger t_refuse before delete on qavo_tgjc for each row "
                 "execute function refuse_delete()");
        } else {
            exec("create trigger t_refuse before delete on qavo_tgjc "
                 "begin select raise(abort, 'refused'); end");
        }
        findAndSelect(w, 3);
        const int before = rowsOf("A01");
        MessageBox::clearShown();
        MessageBox::setNextAnswer(true);
        click(w, "Myspb_sc");
        ASSERT_EQ(MessageBox::shown().size(), 2u);
        EXPECT_EQ(MessageBox::shown()[1].text, u"删除不成功!"_qs);
        EXPECT_EQ(MessageBox::shown()[1].title, u"信息提示!"_qs);
        EXPECT_EQ(MessageBox::shown()[1].icon, MessageBox::Icon::Error);
        EXPECT_EQ(rowsOf("A01"), before);
        EXPECT_EQ(w->result()->rowCount(), 13);
    });
}

// After 换卡 the result is read again with the last criteria, so its rows show the new number
// and deleting one deletes it; a row that went out of date on another workstation deletes
// nothing, is not noted in the audit trail and leaves the result read again.
TEST_P(QueryWindow, ResultFollowsNumberChangesAndStaleRowsAreNotDeleted)
{
    registerPersons();
    const auto audited = [&] { return scalar("select count(*) from sys_czrz").toInt(); };
    const auto rowOf = [](TFrm_xxcx* w, int qavoid) {
        for (int r = 0; r < w->result()->rowCount(); ++r)
            if (w->result()->record(r).value("qavo_id").toInt() == qavoid)
                return w->result()->record(r);
        return QSqlRecord();
    };
    withQueryWindow([&](TFrm_xxcx* w) {
        findAndSelect(w, 2);
        // The criteria typed after the query are not the result's.
        type(w, "LabEdt_bianh", "A01");
        whenModal([&](QWidget* g) {
            type(g, "Edt_xbh", "B20");
            QTest::keyClick(control<QLineEdit>(g, "Edt_xbh"), Qt::Key_Return);
        });
        MessageBox::setNextAnswer(true);
        click(w, "Myspb_hk");
        settle();
        EXPECT_EQ(shownTexts(), QStringList({u"确实要更改该评估编号吗？"_qs, u"更改成功!"_qs}));
        for (const auto& m : MessageBox::shown())
            EXPECT_EQ(m.parent, w) << "centred over the query window: " << m.text.toStdString();
        EXPECT_EQ(w->result()->rowCount(), 33);
        EXPECT_EQ(rowOf(w, 2).value("bianh").toString(), "B20");
        EXPECT_EQ(w->currentRow().value("qavo_id").toInt(), 2) << "the same row stays current";
        MessageBox::clearShown();
        MessageBox::setNextAnswer(true);
        click(w, "Myspb_sc");
        EXPECT_EQ(MessageBox::shown().back().text, u"删除成功!"_qs);
        EXPECT_EQ(rowsOf("B20"), 1);

        // Another workstation changes A01's number after this query.
        click(w, "Myspb_qk");
        findAndSelect(w, 3);
        QString err;
        ASSERT_TRUE(records::changeRecordNumber(dm->ADOConn(), "A01", "A10", &err))
            << err.toStdString();
        const int before = audited();
        MessageBox::clearShown();
        MessageBox::setNextAnswer(true);
        click(w, "Myspb_sc");
        ASSERT_EQ(MessageBox::shown().size(), 2u);
        EXPECT_EQ(MessageBox::shown()[1].text, u"该评估已不存在"_qs);
        EXPECT_EQ(MessageBox::shown()[1].title, u"信息提示!"_qs);
        EXPECT_EQ(rowsOf("A10"), 13) << "both assessments of the person stay";
        EXPECT_EQ(audited(), before);
        EXPECT_EQ(rowOf(w, 3).value("bianh").toString(), "A10");
    });
}

TEST_P(QueryWindow, RowActionsNeedAResultRow)
{
    registerPersons();
    withQueryWindow([&](TFrm_xxcx* w) {
        for (const char* action : {"Myspb_jbxx", "Myspb_sc", "Myspb_hk"})
            click(w, action);
        w->DBGrid1DblClick();
        EXPECT_TRUE(MessageBox::shown().empty());
        EXPECT_TRUE(w->isVisible());
        type(w, "LabEdt_bianh", "NOBODY");
        click(w, "Myspb_cx");
        settle();
        EXPECT_EQ(control<QLabel>(w, "Lab_count")->text(), u"共 0 条"_qs);
        click(w, "Myspb_sc");
        EXPECT_TRUE(MessageBox::shown().empty());
    });
}

// The rows are shown at once and "共 N 条" follows from the background (held up here by
// occupying its thread); a count that arrives after a newer search has started is not that
// search's and changes neither the label nor the rows.
TEST_P(QueryWindow, CountFollowsTheRowsAndAnOlderCountIsDropped)
{
    registerPersons();
    withQueryWindow([&](TFrm_xxcx* w) {
        QThreadPool* pool = backgroundReads();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        QSemaphore hold;
        auto holdUp = [&] { pool->start([&hold] { hold.acquire(); }); };

        holdUp();
        w->Myspb_cxClick(); // every assessment
        QApplication::processEvents();
        EXPECT_EQ(w->result()->rowCount(), 33) << "the first page is there";
        EXPECT_EQ(control<QLabel>(w, "Lab_count")->text(), QString()) << "the count is not";
        hold.release();
        settle();
        EXPECT_EQ(control<QLabel>(w, "Lab_count")->text(), u"共 33 条"_qs);

        // The count of every assessment is made, but not yet handed over, when a search by
        // name starts.
        w->Myspb_cxClick();
        pool->waitForDone();
        holdUp();
        control<QLineEdit>(w, "LabEdt_xingm")->setText(u"张三"_qs);
        w->Myspb_cxClick();
        QApplication::processEvents(); // hands over the older count
        EXPECT_EQ(control<QLabel>(w, "Lab_count")->text(), QString());
        EXPECT_EQ(w->result()->rowCount(), 2);
        hold.release();
        settle();
        EXPECT_EQ(control<QLabel>(w, "Lab_count")->text(), u"共 2 条"_qs);
        EXPECT_EQ(w->result()->rowCount(), 2);
        pool->setMaxThreadCount(threads);
    });
    EXPECT_TRUE(MessageBox::shown().empty());
}

OVANTIS_ON_EVERY_ENGINE(QueryWindow);

} // namespace
