// The stored results the statistics count, on both engines: a population of a few thousand
// varied assessments stored equal to what the rules give now; a changed reference range makes
// every row stale and the next count follows it; the writes of the records layer (a person's
// sex changed, an assessment deleted, a record number changed) keep the rows in their own
// transaction.

#include "AppState.h"
#include "AssessmentQuery.h"
#include "EngineFixture.h"
#include "Export.h"
#include "Persons.h"
#include "QuestionnaireData.h"
#include "RecordNumberChange.h"
#include "ReferenceValues.h"
#include "Statistics.h"
#include "StoredResults.h"
#include "TDM.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

using namespace ovantis;
using namespace ovantis::stats;
using ovantis::test::EngineFixture;

namespace {

// Fixture for the tests below: it opens the engine fixture with a connection named "test" and
// keeps a handle to it in db, which the helpers and the code under test all use, so every check
// reads the rows the tests just wrote.
class StoredResults : public EngineFixture
{
protected:
    StoredResults() : EngineFixture(Setup().withConnection(QStringLiteral("test"))) {}

    void SetUp() override
    {
        EngineFixture::SetUp();
        // The handle is copied only after the base SetUp has run, so it refers to the connection
        // the base prepared for this test.
        db = EngineFixture::db();
    }
    void TearDown() override
    {
        // The copy is dropped before the base teardown so that no handle to the connection
        // outlives what the base tears down; Qt warns when a connection is removed while a copy is
        // still alive.
        db = {};
        EngineFixture::TearDown();
    }

