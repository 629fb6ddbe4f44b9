// The comparison across visits on SQLite and PostgreSQL: three visits with known values give
// the table of each visit, the marks against the visit before (missing values give none) and
// the series of the line charts; a person with one visit is told that the comparison follows;
// an older assessment is compared only with those before it. Each visit is computed at the age
// saved with it: correcting the person's age moves the open visit only, and an older database
// gets each visit's age from the dates.

#include "EngineFixture.h"
#include "ReportData.h"
#include "SectionComposer.h"
#include "SectionFixture.h"

#include "Connection.h"
#include "Dialect.h"
#include "Persons.h"
#include "QuestionnaireData.h"
#include "SchemaUpgrade.h"
#include "Sql.h"
#include "TDM.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ovantis;
using namespace ovantis::report;
using namespace ovantis::composition;
using namespace ovantis::test;

namespace {

// An operator who is not the administrator: saving and finishing an open assessment is open to
// every operator.
const Operator kNurse{QStringLiteral("nurse1"), QStringLiteral("护士")};

const QString kReports = QStringLiteral(OVANTIS_SOURCE_DIR "/reports");

QString column(const ReportTable& t, const QString& field)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r) {
        const QVariant v = t.value(r, field);
        out << (v.isNull() ? QStringLiteral("-") : v.toString());
    }
    return out.join(QLatin1Char('|'));
}

const ReportTable* find(const QList<ReportTable>& tables, const QString& name)
{
    for (const ReportTable& t : tables)
        if (t.name == name)
            return &t;
    return nullptr;
}

// The row of a quantity in the comparison table.
int rowOf(const ReportTable& t, const QString& label)
{
    for (int r = 0; r < t.rowCount(); ++r)
        if (t.value(r, QStringLiteral("xiangm")).toString() == label)
            return r;
    return -1;
}

class FollowUp : public EngineFixture
{
protected:
    FollowUp() : EngineFixture(Setup().withConnection(QStringLiteral("ws1"))) {}

    void SetUp() override
    {
        EngineFixture::SetUp();
        if (HasFatalFailure())
            return;
        nameCentre(db());
    }

