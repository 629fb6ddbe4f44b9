// Assessments on both engines: open-or-create, numbering, the save's stamps and derived
// values, a failed save, two workstations, finishing, reset, and the record-number change.

#include "AppState.h"
#include "EngineFixture.h"
#include "Persons.h"
#include "QuestionnaireData.h"
#include "RecordNumberChange.h"
#include "TDM.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

using namespace ovantis;
using namespace ovantis::records;
using ovantis::test::EngineFixture;

namespace {

// An operator who is not the administrator: saving and finishing an open assessment is open to
// every operator.
const Operator kNurse{QStringLiteral("nurse1"), QStringLiteral("护士")};
// The administrator, whose save of a finished assessment goes through where a nurse's is refused,
// and which leaves the state finished.
const Operator kAdmin{kAdministratorCode, QStringLiteral("系统管理员")};

// Each test gets its own QuestionnaireData over the fixture's data module, so no answers or open
// assessment carry over between tests; rows are read back through the fixture's scalar and rowsOf
// helpers.
class Assessments : public EngineFixture
{
protected:
    // The data module is named ws1; the two-workstation test opens a second one named ws2 against
    // the same database settings.
    Assessments() : EngineFixture(Setup().withDataModule(QStringLiteral("ws1"))) {}

    void SetUp() override
    {
        EngineFixture::SetUp();
        // The base setup has already failed fatally, so no questionnaire is built on top of it.
        if (HasFatalFailure())
            return;
        data = std::make_unique<QuestionnaireData>(dm());
    }
    void TearDown() override
    {
        // data is released before the base teardown, so the questionnaire built on dm() never
        // outlives the fixture state it was made from.
        data.reset();
        EngineFixture::TearDown();
    }

    // Required examination values and a few answers, then save.
    void fillAndSave(QuestionnaireData& d, const QString& bh)
    {
        // Height 1.75 and weight 70 show up as tizzs 22.85: 70 / 1.75² = 70 / 3.0625 = 22.857…, so
        // the expected value is cut to two decimals, not rounded.
        d.setValue("qavo_tgjc", "sheng", 1.75);
        d.setValue("qavo_tgjc", "tiz", 70);
        // With both the exercise type and the count set, the save grades yundjg; these two give 合适
        // in the first test.
        d.setValue("qavo_ydfs", "duanlfs", u"太极拳,上楼梯"_qs);
        d.setValue("qavo_ydfs", "duanlcs", u"5-7次"_qs);
        const AssessmentResult saved = d.save(kNurse, bh);
        ASSERT_TRUE(saved) << resultMessage(saved).toStdString();
    }

    std::unique_ptr<QuestionnaireData> data;
};

} // namespace

