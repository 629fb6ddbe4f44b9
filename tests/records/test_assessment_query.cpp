// The assessment query on both engines: the criteria table, whole-day date ranges, paging and
// sorting in the database, deleting one assessment in one transaction, and the one stored and
// shown form of dates.

#include "AssessmentQuery.h"
#include "Dialect.h"
#include "EngineFixture.h"
#include "Persons.h"
#include "QuestionnaireData.h"
#include "SchemaUpgrade.h"
#include "TDM.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace ovantis;
using namespace ovantis::records;
using ovantis::test::EngineFixture;

namespace {

// An operator who is not the administrator: saving and finishing an open assessment is open to
// every operator.
const Operator kNurse{QStringLiteral("nurse1"), QStringLiteral("护士")};

QueryCriteria crit(const QString& bianh, const QString& xingm = {}, const QString& xingb = {},
                   const QString& ageFrom = {}, const QString& ageTo = {})
{
    QueryCriteria c;
    c.bianh = bianh;
    c.xingm = xingm;
    c.xingb = xingb;
    c.ageFrom = ageFrom;
    c.ageTo = ageTo;
    return c;
}

class AssessmentQueryTest : public EngineFixture
{
protected:
    // Each engine's instance starts from the data module named "query"; the tests below add their
    // persons and assessments themselves.
    AssessmentQueryTest() : EngineFixture(Setup().withDataModule(QStringLiteral("query"))) {}

    // Binds each map key as a named placeholder by prefixing ':' to it. A failed prepare or exec
    // fails the test and reports the statement with the driver's error, but it returns only from
    // this helper.
    void exec(const QString& sql, const QVariantMap& params = {})
    {
        QSqlQuery q(db());
        bool ok = false;
        if (params.isEmpty()) { // statements PostgreSQL cannot prepare (DDL) run directly
            ok = q.exec(sql);
        } else {
            ok = q.prepare(sql);
            for (auto it = params.cbegin(); it != params.cend(); ++it)
                q.bindValue(":" + it.key(), it.value());
            ok = ok && q.exec();
        }
        ASSERT_TRUE(ok) << sql.toStdString() << " " << q.lastError().text().toStdString();
    }

    // Read unprepared: PostgreSQL cannot prepare every statement read here (show).
    QVariant scalar(const QString& sql)
    {
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        // An empty result gives an invalid QVariant, so a later toInt() reads 0.
        return q.next() ? q.value(0) : QVariant();
    }

    // One assessment record with its five section rows, entered at `when`.
    void assessment(int qavoid, const QString& bh, const QDateTime& when,
                    const QString& state = u"评估"_qs)
    {
        // The entry time goes through dialect::storedDateTime, so these rows hold the same stored
        // form that the program writes. The record number fills both bianh and id.
        const QVariantMap p{
            {"id", qavoid}, {"bh", bh}, {"zt", state}, {"rq", dialect::storedDateTime(when)}};
        exec("insert into qavo_id (qavo_id, bianh, id, zhuangt, lurrq) "
             "values (:id, :bh, :bh, :zt, :rq)",
             p);
        // Each of the five section tables gets one row with the same qavo_id and bianh. The
        // deletion tests count these rows table by table.
        for (const char* table : {"qavo_mqzk", "qavo_ssyy", "qavo_ydfs", "qavo_shfs", "qavo_tgjc"})
            exec(QStringLiteral("insert into %1 (qavo_id, bianh, lurrq) values (:id, :bh, :rq)")
                     .arg(table),
                 {{"id", qavoid}, {"bh", bh}, {"rq", dialect::storedDateTime(when)}});
    }

    // The assessment numbers found, in the model's order; every row read, count included.
    QList<int> found(const QueryCriteria& c)
    {
        // buildQuery yields no statement when it rejects the criteria (non-numeric ages, as tested
        // below). found then fails the test and returns an empty list.
        const auto statement = buildQuery(c, db());
        EXPECT_TRUE(statement.has_value());
        if (!statement)
            return {};
        AssessmentResultModel model;
        QString err;
        EXPECT_TRUE(model.setQuery(db(), *statement, &err)) << err.toStdString();
        // count() reads every remaining page, as the paging test shows, so the ids collected below
        // cover all matching rows and not just the first page.
        EXPECT_EQ(model.count(&err), model.rowCount()) << err.toStdString();
        QList<int> ids;
        for (int r = 0; r < model.rowCount(); ++r)
            ids << model.record(r).value("qavo_id").toInt();
        return ids;
    }