    // A visit of F001 (a man of 45) on a date, with examination values, smoking and exercise.
    void addVisit(qint64 qavoid, const QString& date, const QVariantMap& tgjc,
                  const QString& smoking, const QString& exercise)
    {
        Assessment a = fullAssessment(QStringLiteral("F001"), QStringLiteral("赵六"), qavoid);
        if (qavoid != 1)
            a.person.clear();
        a.tgjc = tgjc;
        a.shfs = QVariantMap{{"shifxy", smoking}, {"shifyj", "否"}};
        a.ydfs->insert(QStringLiteral("yundjg"), exercise);
        addAssessment(a);
        QSqlQuery q(db());
        ASSERT_TRUE(q.prepare(QStringLiteral("update qavo_id set lurrq=:d where qavo_id=:q")));
        q.bindValue(QStringLiteral(":d"), dialect::storedDateTime(QDateTime(
                                              QDate::fromString(date, Qt::ISODate), QTime(9, 30))));
        q.bindValue(QStringLiteral(":q"), qavoid);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    void addThreeVisits()
    {
        addVisit(1, QStringLiteral("2024-01-10"),
                 {{"sheng", 1.72},
                  {"tiz", 81.4},
                  {"tizzs", 27.5},
                  {"yaow", 95},
                  {"shousy", 150},
                  {"shuzy", 95},
                  {"zongdgc", 6.5},
                  {"ganysz", 2.3},
                  {"gaomdzdb", 0.9},
                  {"dimdzdb", 4.0},
                  {"kongfxt", 6.5}},
                 QStringLiteral("是"), QStringLiteral("不合适"));
        // LDL not measured
        addVisit(2, QStringLiteral("2024-07-10"),
                 {{"sheng", 1.72},
                  {"tiz", 76.9},
                  {"tizzs", 26.0},
                  {"yaow", 92},
                  {"shousy", 138},
                  {"shuzy", 88},
                  {"zongdgc", 6.5},
                  {"ganysz", 1.5},
                  {"gaomdzdb", 1.1},
                  {"kongfxt", 7.0}},
                 QStringLiteral("偶吸"), QStringLiteral("一般"));
        // fasting glucose not measured
        addVisit(3, QStringLiteral("2025-01-10"),
                 {{"sheng", 1.72},
                  {"tiz", 78.4},
                  {"tizzs", 26.5},
                  {"yaow", 92},
                  {"shousy", 132},
                  {"shuzy", 84},
                  {"zongdgc", 5.8},
                  {"ganysz", 1.6},
                  {"gaomdzdb", 1.2},
                  {"dimdzdb", 3.2}},
                 QStringLiteral("否"), QStringLiteral("合适"));
    }

    QList<ReportTable> datasets(qint64 qavoid, const QString& bh = QStringLiteral("F001"),
                                const QString& connection = QStringLiteral("ws1"))
    {
        ReportData data(connection);
        QString err;
        EXPECT_TRUE(data.LoadAssessment(bh, qavoid, &err)) << err.toStdString();
        EXPECT_TRUE(data.reopenSection(QStringLiteral("随访对比"), &err));
        QMap<QString, QString> failures;
        const QList<ReportTable> out =
            data.reportDatasets(ReportData::sectionDatasets(QStringLiteral("随访对比")), &failures);
        EXPECT_TRUE(failures.isEmpty()) << failures.first().toStdString();
        return out;
    }
};

TEST_P(FollowUp, ThreeVisitsGiveTheTableMarksAndCurves)
{
    addThreeVisits();
    const QList<ReportTable> tables = datasets(3);

    const ReportTable* visits = find(tables, QStringLiteral("frxDB_sfjl"));
    ASSERT_TRUE(visits);
    EXPECT_EQ(column(*visits, "cis"), "1|2|3");
    EXPECT_EQ(column(*visits, "rq"), "2024-01-10|2024-07-10|2025-01-10");
    EXPECT_EQ(column(*visits, "xueya"), "150/95|138/88|132/84");
    EXPECT_EQ(column(*visits, "dimdzdb"), "4|-|3.2");
    EXPECT_EQ(column(*visits, "kongfxt"), "6.5|7|-");
    EXPECT_EQ(column(*visits, "xiyan"), "是|偶吸|否");
    // Better is closer to the normal range: both pressures inside it are unchanged, a missing
    // value at either visit gives no mark.
    const std::pair<const char*, const char*> trends[] = {
        {"xueya_qs", "|√好转|＝持平"},  {"tizzs_qs", "|√好转|×变差"},
        {"yaow_qs", "|√好转|＝持平"},   {"zongdgc_qs", "|＝持平|√好转"},
        {"ganysz_qs", "|√好转|＝持平"}, {"gaomdzdb_qs", "|√好转|＝持平"},
        {"dimdzdb_qs", "||"},           {"kongfxt_qs", "|×变差|"},
        {"xiyan_qs", "|√好转|√好转"},   {"yundong_qs", "|√好转|√好转"},
        {"gxb_qs", "|√好转|√好转"},
    };
    for (const auto& [field, expected] : trends)
        EXPECT_EQ(column(*visits, field).toStdString(), expected) << field;
    // The indices are the report's own: the last visit's equals the coronary page's bar.
    ReportData data(QStringLiteral("ws1"));
    QString err;
    ASSERT_TRUE(data.LoadAssessment(QStringLiteral("F001"), 3, &err));
    EXPECT_DOUBLE_EQ(visits->value(2, "gxb").toDouble(),
                     data.rpdm2().ADODS_gxb.value(1, "gxbbwxx").toDouble());
    EXPECT_DOUBLE_EQ(visits->value(2, "shousy_max").toDouble(), 139);
    EXPECT_DOUBLE_EQ(visits->value(0, "zongdgc_max").toDouble(), 5.19);

    const ReportTable* table = find(tables, QStringLiteral("frxDB_sfdb"));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rowCount(), 14);
    const int bp = rowOf(*table, QStringLiteral("血压(mmHg)"));
    ASSERT_GE(bp, 0);
    EXPECT_EQ(table->value(bp, "fanw").toString(), "90～139/60～90");
    EXPECT_EQ(table->value(bp, "v1").toString(), "150/95");
    EXPECT_EQ(table->value(bp, "v3").toString(), "132/84");
    EXPECT_EQ(table->value(bp, "q2").toString(), "√好转");
    EXPECT_EQ(table->value(bp, "v4").toString(), "");
    const int ldl = rowOf(*table, QStringLiteral("低密度脂蛋白"));
    EXPECT_EQ(table->value(ldl, "v2").toString(), "未测");
    EXPECT_EQ(table->value(ldl, "q3").toString(), "");
    const int smoking = rowOf(*table, QStringLiteral("吸烟"));
    EXPECT_EQ(table->value(smoking, "v3").toString(), "否");
    const ReportTable* head = find(tables, QStringLiteral("frxDB_sfdb_rq"));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->first("rq3").toString(), "第3次\n2025-01-10");
    EXPECT_EQ(head->first("cishu").toInt(), 3);

    // The section: two pages; the curves have a point per visit, a gap where a value is
    // missing, and the normal range as their band.
    const auto composed = composeSection(QStringLiteral("ws1"), kReports, QStringLiteral("F001"), 3,
                                         QStringLiteral("随访对比"));
    ASSERT_TRUE(composed.report) << composed.error.toStdString();
    EXPECT_EQ(composed.report->pageCount(), 2);
    EXPECT_TRUE(composed.warnings.isEmpty()) << composed.warnings.join(u'\n').toStdString();
    std::vector<const ChartData*> charts;
    for (const PageModel& page : composed.report->pages())
        for (const DisplayItem& item : page.items)
            if (item.kind == DisplayItem::Kind::Chart && item.chart &&
                item.chart->kind == ChartData::Kind::Lines)
                charts.push_back(item.chart.get());
    ASSERT_EQ(charts.size(), 4u);
    const QString shots = qEnvironmentVariable("OVANTIS_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QString ignored;
        composed.report->writePdf(QDir(shots).filePath("sfdb.pdf"), &ignored);
        for (const char* section : {"冠心病", "脑卒中", "糖尿病"})
            if (const auto page =
                    composeSection(QStringLiteral("ws1"), kReports, QStringLiteral("F001"), 3,
                                   QString::fromUtf8(section));
                page.report)
                page.report->writePdf(
                    QDir(shots).filePath(QString::fromUtf8(section) + QStringLiteral(".pdf")),
                    &ignored);
    }
    const ChartData& pressure = *charts[0];
    ASSERT_EQ(pressure.series.size(), 2u);
    EXPECT_EQ(pressure.categories,
              (std::vector<QString>{"2024-01-10", "2024-07-10", "2025-01-10"}));
    EXPECT_EQ(pressure.series[0].values, (std::vector<std::optional<double>>{150.0, 138.0, 132.0}));
    EXPECT_EQ(pressure.series[1].bandMin, 60.0);
    EXPECT_EQ(pressure.series[1].bandMax, 90.0);
    EXPECT_LE(pressure.axisMin, 60.0);
    EXPECT_GE(pressure.axisMax, 150.0);
    const ChartData& glucose = *charts[3];
    ASSERT_EQ(glucose.series.size(), 1u);
    EXPECT_EQ(glucose.series[0].values, (std::vector<std::optional<double>>{6.5, 7.0, {}}));
    EXPECT_EQ(glucose.series[0].bandMax, 6.0);
}