    // Prepares the statement and binds the values by position, in list order. ASSERT_TRUE here
    // returns only from this helper, so the calling test keeps running after a failed statement
    // and reports its own failures too.
    void exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    // Uses EXPECT rather than ASSERT because a function returning a value cannot use ASSERT. When
    // the query fails or yields no row, value(0) gives an invalid QVariant, which reads as 0 or an
    // empty string in the comparison that follows.
    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(db);
        EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& v : values)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
        return q.value(0);
    }

    // n assessments of n / 2 persons, with blanks, borderline and out-of-range values, known
    // diseases and every answer the tables count, drawn from a fixed seed.
    void populate(int n)
    {
        // The fixed seed makes every run draw the same values, so an assessment number in a
        // failure message points at the same data each time.
        QRandomGenerator rnd(20261215);
        // Draws a uniform index into the list, so repeated entries weight the draw. For example,
        // with four entries of which two are equal, that value comes about half the time.
        auto pick = [&](const QVariantList& v) { return v.at(int(rnd.bounded(int(v.size())))); };
        // A default QVariant is null, so each column bound to it is stored as NULL, giving the
        // blanks.
        const QVariant none;
        // All inserts share one transaction and one commit. The result of transaction() is not
        // checked.
        db.transaction();
        // Persons are P1 to P(n / 2); with n = 3000 that is P1 to P1500.
        for (int p = 1; p <= n / 2; ++p) {
            exec(QStringLiteral("insert into qavo_jbxx (bianh, xingm, xingb, nianl, gongzdw) "
                                "values (?, ?, ?, ?, ?)"),
                 {QStringLiteral("P%1").arg(p), QStringLiteral("人%1").arg(p),
                  pick({QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("女"), none}),
                  pick({none, 18, 35, 44, 45, 59, 60, 72, 85, 101}),
                  pick({QStringLiteral("甲"), QStringLiteral("乙"), none})});
        }
        for (int i = 1; i <= n; ++i) {
            // (i + 1) / 2 gives each person two consecutive assessments: ids 1 and 2 go to P1, 3
            // and 4 to P2. The later tests rely on this, for example when assessment 3 is the
            // first of P2.
            const QString bh = QStringLiteral("P%1").arg((i + 1) / 2);
            // The assessment id equals the loop index, so qavo_id runs from 1 to n and the tests
            // can name rows by id.
            const QVariant id = i;
            // The entry day is a fixed day plus i % 700 days at a fixed hour, so assessments 1 and
            // 701 share a day while each person's second assessment is a day after the first.
            exec(QStringLiteral("insert into qavo_id (qavo_id, bianh, zhuangt, lurrq, nianl) "
                                "values (?, ?, ?, ?, ?)"),
                 {id, bh, pick({QStringLiteral("结束"), QStringLiteral("评估")}),
                  QDateTime(QDate(2024, 1, 1).addDays(i % 700), QTime(9, 0)),
                  pick({none, none, 40, 66})});
            // Every measured column draws from a short list that includes null, so each column is
            // blank in part of the rows and each listed value recurs many times across 3000
            // assessments.
            exec(QStringLiteral("insert into qavo_tgjc (qavo_id, bianh, sheng, tiz, tizzs, yaow, "
                                "shousy, shuzy, zongdgc, ganysz, gaomdzdb, dimdzdb, kongfxt, "
                                "canhexsxt, tanghxhdb, xuens) values (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                "?, ?, ?, ?, ?, ?, ?)"),
                 {id, bh, pick({none, 1.62, 1.75}), pick({none, 55, 80}),
                  pick({none, 17.9, 18.5, 23.99, 24.0, 27.99, 28.0, 33.1}),
                  pick({none, 70, 85, 90, 95}), pick({none, 88, 119, 120, 139, 140, 160, 181}),
                  pick({none, 59, 79, 80, 89, 90, 94, 110}), pick({none, 3.0, 5.17, 5.2, 6.5}),
                  pick({none, 0.4, 1.7, 2.3}), pick({none, 0.9, 1.04, 1.5}),
                  pick({none, 2.0, 3.37, 4.2}), pick({none, 3.5, 6.05, 6.1, 7.0}),
                  pick({none, 7.7, 11.1}), pick({none, 5.6, 6.5}), pick({none, 300, 480})});
            // These answers are stored as text; meirjl also draws a value that is not a number, so
            // the rules meet unparsable text as well as numbers and blanks.
            exec(QStringLiteral("insert into qavo_shfs (qavo_id, bianh, shifxy, xiyzs, shifyj, "
                                "meirjl) values (?, ?, ?, ?, ?, ?)"),
                 {id, bh,
                  pick({none, QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("偶吸")}),
                  pick({none, QStringLiteral("10"), QStringLiteral("25")}),
                  pick({none, QStringLiteral("是"), QStringLiteral("否")}),
                  pick({none, QStringLiteral("50"), QStringLiteral("200"),
                        QStringLiteral("很多")})});
            exec(QStringLiteral("insert into qavo_ydfs (qavo_id, bianh, yundjg) values (?, ?, ?)"),
                 {id, bh, pick({none, QStringLiteral("充足"), QStringLiteral("不足")})});
            exec(QStringLiteral("insert into qavo_mqzk (qavo_id, bianh, gaoxy, erxtnb, naocx) "
                                "values (?, ?, ?, ?, ?)"),
                 {id, bh, pick({none, QStringLiteral("是"), QStringLiteral("否")}),
                  pick({none, QStringLiteral("是"), QStringLiteral("否")}),
                  pick({none, QStringLiteral("是"), QStringLiteral("否")})});
            exec(QStringLiteral("insert into qavo_ssyy (qavo_id, bianh, meitsy, meitsc) values "
                                "(?, ?, ?, ?)"),
                 {id, bh, pick({none, QStringLiteral("5"), QStringLiteral("12")}),
                  pick({none, QStringLiteral("300"), QStringLiteral("600")})});
        }
        db.commit();
    }

    // Every stored row against the rules run now on the same rows.
    void expectStoredEqualComputed(int expectedRows)
    {
        // The analyzer is loaded anew on each call, so it reflects the reference ranges as saved
        // at this point. Its stamp is what every current row must carry in banb.
        QString err;
        const auto analyzer = Analyzer::load(db, &err);
        ASSERT_TRUE(analyzer) << err.toStdString();
        const QString stamp = resultsStamp(*analyzer);
        // Stored rows are keyed by qavo_id. A missing row yields an empty QSqlRecord from value(),
        // whose fields read as invalid, so the comparisons below fail instead of crashing.
        QHash<qint64, QSqlRecord> stored;
        {
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("select * from qavo_pgjg")));
            while (q.next())
                stored.insert(q.value(QStringLiteral("qavo_id")).toLongLong(), q.record());
        }
        // The row count guards against extra rows; the compared count at the end guards against
        // missing ones.
        EXPECT_EQ(stored.size(), expectedRows);
        int compared = 0;
        // A computed value must match the stored one within 1e-9, and an absent value requires SQL
        // NULL. So a stored 0.0 where the rules give nothing fails.
        auto same = [](const QVariant& v, const std::optional<double>& d) {
            return d ? !v.isNull() && std::abs(v.toDouble() - *d) < 1e-9 : v.isNull();
        };
        // NULL is read as an empty QString so that it can be compared with the rules' text
        // results.
        auto text = [](const QVariant& v) { return v.isNull() ? QString() : v.toString(); };
        // The filter "1 = 1" lets every assessment through. The callback's return value decides
        // whether the walk goes on.
        ASSERT_TRUE(forEachAssessment(
            db, Filter{{}, QStringLiteral("1 = 1"), {}},
            [&](const AssessmentRow& row) {
                const qint64 id = row.assessment.value(QStringLiteral("qavo_id")).toLongLong();
                const QSqlRecord s = stored.value(id);
                // The rules run on the very row the walk passes in, so stored and computed results
                // come from the same inputs.
                const AssessmentResults r = analyzer->compute(row);
                const std::string where = "assessment " + std::to_string(id);
                EXPECT_EQ(s.value(QStringLiteral("banb")).toString(), stamp) << where;
                EXPECT_EQ(text(s.value(QStringLiteral("xueyfj"))), r.bpLevel) << where;
                // For each exam value, the column holding its judgement must equal the judgement
                // the rules give for that exam column.
                for (const rules::ExamValue& v : rules::examValues())
                    EXPECT_EQ(text(s.value(v.judgementColumn)), r.judgements.value(v.column))
                        << where << " " << v.column.toStdString();
                EXPECT_EQ(s.value(QStringLiteral("daixs")).toInt(), r.metabolicCount) << where;
                EXPECT_EQ(text(s.value(QStringLiteral("daixjb"))), r.metabolicLevel) << where;
                EXPECT_EQ(text(s.value(QStringLiteral("shanspj"))), r.diet) << where;
                EXPECT_TRUE(same(s.value(QStringLiteral("gxb")), r.gxb)) << where;
                EXPECT_TRUE(same(s.value(QStringLiteral("gxb_tl")), r.gxbBase)) << where;
                EXPECT_TRUE(same(s.value(QStringLiteral("ncz")), r.ncz)) << where;
                EXPECT_TRUE(same(s.value(QStringLiteral("tnb_tl")), r.tnbBase)) << where;
                EXPECT_EQ(s.value(QStringLiteral("fl_gxb")).toString(), ratioBand(r.gxbBase, r.gxb))
                    << where;
                EXPECT_EQ(s.value(QStringLiteral("fl_tizzs")).toString(),
                          bmiCategory(row.tgjc.value(QStringLiteral("tizzs"))))
                    << where;
                EXPECT_EQ(s.value(QStringLiteral("xingb")).toString(),
                          row.person.value(QStringLiteral("xingb")).toString())
                    << where;
                // The packed categories say what the text columns say.
                const CountedCategories k =
                    CountedCategories::unpack(s.value(QStringLiteral("tjdm")).toLongLong());
                EXPECT_EQ(bpCategories().value(k.bp - 1), s.value(QStringLiteral("fl_xuey")))
                    << where;
                EXPECT_EQ(waistCategories().value(k.waist - 1),
                          s.value(QStringLiteral("fl_yaow")).toString())
                    << where;
                EXPECT_EQ(k.metabolicCount, r.metabolicCount) << where;
                EXPECT_EQ(ratioBands().value(k.ncz - 1), s.value(QStringLiteral("fl_ncz")))
                    << where;
                // The first flag encodes the zongdgc judgement: 1 for "↑", 2 for "↓", and 0 for
                // anything else, including blank.
                EXPECT_EQ(k.flags[0], r.judgements.value(QStringLiteral("zongdgc")) == "↑"   ? 1
                                      : r.judgements.value(QStringLiteral("zongdgc")) == "↓" ? 2
                                                                                             : 0)
                    << where;
                ++compared;
                // Stops the walk at the first failure so that 3000 rows cannot flood the output
                // with the same mismatch.
                return !HasFailure();
            },
            &err))
            << err.toStdString();
        EXPECT_EQ(compared, expectedRows);
    }

    // The table names are ASCII and go through Latin-1, while the categories are UTF-8 literals in
    // this source, hence the two conversions.
    qint64 count(const Result& r, const char* table, const char* category)
    {
        return r.count(QString::fromLatin1(table), QString::fromUtf8(category));
    }

    QSqlDatabase db; // the fixture's connection
};

} // namespace