TEST_P(Assessments, FirstSaveWritesSixRowsWithStampsDefaultsAndDerivedValues)
{
    addPerson("A01");
    // A person with no assessment gets a new one prepared in memory: the result reports Created
    // with the open state 评估, and the entry mode stays New until a save.
    const auto r = data->openOrCreate("A01");
    EXPECT_EQ(r.opened, QuestionnaireData::Opened::Created);
    EXPECT_EQ(r.latestState, u"评估"_qs);
    EXPECT_EQ(data->entryMode(), EntryMode::New);
    // rowsOf counts the person's row as well, so 1 here is the person alone; after a full save it
    // becomes 7, the person plus six assessment rows.
    EXPECT_EQ(rowsOf("A01"), 1) << "preparing writes nothing";
    EXPECT_TRUE(data->ADODS_qavoid().row.value("qavo_id").isNull()) << "no number before the save";

    fillAndSave(*data, " A01 "); // the box text is what the window trims; bianh is as given
    EXPECT_EQ(data->entryMode(), EntryMode::Stored);
    // Saved under the trimmed number by the window; here the raw value shows the rule.
    EXPECT_EQ(scalar("select count(*) from qavo_mqzk where bianh=' A01 '").toInt(), 1);

    // A second person's first assessment takes the next number of the whole table.
    addPerson("B02");
    data->openOrCreate("B02");
    fillAndSave(*data, "B02");
    // Numbers are allotted over the whole qavo_id table, so B02's first assessment is 2 because
    // A01 already holds 1.
    EXPECT_EQ(scalar("select qavo_id from qavo_id where bianh=:bh", "B02").toInt(), 2);
    EXPECT_EQ(scalar("select id from qavo_id where bianh=:bh", "B02").toString(), u"B02"_qs);
    EXPECT_EQ(scalar("select zhuangt from qavo_id where bianh=:bh", "B02").toString(), u"评估"_qs);
    // mqzk_id is filled with the table's own name as a default, not with a number.
    EXPECT_EQ(scalar("select mqzk_id from qavo_mqzk where bianh=:bh", "B02").toString(),
              u"qavo_mqzk"_qs);
    // The verdict is derived at save from the duanlfs and duanlcs answers set in fillAndSave.
    EXPECT_EQ(scalar("select yundjg from qavo_ydfs where bianh=:bh", "B02").toString(), u"合适"_qs);
    EXPECT_DOUBLE_EQ(scalar("select tizzs from qavo_tgjc where bianh=:bh", "B02").toDouble(),
                     22.85);
    // All 18 tick columns of qavo_mqzk hold the text 0 when left unticked; the catalogue test
    // checks the same count of 18.
    for (const char* c :
         {"manxzqgy", "naoxs", "qitxzb", "feia", "feiqz", "guanxb", "yixtnb", "ruxzs", "xiaoc",
          "gaoxyxxzb", "erxtnb", "qit", "gaoxy", "feixb", "ruxa", "naocx", "xiantxxzb", "qianlxa"})
        EXPECT_EQ(scalar(QStringLiteral("select %1 from qavo_mqzk where bianh=:bh").arg(c), "B02")
                      .toString(),
                  u"0"_qs)
            << c;
    // The four tick columns of qavo_shfs default the same way.
    for (const char* c : {"yinjzl_bj", "yinjzl_pj", "yinjzl_gj", "yinjzl_qt"})
        EXPECT_EQ(scalar(QStringLiteral("select %1 from qavo_shfs where bianh=:bh").arg(c), "B02")
                      .toString(),
                  u"0"_qs);
    // Each of the six rows written by the first save carries an entry date in lurrq.
    for (const char* table :
         {"qavo_id", "qavo_mqzk", "qavo_ssyy", "qavo_ydfs", "qavo_shfs", "qavo_tgjc"})
        EXPECT_FALSE(
            scalar(QStringLiteral("select lurrq from %1 where bianh=:bh").arg(table), "B02")
                .isNull())
            << table;
}

TEST_P(Assessments, SecondSaveKeepsSectionDatesAndRenewsTheAssessmentDate)
{
    addPerson("A01");
    data->openOrCreate("A01");
    fillAndSave(*data, "A01");
    const QString sectionDate =
        scalar("select lurrq from qavo_ssyy where bianh=:bh", "A01").toString();
    const QString recordDate =
        scalar("select lurrq from qavo_id where bianh=:bh", "A01").toString();
    // The pause lets the clock move on, so the renewed qavo_id date can differ from the first;
    // without it both saves could stamp the same time and the inequality below could fail.
    QThread::msleep(30);
    data->setValue("qavo_ssyy", "zufsbl", u"主食为主"_qs);
    ASSERT_TRUE(data->save(kNurse, "A01"));
    // A section row already stored keeps its first entry date on later saves, while the qavo_id
    // date is renewed by each save.
    EXPECT_EQ(scalar("select lurrq from qavo_ssyy where bianh=:bh", "A01").toString(), sectionDate);
    EXPECT_NE(scalar("select lurrq from qavo_id where bianh=:bh", "A01").toString(), recordDate);
    EXPECT_EQ(scalar("select zufsbl from qavo_ssyy where bianh=:bh", "A01").toString(),
              u"主食为主"_qs);
    // The second save updates the existing section row rather than adding another.
    EXPECT_EQ(scalar("select count(*) from qavo_ssyy where bianh=:bh", "A01").toInt(), 1);
}