TEST_P(FollowUp, OneVisitSaysTheComparisonFollowsAndAnOlderReportSeesOnlyEarlierVisits)
{
    addThreeVisits();
    // Reprinting the first assessment: it was the only one then.
    const QList<ReportTable> first = datasets(1);
    const ReportTable* head = find(first, QStringLiteral("frxDB_sfdb_rq"));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->first("cishu").toInt(), 1);
    EXPECT_TRUE(head->first("shuom").toString().contains(QStringLiteral("下次评估后")));
    const ReportTable* table = find(first, QStringLiteral("frxDB_sfdb"));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->value(0, "v1").toString(), "150/95");
    EXPECT_EQ(table->value(0, "q1").toString(), "");
    EXPECT_EQ(table->value(0, "v2").toString(), "");
    EXPECT_EQ(find(first, QStringLiteral("frxDB_sfjl"))->rowCount(), 1);
    EXPECT_EQ(find(datasets(2), QStringLiteral("frxDB_sfjl"))->rowCount(), 2);

    // A visit without any examination row: its values and indices are missing, not zero.
    Assessment bare = fullAssessment(QStringLiteral("G001"), QStringLiteral("钱七"), 9);
    bare.tgjc.reset();
    addAssessment(bare);
    ReportData data(QStringLiteral("ws1"));
    QString err;
    ASSERT_TRUE(data.LoadAssessment(QStringLiteral("G001"), 9, &err)) << err.toStdString();
    QMap<QString, QString> failures;
    const QList<ReportTable> tables = data.reportDatasets({"frxDB_sfjl", "frxDB_sfdb"}, &failures);
    ASSERT_TRUE(failures.isEmpty());
    EXPECT_TRUE(find(tables, QStringLiteral("frxDB_sfjl"))->value(0, "gxb").isNull());
    const ReportTable* bareTable = find(tables, QStringLiteral("frxDB_sfdb"));
    EXPECT_EQ(bareTable->value(rowOf(*bareTable, QStringLiteral("冠心病指数")), "v1").toString(),
              "未测");

    const auto composed = composeSection(QStringLiteral("ws1"), kReports, QStringLiteral("F001"), 1,
                                         QStringLiteral("随访对比"));
    ASSERT_TRUE(composed.report) << composed.error.toStdString();
    EXPECT_EQ(composed.report->pageCount(), 2);

    // The section alone from the command line.
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("F001.pdf"));
    QProcess tool;
    tool.start(QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-report"),
               {QStringLiteral("--settings"), database().iniPath(), QStringLiteral("--bianh"),
                QStringLiteral("F001"), QStringLiteral("--section"), QStringLiteral("随访对比"),
                QStringLiteral("--pdf"), pdf});
    ASSERT_TRUE(tool.waitForFinished(120000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(30000);
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))));
}