    // Persons and assessments of the criteria table.
    void register3()
    {
        // Ages 40, 30 and 65 and the two sexes are chosen so that each age and sex case below
        // picks out a distinct subset.
        addPerson("A01", u"张三"_qs, u"男"_qs, 40);
        addPerson("B02", u"李四"_qs, u"女"_qs, 30);
        addPerson("C03", u"张三丰"_qs, u"男"_qs, 65);
        // Assessment 1 sits at the very first moment of 1 December and assessment 3 at
        // 23:59:59.900 on 3 December. This tests that a date range covers whole days. Assessment 1
        // is finished while the others are open, so state is no criterion.
        assessment(1, "A01", QDateTime(QDate(2026, 12, 1), QTime(0, 0, 0)), u"结束"_qs);
        assessment(2, "B02", QDateTime(QDate(2026, 12, 2), QTime(12, 0)));
        assessment(3, "A01", QDateTime(QDate(2026, 12, 3), QTime(23, 59, 59, 900)));
        assessment(4, "C03", QDateTime(QDate(2026, 12, 4), QTime(8, 30)));
    }
};

// The model returns rows newest first, so the ids are sorted to compare them as a set.
QList<int> sorted(QList<int> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

TEST_P(AssessmentQueryTest, CriteriaTable)
{
    register3();
    struct Case
    {
        const char* what;
        QueryCriteria criteria;
        QList<int> ids;
    };
    // Only this helper sets useDates, so the text-only cases built with crit() never filter by
    // entry date.
    auto dates = [](QDate from, QDate to) {
        QueryCriteria c;
        c.useDates = true;
        c.dateFrom = from;
        c.dateTo = to;
        return c;
    };
    const QDate d1(2026, 12, 1), d2(2026, 12, 2), d3(2026, 12, 3), d4(2026, 12, 4);
    // Worked cases: males aged 60 to 100 leave only C03 (65), giving {4}. Ages 30 to 40 take A01
    // (40) and B02 (30), giving {1, 2, 3}. " A01 " is matched after trimming. A single age bound
    // is ignored.
    const Case cases[] = {
        {"no criteria: every assessment", {}, {1, 2, 3, 4}},
        {"number, exact", crit(" A01 "), {1, 3}},
        {"number, any letter case", crit("a01"), {1, 3}},
        {"number is no pattern", crit("A0"), {}},
        {"name, exact", crit({}, u"张三"_qs), {1, 3}},
        {"name is no pattern", crit({}, u"张"_qs), {}},
        {"number and name", crit("A01", u"李四"_qs), {}},
        {"number and name agree", crit("B02", u"李四"_qs), {2}},
        {"sex", crit({}, {}, u"男"_qs), {1, 3, 4}},
        {"sex with age", crit({}, {}, u"男"_qs, "60", "100"), {4}},
        {"age bounds inclusive", crit({}, {}, {}, "30", "40"), {1, 2, 3}},
        {"one age bound is no criterion", crit({}, {}, {}, "12"), {1, 2, 3, 4}},
        {"the other bound alone", crit({}, {}, {}, {}, "12"), {1, 2, 3, 4}},
        {"first day from its first moment", dates(d1, d1), {1}},
        {"last day to its last moment", dates(d3, d3), {3}},
        {"range inclusive at both ends", dates(d1, d3), {1, 2, 3}},
        {"equal dates select that day", dates(d2, d2), {2}},
        {"reversed range finds nothing", dates(d4, d1), {}},
        {"dates with sex",
         [&] {
             // Every date from the 1st to the 4th, but only the one female person B02, so only
             // assessment 2 remains.
             QueryCriteria c = dates(d1, d4);
             c.xingb = u"女"_qs;
             return c;
         }(),
         {2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sorted(found(c.criteria)), c.ids) << c.what;

    // With many persons of one sex the statement takes another shape; the rows stay the same.
    if (database().isPostgres())
        exec("insert into qavo_jbxx (bianh, xingm, xingb, nianl) "
             "select 'X' || i, '某', '女', 30 from generate_series(1, 1200) as s(i)");
    else
        exec("insert into qavo_jbxx (bianh, xingm, xingb, nianl) "
             "with recursive s(i) as (select 1 union all select i + 1 from s where i < 1200) "
             "select 'X' || i, '某', '女', 30 from s");
    // The second run adds 1200 female persons without any assessment. Every case must give the
    // same ids as before.
    for (const Case& c : cases)
        EXPECT_EQ(sorted(found(c.criteria)), c.ids) << c.what << " (many persons)";
}

// An assessment is joined with its person by record number in any letter case, in the rows and
// in the count alike; the count leaves the connection's planner settings as they were.
TEST_P(AssessmentQueryTest, CountsAssessmentsWhoseNumberDiffersInLetterCase)
{
    register3();
    // Assessment 5 is stored under "c03" but must join person C03. Assessment 6 has no person and
    // must be left out of both the rows and the count.
    assessment(5, "c03", QDateTime(QDate(2026, 12, 5), QTime(9, 0)));
    assessment(6, "Z99", QDateTime(QDate(2026, 12, 6), QTime(9, 0))); // no such person
    EXPECT_EQ(sorted(found({})), QList<int>({1, 2, 3, 4, 5}));
    // Males aged 60 to 100 now take C03's two assessments, 4 and the lower-case 5.
    EXPECT_EQ(sorted(found(crit({}, {}, u"男"_qs, "60", "100"))), QList<int>({4, 5}));
    EXPECT_EQ(sorted(found(crit("C03"))), QList<int>({4, 5}));
    if (database().isPostgres()) {
        // The count must not leave hash joins switched off on this connection.
        EXPECT_EQ(scalar("show enable_hashjoin").toString(), "on");
    }
}

TEST_P(AssessmentQueryTest, NonNumericAgesRunNoQuery)
{
    // "a", "5x" and even "1.5" are rejected: an age bound must be a whole number.
    for (auto [from, to] : {std::pair{"a", "50"}, {"10", "5x"}, {"1.5", "20"}})
        EXPECT_FALSE(buildQuery(crit({}, {}, {}, from, to)).has_value()) << from << to;
    const auto s = buildQuery(crit("A01", {}, u"男"_qs, "1", "9"));
    ASSERT_TRUE(s.has_value());
    // With both age bounds given, they become one between clause. Every value is a named
    // placeholder, never text in the statement.
    EXPECT_EQ(s->select, "select * from v_qavo_jbxx where bianh=:bh\n and xingb=:xb\n"
                         " and nianl between :nianl_q and :nianl_z");
}

TEST_P(AssessmentQueryTest, DatesHaveOneStoredFormAndSameDayRangesFindThem)
{
    // Written through the program's own paths: a person, and an assessment saved now.
    addPerson("D01", u"王五"_qs, u"男"_qs, 50);
    // The person and this assessment are written by QuestionnaireData::save, not by the test's own
    // inserts, so the stored date form is the program's.
    QuestionnaireData data(dm());
    data.createNew("D01");
    data.setValue("qavo_tgjc", "sheng", 1.7);
    const records::AssessmentResult saved = data.save(kNurse, "D01");
    ASSERT_TRUE(saved) << records::resultMessage(saved).toStdString();
    // On SQLite the date is text, and it must be exactly "yyyy-MM-dd HH:mm:ss.zzz" with a space
    // separator and three fraction digits.
    for (const char* table : {"qavo_jbxx", "qavo_id", "qavo_tgjc"}) {
        const QVariant stored =
            scalar(QStringLiteral("select lurrq from %1 where bianh='D01'").arg(table));
        EXPECT_TRUE(dialect::readDateTime(stored).isValid()) << table;
        if (!database().isPostgres()) {
            EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}$)")
                            .match(stored.toString())
                            .hasMatch())
                << table << " " << stored.toString().toStdString();
        }
    }
    // Today is taken from the server's clock, the same source the save used, so a range of today
    // alone finds the assessment and yesterday finds none.
    const QDate today = dm().GetServerTime().date();
    QueryCriteria c;
    c.useDates = true;
    c.dateFrom = c.dateTo = today;
    EXPECT_EQ(found(c).size(), 1);
    c.dateFrom = c.dateTo = today.addDays(-1);
    EXPECT_TRUE(found(c).isEmpty());

    // One display form, whatever the engine returned or an older database holds.
    const QString shown = "2026-12-15 10:20:30";
    // Display drops the milliseconds and reads both the 'T' and the space-separated stored forms.
    // Text that is no date is shown as it stands.
    EXPECT_EQ(dialect::displayDateTime(QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30, 123))),
              shown);
    EXPECT_EQ(dialect::displayDateTime("2026-12-15T10:20:30.123"), shown);
    EXPECT_EQ(dialect::displayDateTime("2026-12-15 10:20:30.123"), shown);
    EXPECT_EQ(dialect::displayDateTime("2026-12-15 10:20:30"), shown);
    EXPECT_EQ(dialect::displayDateTime("不是日期"), u"不是日期"_qs);
}