TEST_P(Assessments, ExerciseVerdictOnSaveAndLiveOnStoredRows)
{
    addPerson("A01");
    data->openOrCreate("A01");
    data->setValue("qavo_ydfs", "duanlfs", u"太极拳,上楼梯"_qs);
    // On a row not yet saved, setting an answer leaves the verdict empty; only the save derives
    // it.
    EXPECT_TRUE(data->value("qavo_ydfs", "yundjg").isNull()) << "a new row is graded on save";
    ASSERT_TRUE(data->save(kNurse, "A01"));
    // Only the exercise type is set here, with no count, so the save still leaves the verdict
    // null.
    EXPECT_TRUE(scalar("select yundjg from qavo_ydfs where bianh=:bh", "A01").isNull());

    // Opening a person whose latest assessment is still open reloads it from the database in
    // Stored mode.
    data->openOrCreate("A01"); // the open assessment is reopened
    EXPECT_EQ(data->entryMode(), EntryMode::Stored);
    data->setValue("qavo_ydfs", "duanlcs", u"≤2次"_qs);
    // On stored rows the verdict follows each change at once: ≤2次 with this type gives 不合适, and
    // 5-7次 gives 合适.
    EXPECT_EQ(data->value("qavo_ydfs", "yundjg").toString(), u"不合适"_qs) << "live on stored rows";
    data->setValue("qavo_ydfs", "duanlcs", u"5-7次"_qs);
    EXPECT_EQ(data->value("qavo_ydfs", "yundjg").toString(), u"合适"_qs);
    data->setValue("qavo_ydfs", "duanlfs", QVariant()); // right-click cleared the type
    // With the type cleared the verdict goes back to null, and the save then stores both as null.
    EXPECT_TRUE(data->value("qavo_ydfs", "yundjg").isNull());
    ASSERT_TRUE(data->save(kNurse, "A01"));
    EXPECT_TRUE(scalar("select yundjg from qavo_ydfs where bianh=:bh", "A01").isNull());
    EXPECT_TRUE(scalar("select duanlfs from qavo_ydfs where bianh=:bh", "A01").isNull());
}

// The fault is in the database: the fifth row's table is gone while the save runs.
TEST_P(Assessments, FailedSaveLeavesNoRowAndASecondSaveSucceeds)
{
    addPerson("A01");
    data->openOrCreate("A01");
    data->setValue("qavo_mqzk", "pilcd", u"很疲劳"_qs);
    data->setValue("qavo_tgjc", "sheng", 1.6);
    data->setValue("qavo_tgjc", "tiz", 50);
    // Renaming the table makes the insert into qavo_shfs fail after the earlier rows of the same
    // save.
    ASSERT_TRUE(exec("alter table qavo_shfs rename to qavo_shfs_gone"));
    const AssessmentResult failed = data->save(kNurse, "A01");
    EXPECT_EQ(failed.outcome, AssessmentOutcome::DatabaseError);
    EXPECT_FALSE(failed.reason.isEmpty());
    EXPECT_EQ(data->entryMode(), EntryMode::Stored);
    EXPECT_EQ(data->value("qavo_mqzk", "pilcd").toString(), u"很疲劳"_qs) << "answers kept";

    ASSERT_TRUE(exec("alter table qavo_shfs_gone rename to qavo_shfs"));
    // Nothing from the failed save remains, neither a qavo_id row nor a section row, so the save
    // is all or nothing.
    EXPECT_EQ(rowsOf("A01"), 1) << "only the person row";
    EXPECT_EQ(scalar("select count(*) from qavo_id").toInt(), 0);
    const AssessmentResult saved = data->save(kNurse, "A01");
    ASSERT_TRUE(saved) << resultMessage(saved).toStdString();
    // The retry writes all six rows, 1 + 6 = 7, and the derived tizzs is 50 / 1.6² = 50 / 2.56 =
    // 19.53125, stored as 19.53.
    EXPECT_EQ(rowsOf("A01"), 7);
    EXPECT_EQ(scalar("select pilcd from qavo_mqzk where bianh=:bh", "A01").toString(),
              u"很疲劳"_qs);
    EXPECT_DOUBLE_EQ(scalar("select tizzs from qavo_tgjc where bianh=:bh", "A01").toDouble(),
                     19.53);
    for (const char* table : {"qavo_mqzk", "qavo_ssyy", "qavo_ydfs", "qavo_shfs", "qavo_tgjc"})
        EXPECT_FALSE(
            scalar(QStringLiteral("select lurrq from %1 where bianh=:bh").arg(table), "A01")
                .isNull())
            << table << ": the entry date of a row first written by a later save";
}