TEST_P(StoredResults, StoredRowsEqualTheRulesAndFollowAChangedRange)
{
    // Enough rows that the count reports progress several times, so the cancel after the third
    // progress call leaves work undone.
    constexpr int kAssessments = 3000;
    populate(kAssessments);
    // Rows written by something other than the program: none stored yet, all computed on the
    // first count, with progress.
    QString err;
    // The rows were inserted directly and none has results yet, so every assessment counts as
    // stale.
    EXPECT_EQ(staleResultCount(db, resultsStamp(*Analyzer::load(db, &err)), &err), kAssessments);
    qint64 lastDone = -1, lastTotal = -1;
    Criteria all;
    // latestOnly is false so that all 3000 assessments are counted, not one per person; the total
    // checks depend on this.
    all.latestOnly = false;
    // The progress callback returns true to go on. Its last report must show done equal to total.
    const auto before = computeStatistics(db, all, &err, [&](qint64 done, qint64 total) {
        lastDone = done;
        lastTotal = total;
        return true;
    });
    ASSERT_TRUE(before) << err.toStdString();
    EXPECT_EQ(before->total, kAssessments);
    EXPECT_EQ(lastDone, lastTotal);
    expectStoredEqualComputed(kAssessments);

    // The export takes the results from the stored rows: the same file as from the rules.
    {
        QTemporaryDir dir;
        const QString stored = dir.filePath(QStringLiteral("stored.csv")),
                      computed = dir.filePath(QStringLiteral("computed.csv"));
        ASSERT_TRUE(exportAssessments(db, all, stored, false).ok);
        // After every stored row is marked stale, the second export has to take its results from
        // the rules; the bytes must still match the first export.
        exec(QStringLiteral("update qavo_pgjg set banb = 'old'"));
        ASSERT_TRUE(exportAssessments(db, all, computed, false).ok);
        QFile a(stored), b(computed);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray bytes = a.readAll();
        // A file with more lines than assessments rules out two empty or truncated files comparing
        // equal.
        EXPECT_GT(bytes.count('\n'), kAssessments);
        EXPECT_TRUE(bytes == b.readAll());
        // The rows are brought back to current so that the stale count after the range change
        // starts from a known state.
        ASSERT_TRUE(refreshStoredResults(db).ok);
    }

    // A narrower range for total cholesterol in 参考值: every row is stale, the next count
    // computes them again and counts more high values.
    const qint64 highBefore = count(*before, "abnormal", "总胆固醇偏高");
    // The shipped range is kept aside so that it can be restored for the cancel step.
    const ReferenceRange shipped =
        loadReferenceRange(db, QStringLiteral("qavo_tgjc"), QStringLiteral("zongdgc"));
    ReferenceRange tc =
        loadReferenceRange(db, QStringLiteral("qavo_tgjc"), QStringLiteral("zongdgc"));
    // The zongdgc values drawn, 5.17, 5.2 and 6.5, all lie above 4.0, so the count of high values
    // cannot fall.
    tc.max = 4.0;
    ASSERT_TRUE(
        saveReferenceRange(db, QStringLiteral("qavo_tgjc"), QStringLiteral("zongdgc"), tc, &err))
        << err.toStdString();
    // The stamp is taken after the save; every row being stale against it shows that the range
    // feeds into the stamp.
    const auto stamp = resultsStamp(*Analyzer::load(db, &err));
    EXPECT_EQ(staleResultCount(db, stamp, &err), kAssessments);
    // The refresh must recompute all 3000 rows, so the count that follows finds nothing stale, as
    // checked after it.
    const RefreshOutcome recomputed = refreshStoredResults(db);
    EXPECT_TRUE(recomputed.ok) << recomputed.error.toStdString();
    EXPECT_EQ(recomputed.computed, kAssessments);
    const auto after = computeStatistics(db, all, &err);
    ASSERT_TRUE(after) << err.toStdString();
    EXPECT_GT(count(*after, "abnormal", "总胆固醇偏高"), highBefore);
    EXPECT_EQ(staleResultCount(db, stamp, &err), 0);
    expectStoredEqualComputed(kAssessments);

    // Cancel keeps what was done and the next count goes on from there.
    tc = shipped;
    ASSERT_TRUE(
        saveReferenceRange(db, QStringLiteral("qavo_tgjc"), QStringLiteral("zongdgc"), tc, &err));
    int calls = 0;
    const auto cancelled =
        computeStatistics(db, all, &err, [&](qint64, qint64) { return ++calls < 3; });
    // A cancelled count still returns a result, with its cancelled flag set.
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(cancelled->cancelled);
    // The next count finishes the remaining rows and, with the range restored, must give the first
    // count's number of high values.
    const auto again = computeStatistics(db, all, &err);
    ASSERT_TRUE(again) << err.toStdString();
    EXPECT_EQ(again->total, kAssessments);
    EXPECT_EQ(count(*again, "abnormal", "总胆固醇偏高"), highBefore);
}

