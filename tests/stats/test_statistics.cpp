// Centre statistics and export on both engines, on a small population counted by hand:
// the criteria, the grouped and the computed counts, the CSV and XLSX exports with and without
// de-identification, Cancel, and the command line.

#include "EngineFixture.h"
#include "Export.h"
#include "Statistics.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

using namespace ovantis;
using namespace ovantis::stats;
using ovantis::test::EngineFixture;

namespace {

// One assessment as SetUp writes it. s, d, bmi and tc are bound to shousy, shuzy, tizzs and
// zongdgc, and smoker to shifxy. A null QVariant or a nullptr smoker stores SQL NULL, which the
// tests count as 未测 or 未填.
struct Visit
{
    const char* bh;
    int id;
    const char* when;
    QVariant s, d, bmi, tc;
    const char* smoker;
};

class Statistics : public EngineFixture
{
protected:
    Statistics() : EngineFixture(Setup().withConnection(QStringLiteral("test"))) {}

    // Builds the population that the hand counts below rely on: ages 45, 52, 38 and 61 put one
    // person in each age column, and the two men and two women split the sex columns evenly.
    void SetUp() override
    {
        EngineFixture::SetUp();
        // If the base setup failed fatally there is no usable database, so inserting rows would
        // only add follow-on failures.
        if (HasFatalFailure())
            return;
        // Four persons; A001 came twice.
        person("A001", "王一", "男", 45, "单位甲", "110101197901010011");
        person("A002", "李二", "女", 52, "单位甲", "110101197201010022");
        person("A003", "赵三", "女", 38, "单位乙", "110101198601010033");
        person("A004", "钱四", "男", 61, "单位乙", "110101196301010044");
        // A003's visit below has no measurements and no smoking answer. It gives the 未测 and 未填
        // rows a count.
        const QVariant none;
        visit({"A001", 1, "2026-01-10T09:00:00", 150, 95, 26.0, 5.0, "是"});
        visit({"A001", 2, "2026-03-01T08:00:00", 120, 80, 22.0, 5.0, "是"});
        visit({"A002", 3, "2026-02-15T10:00:00", 165, 100, 29.0, 6.5, "否"});
        // 23:30 on 1 March lets the one-day criterion check that a date range covers the end of
        // its last day.
        visit({"A003", 4, "2026-03-01T23:30:00", none, none, none, none, nullptr});
        visit({"A004", 5, "2026-04-01T00:00:00", 185, 115, 17.0, 4.0, nullptr});
    }