// Two workstations prepare new assessments before either saves: both saves succeed.
TEST_P(Assessments, TwoWorkstationsPreparingAtOnceBothSave)
{
    addPerson("A01");
    addPerson("B02");
    TDM dm2(nullptr, QStringLiteral("ws2"));
    QString err;
    // A second data module under workstation ws2 opens the same database with the first module's
    // settings, acting as another machine.
    ASSERT_TRUE(dm2.open(database().settings(), &err)) << err.toStdString();
    QuestionnaireData other(dm2);
    // Both assessments are prepared before either save; the numbers are only taken at save time,
    // so the two saves get 1 and 2 in save order without colliding.
    data->openOrCreate("A01");
    other.openOrCreate("B02");
    ASSERT_TRUE(data->save(kNurse, "A01"));
    ASSERT_TRUE(other.save(kNurse, "B02"));
    EXPECT_EQ(scalar("select qavo_id from qavo_id where bianh=:bh", "A01").toInt(), 1);
    EXPECT_EQ(scalar("select qavo_id from qavo_id where bianh=:bh", "B02").toInt(), 2);
    // Section rows carry the same qavo_id as their qavo_id row.
    EXPECT_EQ(scalar("select qavo_id from qavo_tgjc where bianh=:bh", "B02").toInt(), 2);
    // The second module is closed here, before the fixture's teardown.
    dm2.close();
}