TEST_P(AssessmentQueryTest, ReadsPageByPageSortedInTheDatabase)
{
    // 2 * kPageSize + 37 gives two full pages and a partial third, and it is odd for any page
    // size.
    const int n = 2 * AssessmentResultModel::kPageSize + 37;
    // Each person is written in a transaction of its own (with its audit row).
    for (int i = 1; i <= n; ++i) {
        // Numbers are zero-padded (P0001 …). Names run backwards (person i gets 姓名 n-i), so
        // sorting by name reverses the entry order. Odd i are male.
        const QString bh = QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'));
        addPerson(bh, QStringLiteral("姓名%1").arg(n - i, 4, 10, QLatin1Char('0')),
                  i % 2 ? u"男"_qs : u"女"_qs, 20 + i % 50);
        // Entries are one minute apart, so assessment n is the newest.
        assessment(i, bh, QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(i * 60));
    }
    AssessmentResultModel model;
    QString err;
    ASSERT_TRUE(model.setQuery(db(), *buildQuery({}), &err)) << err.toStdString();
    // The first screen before the count: one page, more to fetch, newest first.
    EXPECT_EQ(model.rowCount(), AssessmentResultModel::kPageSize);
    EXPECT_TRUE(model.canFetchMore());
    EXPECT_EQ(model.record(0).value("qavo_id").toInt(), n);
    // fetchMore loads exactly one further page.
    model.fetchMore();
    EXPECT_EQ(model.rowCount(), 2 * AssessmentResultModel::kPageSize);
    // count() returns n and loads the rest, so all n rows are then held and nothing remains to
    // fetch.
    EXPECT_EQ(model.count(&err), n);
    EXPECT_EQ(model.rowCount(), n);
    EXPECT_FALSE(model.canFetchMore());
    QList<int> all;
    for (int r = 0; r < n; ++r)
        all << model.record(r).value("qavo_id").toInt();
    QList<int> expected;
    for (int i = n; i >= 1; --i)
        expected << i;
    EXPECT_EQ(all, expected) << "every row once, newest first";
    // The model must not keep more than 12 pages for this table.
    EXPECT_LE(model.pagesHeld(), 12);

    // Sorted by a column of the person, ties by assessment number.
    ASSERT_TRUE(model.setSort("xingm", Qt::AscendingOrder, &err)) << err.toStdString();
    // Ascending by name puts 姓名0000, which is person n, first.
    EXPECT_EQ(model.record(0).value("qavo_id").toInt(), n);
    ASSERT_TRUE(model.setSort("xingb", Qt::DescendingOrder, &err));
    EXPECT_EQ(model.record(0).value("xingb").toString(), u"男"_qs);
    // Descending by sex puts 男 first. Among males, ties go to the highest number: n when n is odd,
    // else n-1.
    EXPECT_EQ(model.record(0).value("qavo_id").toInt(), n % 2 ? n : n - 1);
    // count() loads every page, so the last record can be read below.
    model.count();
    EXPECT_EQ(model.record(n - 1).value("xingb").toString(), u"女"_qs);
    QList<int> bySex;
    for (int r = 0; r < n; ++r) {
        bySex << model.record(r).value("qavo_id").toInt();
        if (r > 0) {
            // The loop checks that sex never increases from one row to the next across page
            // boundaries.
            EXPECT_GE(model.record(r - 1).value("xingb").toString(),
                      model.record(r).value("xingb").toString());
        }
    }
    std::sort(bySex.begin(), bySex.end());
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(bySex, expected) << "every row once across the pages";
    // A sort column carrying extra SQL is refused, and the row count after it shows nothing ran.
    EXPECT_FALSE(model.setSort("xingm; drop table qavo_id", Qt::AscendingOrder));
    EXPECT_EQ(scalar("select count(*) from qavo_id").toInt(), n);
}