// The records layer keeps the rows with its own writes, in the same transaction.
TEST_P(StoredResults, WritesOfTheRecordsKeepTheRows)
{
    // Six assessments of P1 to P3: P1 has ids 1 and 2, P2 has ids 3 and 4, P3 has ids 5 and 6.
    populate(6);
    QString err;
    const RefreshOutcome filled = refreshStoredResults(db);
    ASSERT_TRUE(filled.ok) << filled.error.toStdString();
    EXPECT_EQ(filled.computed, 6);
    const QString stamp = resultsStamp(*Analyzer::load(db, &err));

    // The sex decides the waist's range and the peers: rows of P1 follow the change at once.
    auto p = records::findPerson(db, QStringLiteral("P1"));
    ASSERT_TRUE(p);
    // Both the sex and gongzdw change, and both P1 rows must carry the new values and the current
    // stamp at once.
    p->setValue(QStringLiteral("xingb"), QStringLiteral("男"));
    p->setValue(QStringLiteral("gongzdw"), QStringLiteral("新单位"));
    ASSERT_TRUE(records::updatePerson(db, *p, &err)) << err.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from qavo_pgjg where bianh = 'P1' and xingb "
                                    "= '男' and gongzdw = '新单位' and banb = ?"),
                     {stamp})
                  .toInt(),
              2);

    // Assessment 3 of P2 is deleted, and its stored row must go with it.
    ASSERT_TRUE(records::deleteAssessment(db, QStringLiteral("P2"), 3, &err)) << err.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from qavo_pgjg where qavo_id = 3")).toInt(),
              0);

    // Changing the number of P3 must move both of its rows, 5 and 6, to Q3.
    ASSERT_TRUE(records::changeRecordNumber(db, QStringLiteral("P3"), QStringLiteral("Q3"), &err))
        << err.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from qavo_pgjg where bianh = 'Q3'")).toInt(),
              2);

    // Deleting the person removes rows 5 and 6 as well.
    ASSERT_TRUE(records::deletePerson(db, QStringLiteral("Q3"), &err)) << err.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from qavo_pgjg where bianh = 'Q3'")).toInt(),
              0);
    // Nothing is left to compute: every write kept its rows.
    EXPECT_EQ(staleResultCount(db, stamp, &err), 0);
    // Three rows remain: ids 1, 2 and 4.
    expectStoredEqualComputed(3);
}