// The coronary index and the same-age index of every visit in the comparison.
struct Coronary
{
    double index = 0, sameAge = 0;
    bool operator==(const Coronary&) const = default;
    friend void PrintTo(const Coronary& c, std::ostream* os)
    {
        *os << c.index << " (same age " << c.sameAge << ")";
    }
};

std::vector<Coronary> coronaryOfVisits(const QList<ReportTable>& tables)
{
    std::vector<Coronary> out;
    const ReportTable* visits = find(tables, QStringLiteral("frxDB_sfjl"));
    EXPECT_TRUE(visits);
    for (int r = 0; visits && r < visits->rowCount(); ++r)
        out.push_back({visits->value(r, "gxb").toDouble(), visits->value(r, "gxb_tl").toDouble()});
    return out;
}

// The coronary page of one assessment.
double coronaryPage(const QString& connection, const QString& bh, qint64 qavoid)
{
    ReportData data(connection);
    QString err;
    EXPECT_TRUE(data.LoadAssessment(bh, qavoid, &err)) << err.toStdString();
    return data.rpdm2().ADODS_gxb.value(1, "gxbbwxx").toDouble();
}

TEST_P(FollowUp, AFinishedVisitKeepsItsAgeAndTheOpenOneFollowsThePerson)
{
    // The windows' own path: the person registered and corrected through the person rows, each
    // visit saved through the questionnaire's data sets, with the same answers every time.
    TDM dm(nullptr, QStringLiteral("entry"));
    QString err;
    ASSERT_TRUE(dm.open(database().settings(), &err)) << err.toStdString();
    const QSqlDatabase conn = dm.ADOConn();
    QSqlRecord person = conn.record(QStringLiteral("qavo_jbxx"));
    person.setValue("bianh", QStringLiteral("H001"));
    person.setValue("xingm", QStringLiteral("孙八"));
    person.setValue("xingb", QStringLiteral("男"));
    person.setValue("nianl", 48);
    ASSERT_TRUE(records::insertPerson(conn, person, dm.GetServerTime(), &err)) << err.toStdString();
    auto setAge = [&](int age) {
        auto stored = records::findPerson(conn, QStringLiteral("H001"), &err);
        ASSERT_TRUE(stored) << err.toStdString();
        stored->setValue("nianl", age);
        ASSERT_TRUE(records::updatePerson(conn, *stored, &err)) << err.toStdString();
    };
    records::QuestionnaireData entry(dm);
    auto saveNewVisit = [&] {
        entry.createNew(QStringLiteral("H001"));
        const Assessment answers = manOf45();
        for (const auto& [table, values] :
             {std::pair{"qavo_tgjc", *answers.tgjc}, std::pair{"qavo_mqzk", *answers.mqzk},
              std::pair{"qavo_shfs", *answers.shfs}, std::pair{"qavo_ydfs", *answers.ydfs}})
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                entry.setValue(QString::fromLatin1(table), it.key(), it.value());
        const records::AssessmentResult saved = entry.save(kNurse, QStringLiteral("H001"));
        ASSERT_TRUE(saved) << records::resultMessage(saved).toStdString();
    };
    auto storedAge = [&](int qavoid) {
        const auto row = sql::firstRow(conn,
                                       QStringLiteral("select nianl from qavo_id where "
                                                      "qavo_id = :q"),
                                       {{"q", qavoid}});
        return row && !row->isEmpty() ? row->value(0).toInt() : -1;
    };

    saveNewVisit();
    const records::AssessmentResult finished = entry.finish(kNurse);
    ASSERT_TRUE(finished) << records::resultMessage(finished).toStdString();
    const std::vector<Coronary> at48 = coronaryOfVisits(datasets(1, "H001"));
    ASSERT_EQ(at48.size(), 1u);
    EXPECT_DOUBLE_EQ(at48[0].index, coronaryPage("ws1", "H001", 1));

    // Two years on the person is 50: the finished first visit keeps 48, the second is at 50.
    setAge(50);
    saveNewVisit();
    EXPECT_EQ(storedAge(1), 48);
    EXPECT_EQ(storedAge(2), 50);
    const std::vector<Coronary> at50 = coronaryOfVisits(datasets(2, "H001"));
    ASSERT_EQ(at50.size(), 2u);
    EXPECT_EQ(at50[0], at48[0]);
    EXPECT_NE(at50[1].sameAge, at48[0].sameAge) << "48 and 50 are in different age bands";
    EXPECT_DOUBLE_EQ(at50[1].index, coronaryPage("ws1", "H001", 2));

    // The age is corrected while the second visit is open: it follows, the first does not, and
    // the first visit's own report stays as it was printed.
    setAge(56);
    EXPECT_EQ(storedAge(1), 48);
    EXPECT_EQ(storedAge(2), 56);
    const std::vector<Coronary> corrected = coronaryOfVisits(datasets(2, "H001"));
    ASSERT_EQ(corrected.size(), 2u);
    EXPECT_EQ(corrected[0], at48[0]);
    EXPECT_NE(corrected[1].sameAge, at50[1].sameAge);
    EXPECT_DOUBLE_EQ(corrected[1].index, coronaryPage("ws1", "H001", 2));
    EXPECT_DOUBLE_EQ(coronaryPage("ws1", "H001", 1), at48[0].index);

    // The administrator saves the finished visit again (a corrected answer): its age stays 48.
    ASSERT_TRUE(entry.loadAssessment(QStringLiteral("H001"), 1));
    const records::AssessmentResult again = entry.save(
        Operator{kAdministratorCode, QStringLiteral("系统管理员")}, QStringLiteral("H001"));
    ASSERT_TRUE(again) << records::resultMessage(again).toStdString();
    EXPECT_EQ(storedAge(1), 48);
    EXPECT_EQ(coronaryOfVisits(datasets(2, "H001")).at(0), at48[0]);
}