TEST_P(AssessmentQueryTest, DeletingTheOnlyAssessmentKeepsThePerson)
{
    register3();
    QString err;
    // Deletion takes the record number as well as the assessment number. Both must match one
    // assessment.
    ASSERT_TRUE(deleteAssessment(db(), "B02", 2, &err)) << err.toStdString();
    for (const char* table :
         {"qavo_id", "qavo_mqzk", "qavo_ssyy", "qavo_ydfs", "qavo_shfs", "qavo_tgjc"})
        EXPECT_EQ(
            scalar(QStringLiteral("select count(*) from %1 where bianh='B02'").arg(table)).toInt(),
            0)
            << table;
    // The person row stays even after its only assessment is gone.
    EXPECT_EQ(scalar("select count(*) from qavo_jbxx where bianh='B02'").toInt(), 1);
    EXPECT_EQ(sorted(found({})), QList<int>({1, 3, 4}));
}

// A row that is out of date (its number changed, or deleted, elsewhere) deletes nothing, says
// so, and leaves no audit entry.
TEST_P(AssessmentQueryTest, DeletingAnAssessmentThatIsGoneChangesNothing)
{
    register3();
    // The total includes sys_czrz, so an audit row written by a failed deletion would change it.
    const auto total = [&] {
        int n = 0;
        for (const char* table : {"qavo_id", "qavo_mqzk", "qavo_ssyy", "qavo_ydfs", "qavo_shfs",
                                  "qavo_tgjc", "sys_czrz"})
            n += scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
        return n;
    };
    const int before = total();
    const struct
    {
        const char* bh;
        int qavoid;
    } gone[] = {{"OLD02", 2}, {"B02", 99}, {"A01", 2}};
    for (const auto& g : gone) {
        SCOPED_TRACE(g.bh);
        QString err;
        bool missing = false;
        EXPECT_FALSE(deleteAssessment(db(), g.bh, g.qavoid, &err, &missing));
        EXPECT_TRUE(missing);
        EXPECT_EQ(err, u"该评估已不存在"_qs);
        EXPECT_EQ(total(), before);
    }
    QString err;
    bool missing = true;
    // The record number matches in any letter case, so "b02" deletes B02's assessment and clears
    // missing.
    ASSERT_TRUE(deleteAssessment(db(), "b02", 2, &err, &missing)) << err.toStdString();
    EXPECT_FALSE(missing);
}