// A save writes the assessment's stored results in its own transaction; a second save of
// changed answers replaces them.
TEST_P(StoredResults, ASaveWritesItsResults)
{
    // populate(2) makes only P1 with ids 1 and 2, so the assessment created below is expected to
    // get id 3.
    populate(2);
    QString err;
    ASSERT_TRUE(refreshStoredResults(db).ok);
    // A separate data manager named ws1 is opened with the same settings; it does the save, while
    // the checks read through the fixture's connection.
    TDM dm(nullptr, QStringLiteral("ws1"));
    ASSERT_TRUE(dm.open(database().settings(), &err)) << err.toStdString();
    records::QuestionnaireData data(dm);
    // N1 is inserted with no assessment, so openOrCreate must report Created and not Opened.
    exec(QStringLiteral("insert into qavo_jbxx (bianh, xingm, xingb, nianl) values ('N1', '新人', "
                        "'男', 50)"));
    ASSERT_EQ(data.openOrCreate(QStringLiteral("N1")).opened,
              records::QuestionnaireData::Opened::Created);
    data.setValue(QStringLiteral("qavo_tgjc"), QStringLiteral("sheng"), 1.75);
    data.setValue(QStringLiteral("qavo_tgjc"), QStringLiteral("tiz"), 70);
    data.setValue(QStringLiteral("qavo_tgjc"), QStringLiteral("shousy"), 165);
    data.setValue(QStringLiteral("qavo_tgjc"), QStringLiteral("shuzy"), 95);
    const Operator nurse{QStringLiteral("nurse1"), QStringLiteral("护士")};
    ASSERT_TRUE(data.save(nurse, QStringLiteral("N1")));
    const QString stamp = resultsStamp(*Analyzer::load(db, &err));
    EXPECT_EQ(scalar(QStringLiteral("select xueyfj from qavo_pgjg where qavo_id = 3 and banb = ?"),
                     {stamp})
                  .toString(),
              QStringLiteral("2级"));
    // A second save of the same assessment with lower pressures must replace its row. The query
    // leaves out banb and relies on one row per id.
    data.setValue(QStringLiteral("qavo_tgjc"), QStringLiteral("shousy"), 120);
    data.setValue(QStringLiteral("qavo_tgjc"), QStringLiteral("shuzy"), 75);
    ASSERT_TRUE(data.save(nurse, QStringLiteral("N1")));
    EXPECT_EQ(scalar(QStringLiteral("select xueyfj from qavo_pgjg where qavo_id = 3")).toString(),
              QStringLiteral("0级"));
    // Both saves kept their rows current, so nothing is left to compute.
    EXPECT_EQ(staleResultCount(db, stamp, &err), 0);
}