    // A failed ASSERT here returns only from this helper. The calling test keeps running, and its
    // own checks then report what is missing.
    void exec(const QString& sql, const QVariantList& values)
    {
        QSqlQuery q(db());
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // Every person gets the same address and phone number, so the de-identification test can look
    // for those two strings in the output.
    void person(const char* bh, const char* name, const char* sex, int age, const char* unit,
                const char* idNo)
    {
        exec(QStringLiteral("insert into qavo_jbxx (bianh, xingm, xingb, nianl, gongzdw, shenfzh, "
                            "tongxdz, lianxfs) values (?, ?, ?, ?, ?, ?, ?, ?)"),
             {QString::fromUtf8(bh), QString::fromUtf8(name), QString::fromUtf8(sex), age,
              QString::fromUtf8(unit), QString::fromUtf8(idNo), QStringLiteral("幸福路8号"),
              QStringLiteral("13800138000")});
    }
    // Writes one visit across the tables: qavo_id with status 结束 and the timestamp, then the
    // measurements, then smoking with drinking always 否. The last three tables get rows holding
    // only the keys.
    void visit(const Visit& v)
    {
        const QString bh = QString::fromUtf8(v.bh);
        // An ISO string without an offset parses as local time.
        const QDateTime when = QDateTime::fromString(QString::fromLatin1(v.when), Qt::ISODate);
        exec(QStringLiteral("insert into qavo_id (qavo_id, bianh, zhuangt, lurrq) values (?, ?, "
                            "?, ?)"),
             {v.id, bh, QStringLiteral("结束"), when});
        exec(QStringLiteral("insert into qavo_tgjc (qavo_id, bianh, shousy, shuzy, tizzs, "
                            "zongdgc) values (?, ?, ?, ?, ?, ?)"),
             {v.id, bh, v.s, v.d, v.bmi, v.tc});
        exec(QStringLiteral("insert into qavo_shfs (qavo_id, bianh, shifxy, shifyj) values (?, ?, "
                            "?, ?)"),
             {v.id, bh, v.smoker ? QVariant(QString::fromUtf8(v.smoker)) : QVariant(),
              QStringLiteral("否")});
        for (const char* table : {"qavo_mqzk", "qavo_ssyy", "qavo_ydfs"})
            exec(QStringLiteral("insert into %1 (qavo_id, bianh) values (?, ?)")
                     .arg(QLatin1String(table)),
                 {v.id, bh});
    }

    // Uses EXPECT rather than ASSERT so that a failed computation still returns an empty Result.
    // Each count check on it then fails on its own.
    Result run(const Criteria& c)
    {
        QString err;
        const auto r = computeStatistics(db(), c, &err);
        EXPECT_TRUE(r) << err.toStdString();
        return r.value_or(Result{});
    }
};

// Returns an empty array when the file cannot be opened, so a missing file never equals "earlier".
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A pressure without a grade is not counted as "0级": a raised diastolic pressure with a normal
// systolic one, and a low pressure, each have a category of their own.
TEST_P(Statistics, PressuresWithoutAGradeHaveTheirOwnCategories)
{
    person("B001", "孙五", "男", 40, "单位丙", "110101198601010055");
    person("B002", "周六", "女", 30, "单位丙", "110101199601010066");
    visit({"B001", 6, "2026-05-01T09:00:00", 128, 94, 24.0, 5.0, "否"});
    visit({"B002", 7, "2026-05-01T10:00:00", 86, 55, 19.0, 4.0, "否"});
    // Default criteria take each person's latest assessment. That gives the four original persons
    // plus B001 and B002, so 6 in all.
    const Result r = run(Criteria{});
    EXPECT_EQ(r.total, 6);
    EXPECT_EQ(r.count("bp", "0级"), 1) << "A001's latest alone";
    EXPECT_EQ(r.count("bp", "舒张压升高"), 1);
    EXPECT_EQ(r.count("bp", "血压偏低"), 1);
    EXPECT_EQ(r.count("bp", "血压异常"), 0);
}

TEST_P(Statistics, CountsOfTheLatestAssessmentsByHand)
{
    const Result r = run(Criteria{});
    // With latest-only, visit 2 stands for A001. Column totals: 4 in all, 2 men (A001, A004), 2
    // women, and one each for ages 38, 45, 52 and 61.
    EXPECT_EQ(r.total, 4);
    EXPECT_EQ(r.columns,
              (QStringList{"合计", "男", "女", "30-39岁", "40-49岁", "50-59岁", "60-69岁"}));
    EXPECT_EQ(r.columnTotals, (QList<qint64>{4, 2, 2, 1, 1, 1, 1}));
    // Blood pressure from the grading rule: A001's latest is normal, A003 was not measured.
    EXPECT_EQ(r.count("bp", "0级"), 1);
    EXPECT_EQ(r.count("bp", "1级"), 0);
    // 2级 is A002 (165/100) and 3级 is A004 (185/115). Column 5 is 50-59, where A002 falls.
    EXPECT_EQ(r.count("bp", "2级"), 1);
    EXPECT_EQ(r.count("bp", "3级"), 1);
    EXPECT_EQ(r.count("bp", "未测"), 1);
    EXPECT_EQ(r.count("bp", "3级", 1), 1); // men
    EXPECT_EQ(r.count("bp", "3级", 2), 0); // women
    EXPECT_EQ(r.count("bp", "2级", 5), 1); // 50-59
    // Grouped in the database.
    EXPECT_EQ(r.count("bmi", "正常(18.5-23.9)"), 1);
    EXPECT_EQ(r.count("bmi", "肥胖(≥28)"), 1);
    EXPECT_EQ(r.count("bmi", "偏瘦(<18.5)"), 1);
    EXPECT_EQ(r.count("bmi", "未测"), 1);
    // A001's 26.0 belongs to visit 1, which latest-only drops, so no one is overweight.
    EXPECT_EQ(r.count("bmi", "超重(24-27.9)"), 0);
    EXPECT_EQ(r.count("smoking", "是"), 1);
    EXPECT_EQ(r.count("smoking", "否"), 1);
    // A003 and A004 have a NULL smoking answer.
    EXPECT_EQ(r.count("smoking", "未填"), 2);
    // visit() always writes 否 for drinking, so all four count.
    EXPECT_EQ(r.count("drinking", "否"), 4);
    EXPECT_EQ(r.count("age", "50-59岁"), 1);
    // Against the dictionary ranges: only A002's cholesterol is high.
    EXPECT_EQ(r.count("abnormal", "总胆固醇偏高"), 1);
    EXPECT_EQ(r.count("abnormal", "血脂异常(任一项)"), 1);
    // Column 1 is men, and A002 is a woman.
    EXPECT_EQ(r.count("abnormal", "血脂异常(任一项)", 1), 0);
    // Every exclusive table adds up to the total in every column.
    for (const Table& tb : r.tables) {
        // Only tables flagged exclusive are summed in this check.
        if (!tb.exclusive)
            continue;
        for (int c = 0; c < r.columns.size(); ++c) {
            qint64 sum = 0;
            for (const auto& row : tb.counts)
                sum += row.at(c);
            EXPECT_EQ(sum, r.columnTotals.at(c)) << tb.key.toStdString() << " column " << c;
        }
    }
    const Table* bp = r.table("bp");
    ASSERT_TRUE(bp);
    // The 2级 row holds one person. In column 0 (合计) that is 1 of 4, so 25.0. In column 2 (女) it is
    // 1 of 2, so 50.0.
    EXPECT_DOUBLE_EQ(r.percent(*bp, int(bp->categories.indexOf("2级")), 0), 25.0);
    EXPECT_DOUBLE_EQ(r.percent(*bp, int(bp->categories.indexOf("2级")), 2), 50.0);

    // All five visits: visit 1 adds 1级 (150/95), 超重 (26.0) and a second 是 for smoking.
    Criteria every;
    every.latestOnly = false;
    const Result all = run(every);
    EXPECT_EQ(all.total, 5);
    EXPECT_EQ(all.count("bp", "1级"), 1);
    EXPECT_EQ(all.count("bmi", "超重(24-27.9)"), 1);
    EXPECT_EQ(all.count("smoking", "是"), 2);
}

TEST_P(Statistics, CriteriaMeanWhatTheQueryWindowMeans)
{
    struct Case
    {
        const char* what;
        Criteria c;
        qint64 total;
    };
    auto crit = [](bool latest) {
        Criteria c;
        c.latestOnly = latest;
        return c;
    };
    QList<Case> cases;
    Criteria oneDay = crit(false);
    oneDay.from = oneDay.to = QDate(2026, 3, 1); // 08:00 and 23:30 of that day
    // Visits 2 and 4 both fall on 1 March.
    cases.append({"one whole day", oneDay, 2});
    Criteria latestBefore = crit(true);
    latestBefore.from = QDate(2026, 1, 1);
    latestBefore.to = QDate(2026, 2, 28); // A001's latest in the range is the January one
    // In the range, A001 has visit 1 and A002 has visit 3.
    cases.append({"latest within the dates", latestBefore, 2});
    Criteria women = crit(true);
    women.sex = "女";
    // A002 and A003.
    cases.append({"sex", women, 2});
    Criteria ages = crit(true);
    ages.ageFrom = "40";
    // Surrounding spaces are accepted. Ages 45 and 52 fall within 40-55.
    ages.ageTo = " 55 ";
    cases.append({"age range inclusive", ages, 2});
    Criteria oneBound = crit(true);
    oneBound.ageFrom = "40";
    // With no upper bound, the age filter is dropped and all four latest assessments count.
    cases.append({"one age bound is ignored", oneBound, 4});
    Criteria unit = crit(false);
    unit.workUnit = "单位甲";
    // A001's two visits plus A002's one make 3.
    cases.append({"work unit, all assessments", unit, 3});
    for (const Case& k : cases) {
        QString err;
        // Both the plain count and the full statistics must agree on each case. value_or(-1) keeps
        // a failed count from matching any expected total.
        EXPECT_EQ(countMatching(db(), k.c, &err).value_or(-1), k.total) << k.what;
        EXPECT_EQ(run(k.c).total, k.total) << k.what;
    }
    const Result before = run(latestBefore);
    // Visit 1 (150/95) is A001's latest in that range, so grade 1 appears here although it
    // vanishes without dates.
    EXPECT_EQ(before.count("bp", "1级"), 1);

    Criteria bad;
    bad.ageFrom = "4x";
    bad.ageTo = "50";
    QString err;
    // A malformed age bound makes the whole computation fail, and the error text is what is
    // returned.
    EXPECT_FALSE(computeStatistics(db(), bad, &err));
    EXPECT_EQ(err, QStringLiteral("录入内容不合法!"));
}

// A001 is 45 now but was 39 at the first visit: that visit counts, is found and is exported at
// 39, in the grouped counts and in the pass through the analysis rules alike.
TEST_P(Statistics, AssessmentsCountAtTheAgeTheyWereMadeAt)
{
    // Only visit 1 gets an age of its own on qavo_id. Visit 2 is still expected to export at 45.
    exec(QStringLiteral("update qavo_id set nianl = ? where qavo_id = ?"), {39, 1});
    Criteria every;
    every.latestOnly = false;
    const Result all = run(every);
    EXPECT_EQ(all.columns,
              (QStringList{"合计", "男", "女", "30-39岁", "40-49岁", "50-59岁", "60-69岁"}));
    // Five visits: 3 men (A001 twice, A004) and 2 women. The 30-39 column holds A003 (38) and
    // visit 1 (39), while 40-49 keeps only visit 2.
    EXPECT_EQ(all.columnTotals, (QList<qint64>{5, 3, 2, 2, 1, 1, 1}));
    EXPECT_EQ(all.count("age", "30-39岁"), 2);
    // Column 3 is 30-39.
    EXPECT_EQ(all.count("bp", "1级", 3), 1) << "the first visit's grade 1 among the thirties";
    EXPECT_EQ(all.count("smoking", "是", 3), 1);

    Criteria thirties = every;
    thirties.ageFrom = "30";
    thirties.ageTo = "39";
    EXPECT_EQ(run(thirties).total, 2);
    // A001's latest visit is at 45 and falls outside the range, which leaves A003 alone.
    thirties.latestOnly = true; // A001's latest visit was at 45
    EXPECT_EQ(run(thirties).total, 1);

    QTemporaryDir dir;
    const QString path = dir.filePath("ages.csv");
    ASSERT_TRUE(exportAssessments(db(), every, path, false).ok);
    // The byte-order mark is not stripped here. It sticks only to the first caption, so looking up
    // 年龄 is unaffected. Splitting on commas works because no text in this population holds a comma
    // or a quote.
    const QStringList lines = QString::fromUtf8(readAll(path)).split("\r\n");
    const int age = lines.at(0).split(',').indexOf(QStringLiteral("年龄"));
    ASSERT_GE(age, 0);
    QMap<QString, QString> ageByAssessment;
    // Maps the first field (assessment number) to the age field. The empty piece after the final
    // CRLF is skipped.
    for (const QString& line : lines.mid(1))
        if (!line.isEmpty())
            ageByAssessment.insert(line.section(',', 0, 0), line.section(',', age, age));
    EXPECT_EQ(ageByAssessment.value("1"), "39");
    EXPECT_EQ(ageByAssessment.value("2"), "45");
}

TEST_P(Statistics, ExportsEveryAssessmentAndDeidentifies)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.csv"), anon = dir.filePath("anon.csv"),
                  anon2 = dir.filePath("anon2.csv");
    Criteria c;
    c.latestOnly = false;
    const ExportOutcome p = exportAssessments(db(), c, plain, false);
    ASSERT_TRUE(p.ok) << p.error.toStdString();
    // All five visits.
    EXPECT_EQ(p.rows, 5);
    const QByteArray pd = readAll(plain);
    EXPECT_TRUE(pd.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(pd.contains("王一"));
    EXPECT_TRUE(pd.contains("110101197901010011"));
    // A header plus five rows, each ended by CRLF.
    EXPECT_EQ(pd.count("\r\n"), 6);

    // Two de-identified exports of the same data, compared byte for byte below.
    ASSERT_TRUE(exportAssessments(db(), c, anon, true).ok);
    ASSERT_TRUE(exportAssessments(db(), c, anon2, true).ok);
    const QByteArray ad = readAll(anon);
    // Names, the birth-date prefix that all four ID numbers share, the shared address and phone,
    // and the person numbers must all be gone.
    for (const char* secret : {"王一", "李二", "赵三", "钱四", "11010119", "幸福路", "13800138000",
                               "A001", "A002", "A003", "A004"})
        EXPECT_FALSE(ad.contains(secret)) << secret;
    EXPECT_TRUE(ad.contains("假名编号"));
    // Nothing that narrows a visit down to a person within a small company: no work unit, no
    // assessment number, the month of the visit only.
    const QStringList anonLines = QString::fromUtf8(ad.mid(3)).split("\r\n");
    const QStringList heads = anonLines.at(0).split(',');
    for (const char* gone : {"工作单位", "评估号", "评估日期"})
        EXPECT_FALSE(heads.contains(QString::fromUtf8(gone))) << gone;
    EXPECT_FALSE(ad.contains("单位甲"));
    const int month = heads.indexOf(QStringLiteral("评估月份"));
    ASSERT_GE(month, 0);
    // The first data row is expected to be the January visit, shown by its month only.
    EXPECT_EQ(anonLines.at(1).section(',', month, month), "2026-01");
    // Every column has a Chinese caption, in both kinds of export.
    const QStringList plainHeads = QString::fromUtf8(pd.mid(3)).split("\r\n").at(0).split(',');
    for (const QStringList& hs : {heads, plainHeads})
        for (const QString& h : hs) {
            // A caption passes if any of its characters is at or above U+4E00, where the CJK
            // Unified Ideographs begin.
            bool chinese = false;
            for (const QChar ch : h)
                chinese = chinese || ch.unicode() >= 0x4e00;
            EXPECT_TRUE(chinese) << h.toStdString();
        }
    // Stable across exports, the same for both of A001's visits, different per person.
    EXPECT_EQ(ad, readAll(anon2));
    QString err;
    const auto secret = pseudonymSecret(db(), &err);
    ASSERT_TRUE(secret) << err.toStdString();
    const QString a1 = pseudonym(*secret, "A001");
    // Case and trailing spaces do not change the pseudonym.
    EXPECT_EQ(a1, pseudonym(*secret, "a001 "));
    EXPECT_NE(a1, pseudonym(*secret, "A002"));
    // A001 appears once for each of its two visits.
    EXPECT_EQ(ad.count(a1.toUtf8()), 2);
    // A different 32-byte secret gives a different pseudonym, so the value depends on the stored
    // secret.
    EXPECT_NE(a1, pseudonym(QByteArray(32, 'x'), "A001"));
}

TEST_P(Statistics, XlsxOpensAndHoldsTheRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.xlsx");
    // Default criteria take latest assessments only (4 rows), de-identified.
    const ExportOutcome o = exportAssessments(db(), Criteria{}, path, true);
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    EXPECT_EQ(o.rows, 4);
    QProcess unzip;
    unzip.start("unzip", {"-p", path, "xl/worksheets/sheet1.xml"});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    ASSERT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardError().toStdString();
    const QByteArray sheet = unzip.readAllStandardOutput();
    EXPECT_TRUE(sheet.contains("<worksheet"));
    EXPECT_TRUE(sheet.contains("假名编号"));
    EXPECT_TRUE(sheet.contains("2级"));
    EXPECT_FALSE(sheet.contains("王一"));
    // A header row plus four data rows.
    EXPECT_EQ(sheet.count("<row "), 5);
}

// Exports hold persons' data: CSV and XLSX, plain or de-identified, are written owner-only, also
// under a umask that would let anyone read them.
TEST_P(Statistics, ExportsAreOwnerOnly)
{
    QTemporaryDir dir;
    // With umask 0, a file created with default permissions would be world-readable. The 0600
    // check shows the export sets the mode itself.
    const mode_t previous = ::umask(0);
    for (const char* name : {"plain.csv", "plain.xlsx"}) {
        for (const bool deidentify : {false, true}) {
            SCOPED_TRACE(std::string(name) + (deidentify ? " de-identified" : ""));
            const QString path = dir.filePath(name);
            const ExportOutcome o = exportAssessments(db(), Criteria{}, path, deidentify);
            EXPECT_TRUE(o.ok) << o.error.toStdString();
            struct stat st
            {
            };
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
            // Compares only the permission bits.
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
    }
    ::umask(previous);
    // Each name is written twice, once plain and once de-identified. Exactly two files means the
    // second write replaced the first and left nothing else behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_P(Statistics, CancelKeepsTheEarlierFileAndBadNamesAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.csv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    const ExportOutcome o = exportAssessments(db(), Criteria{}, path, false,
                                              [](qint64 done, qint64) { return done == 0; });
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.cancelled);
    EXPECT_EQ(readAll(path), QByteArray("earlier"));