TEST_P(Assessments, FinishingAndTheLatestAssessment)
{
    addPerson("A01");
    data->openOrCreate("A01");
    // Finishing an assessment that was never saved returns NotSaved and writes nothing, so the
    // count stays at the person row alone.
    EXPECT_EQ(data->finish(kNurse).outcome, AssessmentOutcome::NotSaved);
    EXPECT_EQ(rowsOf("A01"), 1);

    ASSERT_TRUE(data->save(kNurse, "A01"));
    // After a save, finishing sets zhuangt to 结束 in qavo_id.
    EXPECT_EQ(data->finish(kNurse).outcome, AssessmentOutcome::Done);
    EXPECT_EQ(scalar("select zhuangt from qavo_id where bianh=:bh", "A01").toString(), u"结束"_qs);

    // Sections are closed first, so the check below shows that opening a finished latest
    // assessment leaves them closed.
    data->closeSections();
    auto r = data->openOrCreate("a01"); // numbers compare without regard to case
    // A latest assessment that is finished is not reopened for entry: the result says
    // LatestFinished, with finishing disabled.
    EXPECT_EQ(r.opened, QuestionnaireData::Opened::LatestFinished);
    EXPECT_EQ(r.latestState, u"结束"_qs);
    EXPECT_FALSE(r.finishEnabled);
    EXPECT_FALSE(data->sectionsOpen());

    data->createNew("A01"); // the history prompt's new assessment
    ASSERT_TRUE(data->save(kNurse, "A01"));
    // With a newer open assessment, opening takes the latest one, numbered 2; the list for A01
    // holds both, with number 2 first.
    r = data->openOrCreate("A01");
    EXPECT_EQ(r.opened, QuestionnaireData::Opened::Latest);
    EXPECT_EQ(data->ADODS_qavoid().row.value("qavo_id").toInt(), 2);
    const auto list = data->assessments("A01", true);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].value("qavo_id").toInt(), 2);

    // A stored, finished assessment viewed again: whoever calls, the core refuses a nurse's
    // save and finish and changes nothing; the administrator saves it without reopening it.
    ASSERT_TRUE(data->loadAssessment("A01", 1));
    data->setValue("qavo_mqzk", "pilcd", u"很疲劳"_qs);
    EXPECT_EQ(data->save(kNurse, "A01").outcome, AssessmentOutcome::Refused);
    EXPECT_EQ(data->finish(kNurse).outcome, AssessmentOutcome::Refused);
    EXPECT_TRUE(scalar("select pilcd from qavo_mqzk where qavo_id=1").isNull());
    const AssessmentResult corrected = data->save(kAdmin, "A01");
    ASSERT_TRUE(corrected) << resultMessage(corrected).toStdString();
    EXPECT_EQ(scalar("select pilcd from qavo_mqzk where qavo_id=1").toString(), u"很疲劳"_qs);
    EXPECT_EQ(scalar("select zhuangt from qavo_id where qavo_id=1").toString(), u"结束"_qs);

    // The state that counts is the database's: assessment 2, open when this workstation loaded
    // it, was finished on another one meanwhile. The nurse's save neither changes its answers
    // nor opens it again.
    ASSERT_TRUE(data->loadAssessment("A01", 2));
    ASSERT_TRUE(exec("update qavo_id set zhuangt='结束' where qavo_id=2"));
    data->setValue("qavo_mqzk", "pilcd", u"很疲劳"_qs);
    EXPECT_EQ(data->save(kNurse, "A01").outcome, AssessmentOutcome::Refused);
    EXPECT_EQ(scalar("select zhuangt from qavo_id where qavo_id=2").toString(), u"结束"_qs);
    EXPECT_TRUE(scalar("select pilcd from qavo_mqzk where qavo_id=2").isNull());
}

TEST_P(Assessments, ResetEmptiesANewAndAStoredRow)
{
    addPerson("A01");
    // With no assessment open there is no section row to reset, so the call returns false.
    EXPECT_FALSE(data->resetSection("qavo_mqzk")) << "no assessment open";
    data->openOrCreate("A01");
    data->setValue("qavo_mqzk", "gaoxy", u"高血压"_qs);
    data->setValue("qavo_mqzk", "pilcd", u"很疲劳"_qs);
    // Reset on a new row empties the text answers to null and puts the tick columns back to 0.
    EXPECT_TRUE(data->resetSection("qavo_mqzk"));
    EXPECT_TRUE(data->value("qavo_mqzk", "pilcd").isNull());
    EXPECT_EQ(data->value("qavo_mqzk", "gaoxy").toString(), u"0"_qs);
    data->setValue("qavo_mqzk", "pilcd", u"很疲劳"_qs);
    ASSERT_TRUE(data->save(kNurse, "A01"));

    // On a stored row, reset keeps mqzk_id, bianh and lurrq and clears only the answers in memory;
    // the database row keeps 很疲劳 until the next save.
    EXPECT_TRUE(data->resetSection("qavo_mqzk"));
    EXPECT_TRUE(data->value("qavo_mqzk", "pilcd").isNull());
    EXPECT_EQ(data->value("qavo_mqzk", "gaoxy").toString(), u"0"_qs);
    EXPECT_EQ(data->value("qavo_mqzk", "mqzk_id").toString(), u"qavo_mqzk"_qs);
    EXPECT_EQ(data->value("qavo_mqzk", "bianh").toString(), u"A01"_qs);
    EXPECT_FALSE(data->value("qavo_mqzk", "lurrq").isNull());
    EXPECT_EQ(scalar("select pilcd from qavo_mqzk where bianh=:bh", "A01").toString(), u"很疲劳"_qs)
        << "nothing written until the next save";
}