TEST_P(AssessmentQueryTest, AFailedDeletionDeletesNothing)
{
    register3();
    // The examination table refuses deletions: the four sections before it are kept too.
    if (database().isPostgres()) {
        // A trigger makes deleting from the examination table fail partway through the deletion.
        exec("create function refuse_delete() returns trigger language plpgsql as "
             "$$ begin raise exception 'refused'; end $$");
        exec("create trigger t_refuse before delete on qavo_tgjc for each row "
             "execute function refuse_delete()");
    } else {
        exec("create trigger t_refuse before delete on qavo_tgjc "
             "begin select raise(abort, 'refused'); end");
    }
    QString err;
    // The engine's error text reaches err, and the rows of all six tables for assessment 3
    // survive, so the deletion was rolled back as a whole.
    EXPECT_FALSE(deleteAssessment(db(), "A01", 3, &err));
    EXPECT_TRUE(err.contains("refused")) << err.toStdString();
    for (const char* table :
         {"qavo_id", "qavo_mqzk", "qavo_ssyy", "qavo_ydfs", "qavo_shfs", "qavo_tgjc"})
        EXPECT_EQ(
            scalar(QStringLiteral("select count(*) from %1 where qavo_id=3").arg(table)).toInt(), 1)
            << table;
}

TEST_P(AssessmentQueryTest, UpgradingAnOlderDatabaseConvertsItsDatesAndAddsTheIndexes)
{
    addPerson("E01", u"赵六"_qs, u"男"_qs, 33);
    assessment(1, "E01", QDateTime(QDate(2026, 12, 15), QTime(10, 20, 30, 123)));
    // On SQLite the date is rewritten in the 'T' form that the upgrade must convert.
    if (!database().isPostgres()) // the form Qt's SQLite driver wrote for a bound QDateTime
        exec("update qavo_id set lurrq = '2026-12-15T10:20:30.123'");
    // Dropping an index and setting version 3 makes the database look like an older one.
    exec("drop index ix_qavo_jbxx_xingm");
    exec("update sys_schema_version set version = 3");
    QString err;
    QSqlDatabase conn = db();
    ASSERT_EQ(upgradeDatabase(conn, database().settings(), &err), UpgradeResult::Upgraded)
        << err.toStdString();
    EXPECT_EQ(schemaVersion(conn, &err), programSchemaVersion());
    if (!database().isPostgres()) {
        // After the upgrade the SQLite date is in the one stored form, with a space separator and
        // milliseconds.
        EXPECT_EQ(scalar("select lurrq from qavo_id").toString(), "2026-12-15 10:20:30.123");
        EXPECT_EQ(
            scalar("select count(*) from sqlite_master where name = 'ix_qavo_jbxx_xingm'").toInt(),
            1);
    } else {
        EXPECT_EQ(scalar("select count(*) from pg_indexes where indexname = 'ix_qavo_jbxx_xingm'")
                      .toInt(),
                  1);
    }
    QueryCriteria c;
    c.useDates = true;
    c.dateFrom = c.dateTo = QDate(2026, 12, 15);
    // The converted date is found by a single-day range.
    EXPECT_EQ(found(c), QList<int>({1}));
}

} // namespace

// Runs each TEST_P on every engine the fixture provides.
OVANTIS_ON_EVERY_ENGINE(AssessmentQueryTest);