TEST_P(FollowUp, AnOlderDatabaseGetsEachVisitsAgeFromTheDates)
{
    // A database of the first release, whose assessments hold no age.
    TestDatabase old(GetParam());
    QString err;
    ASSERT_TRUE(old.createFirstVersion(&err)) << err.toStdString();
    struct Row
    {
        const char* bh;
        int qavoid;
        const char* entered; // empty: no entry date
        QVariant expectedAge;
    };
    // P1 is 50 now, taken as the age at the latest visit; whole years count back from it. The
    // second visit is stored under the number in other letters. Without an age nothing is
    // derived; without a date the visit is taken to be at the latest's age.
    const Row rows[] = {
        {"P1", 1, "2021-06-01 09:30:00", 47}, // three years to the day, earlier in the day
        {"p1", 2, "2022-06-02 09:30:00", 49}, // a day short of two years
        {"P1", 3, "2024-06-01 08:00:00", 50},
        {"P2", 4, "2024-01-01 10:00:00", QVariant()},
        {"P3", 5, "", 30},
    };
    {
        QSqlDatabase db = prepareConnection(old.settings(), QStringLiteral("setup"),
                                            old.isPostgres() ? old.settings().databaseName
                                                             : old.settings().sqliteFile());
        ASSERT_TRUE(db.open());
        ASSERT_FALSE(db.record(QStringLiteral("qavo_id")).contains(QStringLiteral("nianl")));
        const std::pair<const char*, QVariant> persons[] = {
            {"P1", 50}, {"P2", QVariant()}, {"P3", 30}};
        for (const auto& [bh, age] : persons) {
            QVariantMap p = manOf45().person;
            p.insert(QStringLiteral("bianh"), QString::fromLatin1(bh));
            p.insert(QStringLiteral("nianl"), age);
            insertRow(db, QStringLiteral("qavo_jbxx"), p);
        }
        for (const Row& r : rows) {
            Assessment a = manOf45(QString::fromLatin1(r.bh), r.qavoid);
            a.person.clear();
            a.state = QStringLiteral("结束");
            test::addAssessment(db, a);
            QSqlQuery q(db);
            ASSERT_TRUE(q.prepare(QStringLiteral("update qavo_id set lurrq=:d where qavo_id=:q")));
            q.bindValue(QStringLiteral(":d"),
                        *r.entered ? QVariant(QString::fromLatin1(r.entered)) : QVariant());
            q.bindValue(QStringLiteral(":q"), r.qavoid);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));

    QSqlDatabase db = old.open(QStringLiteral("upgraded")); // opening upgrades
    auto ages = [&] {
        QList<QVariant> out;
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec("select nianl from qavo_id order by qavo_id"));
        while (q.next())
            out << (q.value(0).isNull() ? QVariant() : QVariant(q.value(0).toInt()));
        return out;
    };
    QList<QVariant> expected;
    for (const Row& r : rows)
        expected << r.expectedAge;
    EXPECT_EQ(ages(), expected);

    // The comparison of the upgraded database: the first two visits were made before 50.
    const std::vector<Coronary> visits =
        coronaryOfVisits(datasets(3, QStringLiteral("P1"), QStringLiteral("upgraded")));
    ASSERT_EQ(visits.size(), 3u);
    EXPECT_EQ(visits[0], visits[1]);
    EXPECT_NE(visits[1].sameAge, visits[2].sameAge);

    // The step meets a database that has the column already (a version set back): it runs
    // again and changes no age that is there.
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("update qavo_jbxx set nianl = 70 where bianh = 'P1'")));
    QList<UpgradeStep> step;
    for (const UpgradeStep& s : shippedUpgradeSteps(engineName(engineOf(db))))
        if (s.name.startsWith(QStringLiteral("0009_age_at_visit.")))
            step << s;
    ASSERT_EQ(step.size(), 1);
    ASSERT_TRUE(q.exec(QStringLiteral("update sys_schema_version set version = %1")
                           .arg(step.first().version - 1)));
    ASSERT_TRUE(db.transaction());
    ASSERT_TRUE(applyUpgradeSteps(db, step, programSchemaVersion(), &err)) << err.toStdString();
    ASSERT_TRUE(db.commit());
    EXPECT_EQ(ages(), expected);
}

OVANTIS_ON_EVERY_ENGINE(FollowUp);

} // namespace