TEST_P(Assessments, RecordNumberChangeMovesEveryRowOrNone)
{
    addPerson("A01");
    addPerson("C03");
    // Three assessments, each saved and then finished, give 1 + 3 × 6 = 19 rows for A01.
    for (int i = 0; i < 3; ++i) {
        data->createNew("A01");
        ASSERT_TRUE(data->save(kNurse, "A01"));
        ASSERT_EQ(data->finish(kNurse).outcome, AssessmentOutcome::Done);
    }
    ASSERT_EQ(rowsOf("A01"), 19);

    QString err;
    // Numbers compare without regard to case, so c03 collides with C03; the change is refused with
    // a message and moves nothing.
    EXPECT_FALSE(changeRecordNumber(dm().ADOConn(), "A01", "c03", &err)) << "C03 is taken";
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(rowsOf("A01"), 19);
    EXPECT_EQ(rowsOf("C03"), 1);

    ASSERT_TRUE(changeRecordNumber(dm().ADOConn(), "A01", "B02", &err)) << err.toStdString();
    EXPECT_EQ(rowsOf("A01"), 0);
    EXPECT_EQ(rowsOf("B02"), 19);
    // bianh moves to B02, but the id column of the three assessments keeps A01, the number they
    // were made under.
    EXPECT_EQ(scalar("select count(*) from qavo_id where id='A01'").toInt(), 3);

    // Changing a number to itself succeeds and leaves every row where it is.
    EXPECT_TRUE(changeRecordNumber(dm().ADOConn(), "B02", "B02", &err)) << err.toStdString();
    EXPECT_EQ(rowsOf("B02"), 19);
}

TEST_P(Assessments, PersonsHonorificAndDuplicateNumbers)
{
    addPerson("A01", u"张三"_qs, u"女"_qs);
    // Adding a person with 女 fills zunc with 女士; the update below shows that changing xingb does
    // not recompute it.
    EXPECT_EQ(scalar("select zunc from qavo_jbxx where bianh=:bh", "A01").toString(), u"女士"_qs);
    auto p = findPerson(dm().ADOConn(), "a01");
    ASSERT_TRUE(p);
    p->setValue("xingb", u"男"_qs);
    QString err;
    ASSERT_TRUE(updatePerson(dm().ADOConn(), *p, &err)) << err.toStdString();
    EXPECT_EQ(scalar("select zunc from qavo_jbxx where bianh=:bh", "A01").toString(), u"女士"_qs);
    EXPECT_EQ(scalar("select xingb from qavo_jbxx where bianh=:bh", "A01").toString(), u"男"_qs);

    QSqlRecord dup = dm().ADOConn().record("qavo_jbxx");
    dup.setValue("bianh", "a01");
    // A second person under a01 is refused, since numbers compare with A01 without regard to case.
    EXPECT_FALSE(insertPerson(dm().ADOConn(), dup, dm().GetServerTime(), &err));
    QSqlRecord nobody = dm().ADOConn().record("qavo_jbxx");
    nobody.setValue("bianh", "ZZ");
    // Updating a number that has no row fails; the count shows that neither refused call added a
    // person.
    EXPECT_FALSE(updatePerson(dm().ADOConn(), nobody, &err));
    EXPECT_EQ(scalar("select count(*) from qavo_jbxx").toInt(), 1);
    EXPECT_TRUE(deletePerson(dm().ADOConn(), "A01", &err));
    // Deleting a person who is already deleted returns false.
    EXPECT_FALSE(deletePerson(dm().ADOConn(), "A01", &err));
}

// Instantiates every TEST_P of Assessments for each engine, so each case runs on both.
OVANTIS_ON_EVERY_ENGINE(Assessments);