// Two workstations bringing the same stale rows up to date at once both succeed, and every row
// ends current.
TEST_P(StoredResults, TwoWorkstationsRecomputeTogether)
{
    // None of the 3000 rows has results yet, so both workers meet the same large set of stale
    // rows.
    populate(3000);
    RefreshOutcome outcomes[2];
    std::thread workers[2];
    for (int w = 0; w < 2; ++w)
        workers[w] = std::thread([&, w] {
            const QString name = QStringLiteral("ws%1").arg(w);
            {
                QSqlDatabase conn = database().open(name);
                outcomes[w] = refreshStoredResults(conn);
                // The connection is closed and its handle leaves scope before removeDatabase;
                // otherwise Qt warns that the connection is still in use.
                conn.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
    for (std::thread& w : workers)
        w.join();
    for (const RefreshOutcome& o : outcomes)
        EXPECT_TRUE(o.ok) << o.error.toStdString();
    QString err;
    EXPECT_EQ(staleResultCount(db, resultsStamp(*Analyzer::load(db, &err)), &err), 0);
    // Exactly 3000 stored rows shows that the two writers left no duplicate or missing rows.
    expectStoredEqualComputed(3000);
}

// A category none of the packed lists knows is counted by the text of its row, with the latest
// assessment of each person and without.
TEST_P(StoredResults, ACategoryOutsideTheListsIsCountedByItsText)
{
    populate(6);
    QString err;
    ASSERT_TRUE(refreshStoredResults(db).ok);
    // waistField gives the shift and modulus that place the waist code inside tjdm.
    const CodeField waist = waistField();
    // Subtracting ((tjdm / shift) % modulus) * shift clears only the waist code. For example, with
    // shift 100, modulus 10 and tjdm 1234, it subtracts 2 * 100 and leaves 1034.
    exec(QStringLiteral("update qavo_pgjg set fl_yaow = '待复查', tjdm = tjdm - ((tjdm / %1) % %2) "
                        "* %1 where qavo_id in (2, 3)")
             .arg(waist.shift)
             .arg(waist.modulus));
    for (const bool latest : {false, true}) {
        Criteria c;
        c.latestOnly = latest;
        const auto r = computeStatistics(db, c, &err);
        ASSERT_TRUE(r) << err.toStdString();
        // Assessment 3 is the first of P2: left out when only the latest counts.
        EXPECT_EQ(count(*r, "waist", "待复查"), latest ? 1 : 2);
        qint64 sum = 0;
        const Table* t = r->table(QStringLiteral("waist"));
        ASSERT_TRUE(t);
        // The first column of the waist table must sum to the total, so the unlisted category is
        // counted once and no row drops out.
        for (const QList<qint64>& row : t->counts)
            sum += row.at(0);
        EXPECT_EQ(sum, r->total);
    }
}

OVANTIS_ON_EVERY_ENGINE(StoredResults);