    const ExportOutcome wrong = exportAssessments(db(), Criteria{}, dir.filePath("x.txt"), false);
    EXPECT_FALSE(wrong.ok);
    // An unsupported extension is refused with a message that names .csv.
    EXPECT_TRUE(wrong.error.contains(".csv"));
    const ExportOutcome folder =
        exportAssessments(db(), Criteria{}, dir.path() + "/sub.csv", false);
    EXPECT_TRUE(folder.ok);
    QDir().mkpath(dir.filePath("isdir.csv"));
    // A directory at the target path cannot be replaced, so the export fails.
    EXPECT_FALSE(exportAssessments(db(), Criteria{}, dir.filePath("isdir.csv"), false).ok);
}

TEST_P(Statistics, CommandLinePrintsJsonAndExports)
{
    const QString tool = QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-report");
    QProcess p;
    // All assessments of women: visits 3 and 4.
    p.start(tool, {"--settings", database().iniPath(), "--stats", "--sex", "女", "--all"});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QByteArray out = p.readAllStandardOutput();
    // The JSON is matched textually, including the space after the colon.
    EXPECT_TRUE(out.contains("\"total\": 2")) << out.toStdString();
    EXPECT_TRUE(out.contains("血压分级"));

    QTemporaryDir dir;
    const QString csv = dir.filePath("x.csv");
    p.start(tool, {"--settings", database().iniPath(), "--export", csv, "--deidentify"});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_FALSE(readAll(csv).contains("王一"));

    p.start(tool,
            {"--settings", database().iniPath(), "--stats", "--age-from", "x", "--age-to", "3"});
    ASSERT_TRUE(p.waitForFinished(60000));
    // A malformed age bound exits with 1, while --from given alone exits with 2.
    EXPECT_EQ(p.exitCode(), 1);
    p.start(tool, {"--settings", database().iniPath(), "--stats", "--from", "2026-01-01"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);
}

// Instantiates every TEST_P above for each engine.
OVANTIS_ON_EVERY_ENGINE(Statistics);
