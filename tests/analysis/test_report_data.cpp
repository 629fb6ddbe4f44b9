// The analysis on a real database, on SQLite and PostgreSQL: the shipped lookup data, the band
// lookups, LoadAssessment and the report sections, the per-connection result tables, and the
// ovantis-report command line.

#include "Connection.h"
#include "EngineFixture.h"
#include "ReportData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <thread>

using namespace ovantis;
using namespace ovantis::test;

namespace {

// A fixture whose setup opens the connection "ws1" and adds a row counter for any named
// connection.
class Analysis : public EngineFixture
{
protected:
    Analysis() : EngineFixture(Setup().withConnection(QStringLiteral("ws1"))) {}

    // Uses the named connection without opening it. A failed query is reported as a test failure,
    // and the result is -1 when no row comes back.
    int count(const QString& table, const QString& connection = QStringLiteral("ws1"))
    {
        QSqlQuery q(QSqlDatabase::database(connection, false));
        EXPECT_TRUE(q.exec(QStringLiteral("select count(*) from %1").arg(table)))
            << q.lastError().text().toStdString();
        return q.next() ? q.value(0).toInt() : -1;
    }
};

// Distinguishes a null value, shown as "<null>", from an empty string, shown as "".
std::string text(const QVariant& v)
{
    return v.isNull() ? "<null>" : v.toString().toStdString();
}

// Joins one field over all rows with "|", so a three-row index column reads like "0|0|0"; a table
// with no rows gives an empty string.
QString column(const ReportTable& t, const QString& field)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r)
        out << t.value(r, field).toString();
    return out.join(QLatin1Char('|'));
}

// Returns a pointer into the given list, valid only while that list lives; nullptr when no table
// has the name.
const ReportTable* find(const QList<ReportTable>& tables, const QString& name)
{
    for (const ReportTable& t : tables) {
        if (t.name == name)
            return &t;
    }
    return nullptr;
}

} // namespace

TEST_P(Analysis, TablesHaveTheirColumnsInOrder)
{
    // Each result and lookup table with its column names, in the order the report expects them.
    const std::pair<const char*, const char*> tables[] = {
        {"qavo_gxy", "gxyjb gxy1"},
        {"qavo_gxb", "gxbid gxbbwxx"},
        {"qavo_ncz", "nczid nczbwxx"},
        {"qavo_tnb", "tnbid tnbpgxx"},
        {"qavo_ssyypg", "mingc neir zhis"},
        {"qavo_ydcf", "jianyydl yundfs yundsj yundqd yundpd"},
        {"qavo_shfs_wxys",
         "id tzzs tzzsts tc tcts tg tgts hdl hdlts ldl ldlts yaow yaowts zifg zifgts"},
        {"qavo_tgjc_pd", "pd_tizzs pd_shousy pd_shuzy pd_zongdgc pd_ganysz pd_gaomdzdb pd_dimdzdb "
                         "pd_kongfxt pd_canhexsxt pd_tanghxhdb pd_xuens pd_yaow"},
        {"qavo_nl_gxb", "nianl nan nv"},
        {"qavo_nl_ncz", "nianl nan nv"},
        {"qavo_nl_tnb", "nianl nan nv"},
        {"qavo_sbp_gxb", "sbp_zs nan nv"},
        {"qavo_dbp_gxb", "dbp_zs nan nv"},
        {"qavo_tc_gxb", "tc_zs nan nv"},
        {"qavo_tzzs_gxb", "tzzs_zs nan nv"},
        {"qavo_tzzs_tnb", "tzzs_zs nan nv"},
    };
    for (const auto& [table, columns] : tables) {
        QSqlQuery q(db());
        // "where 1=0" returns no rows but still gives the record of columns.
        ASSERT_TRUE(q.exec(QStringLiteral("select * from %1 where 1=0").arg(table))) << table;
        const QSqlRecord r = q.record();
        QStringList names;
        for (int i = 0; i < r.count(); ++i)
            names << r.fieldName(i).toLower();
        EXPECT_EQ(names.join(' ').toStdString(), columns) << table;
    }
    // The result tables belong to the connection: another one starts with its own, empty ones.
    QSqlQuery q(db());
    // A row written through ws1 must be visible on ws1 only; ws2, opened afterwards, starts with
    // its own empty table.
    ASSERT_TRUE(q.exec("insert into qavo_gxy (gxyjb, gxy1) values ('x', 1)"));
    database().open(QStringLiteral("ws2"));
    EXPECT_EQ(count("qavo_gxy", "ws2"), 0);
    EXPECT_EQ(count("qavo_gxy", "ws1"), 1);
}

TEST_P(Analysis, ShippedLookupDataCoversEveryAgeSexAndAdviceKey)
{
    ReportData data(QStringLiteral("ws1"));
    TRpDM2& rp2 = data.rpdm2();
    QString err;
    for (const char* table : {"qavo_nl_gxb", "qavo_nl_ncz", "qavo_nl_tnb"}) {
        // Every age from 0 to 100 for both sexes must find a positive value in each age table.
        for (int age = 0; age <= 100; ++age) {
            for (const char* sex : {"男", "女"}) {
                const auto v = rp2.AgeBandValue(table, QString::fromUtf8(sex), age, &err);
                ASSERT_TRUE(v) << err.toStdString();
                EXPECT_GT(*v, 0) << table << " " << age << sex;
            }
        }
        // value_or(-1) keeps a failed lookup from passing as 0: age 101 and an empty sex must
        // succeed with 0.
        EXPECT_EQ(rp2.AgeBandValue(table, "男", 101, &err).value_or(-1), 0.0) << table;
        EXPECT_EQ(rp2.AgeBandValue(table, "", 50, &err).value_or(-1), 0.0) << table;
    }
    // A value of 0 (not measured) takes the lowest band, which adds no points.
    for (const auto& [table, bound] : {std::pair{"qavo_sbp_gxb", "sbp_zs"},
                                       {"qavo_dbp_gxb", "dbp_zs"},
                                       {"qavo_tc_gxb", "tc_zs"},
                                       {"qavo_tzzs_gxb", "tzzs_zs"},
                                       {"qavo_tzzs_tnb", "tzzs_zs"}})
        EXPECT_EQ(rp2.BandValue(table, bound, 0, "女", &err).value_or(-1), 0.0) << table;
    // A higher systolic must score more coronary points than a lower one.
    EXPECT_GT(rp2.BandValue("qavo_sbp_gxb", "sbp_zs", 185, "男", &err).value_or(0),
              rp2.BandValue("qavo_sbp_gxb", "sbp_zs", 145, "男", &err).value_or(0));

    for (const char* table : {"qavo_lxtz_nan", "qavo_lxtz_nv"}) {
        const auto t = rp2.idealWeightTable(table, &err);
        ASSERT_TRUE(t) << err.toStdString();
        ASSERT_EQ(t->heights.size(), 201);
        EXPECT_EQ(t->heights.first(), 50);
        EXPECT_EQ(t->heights.last(), 250);
        EXPECT_EQ(t->ageBounds.last(), 120);
        // At 172 cm, 58 kg to 70 kg is a BMI of about 19.6 to 23.7, inside normal.
        const double w = rules::idealWeight(*t, 45, 172);
        EXPECT_GT(w, 58) << table;
        EXPECT_LT(w, 70) << table;
    }

    EXPECT_EQ(rp2.ReferenceUnit("zongdgc", "qavo_tgjc", &err).value_or("?"), "mmol/L");
    EXPECT_EQ(rp2.ReferenceUnit("yaow_nan", "qavo_tgjc", &err).value_or("?"), "cm");
    EXPECT_EQ(rp2.ReferenceUnit("yaow_nv", "qavo_tgjc", &err).value_or("?"), "cm");
    EXPECT_EQ(rp2.ReferenceUnit("tizzs", "qavo_tgjc", &err).value_or("?"), "");
    // An unknown field gives an empty unit, not a failure, just like the unitless BMI.
    EXPECT_EQ(rp2.ReferenceUnit("nothing", "qavo_tgjc", &err).value_or("?"), "");

    QSqlQuery q(db());
    // True when the first matching advice row has text longer than 20 characters. Parameters are
    // bound by name with a ":" prefix, and the query is prepared again on each call.
    auto advice = [&](const QString& where, const QVariantMap& params) {
        q.prepare(QStringLiteral("select tis from qavo_sjzd_ts where ") + where);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.bindValue(QLatin1Char(':') + it.key(), it.value());
        EXPECT_TRUE(q.exec());
        return q.next() && q.value(0).toString().size() > 20;
    };
    // Advice must exist for each hypertension grade from 0 to 3.
    for (const char* level : {"0级", "1级", "2级", "3级"})
        EXPECT_TRUE(
            advice("xiangm=:xm and jib=:jb", {{"xm", "gaoxyjb"}, {"jb", QString::fromUtf8(level)}}))
            << level;
    // Advice must exist for each metabolic level produced for 0 to 5 met conditions.
    for (int n = 0; n <= 5; ++n)
        EXPECT_TRUE(advice("jib=:jb", {{"jb", rules::metabolicLevel(n)}})) << n;
    // Each lifestyle item needs advice for each state the grading can give it, including not
    // measured.
    for (const char* item : {"TC", "TG", "HDL-C", "LDL-C", "TZZS", "YAOW"}) {
        for (const char* state : {"↑", "↓", "正常", "不超标", "未测"})
            EXPECT_TRUE(advice("xiangm=:xm and zhuangt=:zt",
                               {{"xm", item}, {"zt", QString::fromUtf8(state)}}))
                << item << state;
    }
    // Fatty-liver advice for each grade from none to severe.
    for (const char* liver : {"无", "轻度", "中度", "重度"})
        EXPECT_TRUE(advice("xiangm=:xm and zhuangt=:zt",
                           {{"xm", "ZIFG"}, {"zt", QString::fromUtf8(liver)}}))
            << liver;
}

TEST_P(Analysis, BandLookupsReadTheirTable)
{
    QSqlQuery q(db());
    // Rows are stored out of order, with bounds 60, 40, 50.
    ASSERT_TRUE(q.exec("create table qavo_nl_test (nianl integer, nan float, nv float)"));
    // Stored out of order: the lookup orders by the bound.
    ASSERT_TRUE(q.exec("insert into qavo_nl_test values (60, 3, 30)"));
    ASSERT_TRUE(q.exec("insert into qavo_nl_test values (40, 1, 10)"));
    ASSERT_TRUE(q.exec("insert into qavo_nl_test values (50, 2, 20)"));
    // A column name that is no number cannot be a height, so loading this table must fail and name
    // the column.
    ASSERT_TRUE(q.exec("create table qavo_lxtz_bad (nianl integer, \"160\" float, \"abc\" float)"));

    ReportData data(QStringLiteral("ws1"));
    TRpDM2& rp2 = data.rpdm2();
    QString err;
    // The lookups below take the row with the smallest bound at or above the value. 40 is found in
    // its own row, 41 falls into the row of 50, -10000 into the first row for women, and 61 is
    // past every bound, giving 0.
    EXPECT_EQ(rp2.AgeBandValue("qavo_nl_test", "男", 40, &err), 1.0);
    EXPECT_EQ(rp2.AgeBandValue("qavo_nl_test", "男", 41, &err), 2.0);
    EXPECT_EQ(rp2.AgeBandValue("qavo_nl_test", "女", -10000, &err), 10.0);
    EXPECT_EQ(rp2.AgeBandValue("qavo_nl_test", "女", 61, &err), 0.0);
    // BandValue does the same with a named bound column, so 59.5 falls into the row of 60, the
    // women's 30.
    EXPECT_EQ(rp2.BandValue("qavo_nl_test", "nianl", 59.5, "女", &err), 30.0);

    EXPECT_FALSE(rp2.idealWeightTable("qavo_lxtz_bad", &err));
    EXPECT_TRUE(err.contains("abc")) << err.toStdString();
    err.clear();
    EXPECT_FALSE(rp2.AgeBandValue("qavo_missing", "男", 40, &err));
    EXPECT_FALSE(err.isEmpty());
    // A table name carrying extra SQL gives no value.
    EXPECT_FALSE(rp2.AgeBandValue("qavo_nl_test; drop table qavo_jbxx", "男", 40, &err));
}

TEST_P(Analysis, LoadAssessmentGradesAndComputesTheIndices)
{
    addAssessment(manOf45());
    ReportData data(QStringLiteral("ws1"));
    QString err;
    // The number in lower case still finds manOf45's assessment, which the other tests load as
    // "A001".
    ASSERT_TRUE(data.LoadAssessment("a001", 1, &err)) << err.toStdString();

    EXPECT_EQ(column(data.rpdm().ADODS_jbxx, "lrrq").size(), 0) << "no entry date in the fixture";
    EXPECT_EQ(column(data.rpdm().ADODS_jbxx, "xingm"), "张三");
    // The reference row comes first and the person's row second, for both grade text and grade
    // number.
    EXPECT_EQ(column(data.rpdm().ADODS_RPgxyjb, "gxyjb"), "正常人的级别|您为1级高血压");
    EXPECT_EQ(column(data.rpdm().ADODS_RPgxyjb, "gxy1"), "0|1");
    EXPECT_EQ(column(data.rpdm().ADODS_gxy_ts, "jib"), "1级");
    EXPECT_EQ(column(data.rpdm().ADODS_jbxx_shfs, "xiy_pd"), "主动吸烟");
    EXPECT_EQ(column(data.rpdm().ADODS_jbxx_shfs, "yinj_pd"), "您喝酒");
    EXPECT_EQ(column(data.rpdm().ADODS_RPssyy, "zongh_pd"), "很不合理");

    // Shipped bands of a man of 45: coronary base 1.2, points 1.0 (SBP 140) + 0.6 (DBP 90) +
    // 0.5 (TC 6.2 -> 6) + 0.3 (BMI 27.04); triglycerides 2.1 -> 0.52; 20 cigarettes -> 7.25.
    const TRpDM2& rp2 = data.rpdm2();
    // Each index has three rows: peer, the person's own, and the attainable index.
    EXPECT_EQ(column(rp2.ADODS_gxb, "gxbid"), "同龄人正常指数|您患冠心病的指数|可达到的指数");
    // The peer: base 1.2 times the typical man of 45-49 (128/82 mmHg, TC 4.9 -> 5, BMI 25.0,
    // TG 1.6; 51 % smoking up to 20 a day, 7 % more than 20).
    EXPECT_NEAR(rp2.ADODS_gxb.value(0, "gxbbwxx").toDouble(),
                (1 + 0.2 + 0.1 + 0.2 + 0.3 + 0.51 * 1.43 + 0.07 * 7.25) * 1.2, 1e-9);
    // (1 + 2.4 + 0.52 + 7.25) × 1.2 = 11.17 × 1.2 = 13.404, where 2.4 is the four point scores
    // summed.
    EXPECT_NEAR(rp2.ADODS_gxb.value(1, "gxbbwxx").toDouble(), (1 + 2.4 + 0.52 + 7.25) * 1.2, 1e-9);
    // Stroke: base 2.0; 20 x 0.046 + 10 x 0.061 + 2.3 + 0.67 + 5 (father).
    EXPECT_EQ(column(rp2.ADODS_ncz, "nczid"), "同龄人正常指数|您患脑卒中的指数|可达到的指数");
    // (1 + 0.92 + 0.61 + 2.3 + 0.67 + 5) × 2.0 = 10.5 × 2.0 = 21.0.
    EXPECT_NEAR(rp2.ADODS_ncz.value(1, "nczbwxx").toDouble(),
                (1 + 0.92 + 0.61 + 2.3 + 0.67 + 5) * 2.0, 1e-9);
    // Diabetes: base 6.5; office work 2.18, BMI points 1.0, smoker 1.68.
    EXPECT_EQ(column(rp2.ADODS_tnb, "tnbid"), "同龄人正常指数|您患糖尿病的指数|可达到的指数");
    // (1 + 2.18 + 1.0 + 1.68) × 6.5 = 5.86 × 6.5 = 38.09.
    EXPECT_NEAR(rp2.ADODS_tnb.value(1, "tnbpgxx").toDouble(), (1 + 2.18 + 1.0 + 1.68) * 6.5, 1e-9);
    // The result tables hold two rows each, while the datasets shown above have three.
    for (const char* table : {"qavo_gxb", "qavo_ncz", "qavo_tnb"})
        EXPECT_EQ(count(table), 2) << table;
}

TEST_P(Analysis, CompleteReportSection)
{
    addAssessment(manOf45());
    ReportData data(QStringLiteral("ws1"));
    QString err;
    ASSERT_TRUE(data.LoadAssessment("A001", 1, &err)) << err.toStdString();
    // Composing the complete report fills the section tables that LoadAssessment alone leaves
    // empty.
    ASSERT_TRUE(data.reopenSection("评估报告", &err)) << err.toStdString();
    for (const char* table : {"qavo_ydcf", "qavo_shfs_wxys", "qavo_tgjc_pd"})
        EXPECT_EQ(count(table), 1) << table;
    // One diet row for each of the 16 food items listed below.
    EXPECT_EQ(count("qavo_ssyypg"), 16);

    const TRpDM2& rp2 = data.rpdm2();
    const ReportTable& pd = rp2.ADODS_ckzpd_pd;
    EXPECT_EQ(pd.fields.join(' ').toStdString(),
              "pd_tizzs pd_shousy pd_shuzy pd_zongdgc pd_ganysz pd_gaomdzdb pd_dimdzdb pd_kongfxt "
              "pd_canhexsxt pd_tanghxhdb pd_xuens pd_yaow");
    EXPECT_EQ(column(pd, "pd_zongdgc"), "↑");
    EXPECT_EQ(column(pd, "pd_gaomdzdb"), "正常") << "HDL 1.0 is the lower limit of normal";
    EXPECT_EQ(column(pd, "pd_shousy"), "↑") << "a systolic 140 is graded and judged alike";
    EXPECT_EQ(column(pd, "pd_shuzy"), "正常");
    EXPECT_EQ(column(pd, "pd_tanghxhdb"), "未测");
    EXPECT_EQ(column(pd, "pd_xuens"), "正常");
    EXPECT_EQ(column(pd, "pd_yaow"), "↑") << "a man's waist of 92 is above yaow_nan";

    EXPECT_EQ(column(rp2.ADODS_dxzhz, "jib"), "I高度危险");
    EXPECT_EQ(column(rp2.ADODS_ydcf, "yundqd"), "有效心率：105-122次/分");
    EXPECT_TRUE(column(rp2.ADODS_ydcf, "jianyydl").endsWith("千卡左右"));
    // The exercise judgement stays null rather than empty text.
    EXPECT_TRUE(rp2.ADODS_ydcf.value(0, "yundpd").isNull());
    EXPECT_EQ(
        column(rp2.ADODS_ssyytb, "mingc").toStdString(),
        "主食|豆类|奶类|蔬菜|水果|猪肉|鱼肉|鸡鸭|果仁|菌类|白酒|果酒|蛋类|植物油|食盐|餐量分配");
    // Scores 2 and 3 for staples and beans come from this fixture's diet answers; all others are
    // 0, and the beans row's content is null.
    EXPECT_EQ(column(rp2.ADODS_ssyytb, "zhis"), "2|3|0|3|0|0|0|0|0|0|0|0|0|0|0|0");
    EXPECT_TRUE(rp2.ADODS_ssyytb.value(2, "neir").isNull());

    const ReportTable& w = rp2.ADODS_shfs_wxys;
    EXPECT_EQ(w.fields.join(' ').toStdString(),
              "id TZZS TZZSTS TC TCTS TG TGTS HDL HDLTS LDL LDLTS YAOW YAOWTS ZIFG ZIFGTS");
    EXPECT_EQ(column(w, "TC"), "您的TC是：6.2mmol/L");
    EXPECT_EQ(column(w, "TZZS"), "您的体重指数是：27.04");
    EXPECT_EQ(column(w, "YAOW"), "您的腰围是：92cm");
    EXPECT_EQ(column(w, "ZIFG"), "您的脂肪肝：轻度");
    QSqlQuery q(db());
    ASSERT_TRUE(q.exec("select tis from qavo_sjzd_ts where xiangm='TC' and zhuangt='↑'") &&
                q.next());
    // The advice sentence is copied from the lookup table for TC ↑, so it must equal the text the
    // table holds.
    EXPECT_EQ(column(w, "TCTS"), q.value(0).toString());

    const auto datasets = data.reportDatasets(&err);
    ASSERT_TRUE(datasets) << err.toStdString();
    QStringList names;
    for (const ReportTable& t : *datasets) {
        names << t.name;
        EXPECT_FALSE(t.fields.isEmpty()) << t.name.toStdString();
    }
    // The datasets come out in exactly the order of reportDatasetNames: 24 of them.
    EXPECT_EQ(names, ReportData::reportDatasetNames());
    EXPECT_EQ(names.size(), 24);
    const ReportTable* tgjc = find(*datasets, "frxDB_jbxx_tgjc");
    ASSERT_TRUE(tgjc);
    // Internal ids are dropped from the report's examination dataset, while bianh_1 is kept.
    EXPECT_EQ(tgjc->fieldIndex("qavo_id"), -1);
    EXPECT_EQ(tgjc->fieldIndex("tgjc_id"), -1);
    EXPECT_GE(tgjc->fieldIndex("bianh_1"), 0);
    EXPECT_EQ(column(*find(*datasets, "frxDB_yczb_pd"), "pd_zongdgc"), "总胆固醇偏高");
    EXPECT_EQ(column(*find(*datasets, "frxDBD_dxzhz"), "jib"), "I高度危险");
}

TEST_P(Analysis, WaistIsJudgedByTheSexOfThePerson)
{
    Assessment man = manOf45("M1", 1);
    man.tgjc->insert("yaow", 86);
    Assessment woman = manOf45("W1", 2);
    woman.person.insert("xingb", "女");
    woman.tgjc->insert("yaow", 86);
    addAssessment(man);
    addAssessment(woman);
    ReportData data(QStringLiteral("ws1"));
    QString err;
    // Two people identical but for sex: a waist of 86 is within the man's limit but above the
    // woman's.
    for (const auto& [bh, id, judgement] : {std::tuple{"M1", 1, "不超标"}, {"W1", 2, "↑"}}) {
        ASSERT_TRUE(data.LoadAssessment(bh, id, &err) && data.reopenSection("当前状况", &err))
            << err.toStdString();
        EXPECT_EQ(column(data.rpdm2().ADODS_ckzpd_pd, "pd_yaow").toStdString(), judgement) << bh;
    }
}

TEST_P(Analysis, UncheckedDiseasesBlankOnlyInTheReport)
{
    Assessment a = manOf45();
    // Family history of stroke left unticked, so the stroke index has no relative term.
    a.mqzk->insert("jiazs_nzz", "0");
    addAssessment(a);
    ReportData data(QStringLiteral("ws1"));
    QString err;
    ASSERT_TRUE(data.LoadAssessment("A001", 1, &err)) << err.toStdString();
    const double strokeBefore = data.rpdm2().ADODS_ncz.value(1, "nczbwxx").toDouble();

    const auto datasets = data.reportDatasets(&err);
    ASSERT_TRUE(datasets) << err.toStdString();
    const ReportTable* mqzk = find(*datasets, "frxDB_jbxx_mqzk");
    ASSERT_TRUE(mqzk && mqzk->rowCount() == 1);
    for (const char* f : {"guanxb", "erxtnb", "naocx", "jiazs_nzz", "jiazs_2tnb"})
        EXPECT_EQ(text(mqzk->first(f)), "") << f;
    EXPECT_EQ(text(mqzk->first("gaoxy")), "高血压");
    // The loaded dataset and the stored row still hold "0"; only the report copy is blanked.
    EXPECT_EQ(text(data.rpdm().ADODS_jbxx_mqzk.first("guanxb")), "0");
    QSqlQuery q(db());
    ASSERT_TRUE(q.exec("select jiazs_nzz from qavo_mqzk") && q.next());
    EXPECT_EQ(q.value(0).toString(), "0");

    // The stroke index read afterwards must not take the blank family history for a relative.
    ASSERT_TRUE(data.rpdm2().openNcz(&err)) << err.toStdString();
    EXPECT_DOUBLE_EQ(data.rpdm2().ADODS_ncz.value(1, "nczbwxx").toDouble(), strokeBefore);
}

TEST_P(Analysis, AbnormalIndicatorTextsNeverOutliveTheirReport)
{
    addAssessment(manOf45("A001", 1));
    Assessment b = manOf45("B002", 2);
    // The examination map is replaced, not amended, so B has only four values and no lipids.
    b.tgjc = QVariantMap{{"sheng", 1.70}, {"tiz", 60}, {"shousy", 120}, {"shuzy", 80}};
    addAssessment(b);
    ReportData data(QStringLiteral("ws1"));
    QString err;
    ASSERT_TRUE(data.LoadAssessment("A001", 1, &err) && data.reopenSection("评估报告", &err))
        << err.toStdString();
    auto first = data.reportDatasets(&err);
    ASSERT_TRUE(first) << err.toStdString();
    EXPECT_EQ(column(*find(*first, "frxDB_yczb_pd"), "pd_ganysz"), "甘油三酯偏高");

    // Loading B and composing a section must clear A's abnormal texts; every field of
    // frxDB_yczb_pd becomes empty.
    ASSERT_TRUE(data.LoadAssessment("B002", 2, &err) && data.reopenSection("代谢紊乱", &err))
        << err.toStdString();
    auto second = data.reportDatasets(&err);
    ASSERT_TRUE(second) << err.toStdString();
    const ReportTable* yczb = find(*second, "frxDB_yczb_pd");
    for (const QString& f : yczb->fields)
        EXPECT_EQ(text(yczb->first(f)), "") << f.toStdString();
}

TEST_P(Analysis, MissingSectionsAndBadValues)
{
    // No examination row: only the reference row of the grading, indices 0 (no sex).
    Assessment empty;
    empty.bh = "E1";
    empty.person = {{"xingm", "李四"}, {"xingb", "女"}, {"nianl", 30}};
    addAssessment(empty);
    ReportData data(QStringLiteral("ws1"));
    QString err;
    ASSERT_TRUE(data.LoadAssessment("E1", 1, &err)) << err.toStdString();
    EXPECT_EQ(column(data.rpdm().ADODS_RPgxyjb, "gxyjb"), "正常人的级别");
    EXPECT_EQ(column(data.rpdm().ADODS_gxy_ts, "jib"), "血压未测");
    EXPECT_EQ(column(data.rpdm2().ADODS_gxb, "gxbbwxx"), "0|0|0");
    // Without diet answers each diet score is 0.
    ASSERT_TRUE(data.reopenSection("膳食营养", &err)) << err.toStdString();
    EXPECT_EQ(column(data.rpdm2().ADODS_ssyytb, "zhis"), "0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0");

    // A uric acid that is no number was not measured: "未测", no failure.
    Assessment bad = manOf45("U1", 2);
    bad.tgjc->insert("xuens", "未查");
    addAssessment(bad);
    ASSERT_TRUE(data.LoadAssessment("U1", 2, &err)) << err.toStdString();
    ASSERT_TRUE(data.reopenSection("当前状况", &err)) << err.toStdString();
    EXPECT_EQ(column(data.rpdm2().ADODS_ckzpd_pd, "pd_xuens"), "未测");
    EXPECT_TRUE(data.failure("frxDB_ckzpd_pd").isEmpty());

    // A sex other than 男/女 has no ideal weight: the prescription fails, leaves no row, and its
    // failure is kept for the sections that show it; the other computations are unaffected.
    Assessment nosex = manOf45("S1", 3);
    nosex.person.insert("xingb", "");
    addAssessment(nosex);
    ASSERT_TRUE(data.LoadAssessment("S1", 3, &err)) << err.toStdString();
    // Without a sex, the diabetes index is 0 in all three rows.
    EXPECT_EQ(column(data.rpdm2().ADODS_tnb, "tnbpgxx"), "0|0|0");
    // The section still opens although the prescription failed; the failure is kept under its
    // dataset name.
    EXPECT_TRUE(data.reopenSection("运动分析", &err));
    EXPECT_FALSE(data.failure("frxDB_ydcf").isEmpty());
    EXPECT_TRUE(data.failure("frxDB_ckzpd_pd").isEmpty());
    EXPECT_EQ(count("qavo_ydcf"), 0);
    QMap<QString, QString> failures;
    // A section's datasets are returned together with the failed ones collected in the map, so the
    // others still appear.
    const QList<ReportTable> some =
        data.reportDatasets(ReportData::sectionDatasets("评估建议"), &failures);
    EXPECT_EQ(failures.keys(), QStringList{"frxDB_ydcf"});
    EXPECT_TRUE(find(some, "frxDBD_shfs_wxys"));
    // Asking for the complete report with only an error string fails as a whole, and the message
    // names the missing sex.
    EXPECT_FALSE(data.reportDatasets(&err));
    EXPECT_TRUE(err.contains("性别")) << err.toStdString();

    // A drinker whose daily amount is words: no drinking term, the index is computed.
    Assessment drink = manOf45("D1", 4);
    drink.shfs->insert("meirjl", "二两");
    addAssessment(drink);
    ASSERT_TRUE(data.LoadAssessment("D1", 4, &err)) << err.toStdString();
    EXPECT_TRUE(data.failure("frxDB_ncz").isEmpty());
    EXPECT_EQ(data.rpdm2().ADODS_ncz.rowCount(), 3);

    // An unknown section name is refused.
    EXPECT_FALSE(data.reopenSection("不存在", &err));
}

TEST_P(Analysis, TwoWorkstationsKeepTheirOwnResults)
{
    addAssessment(manOf45("A001", 1));
    Assessment b = manOf45("B002", 2);
    b.person.insert("xingb", "女");
    b.person.insert("nianl", 70);
    b.tgjc->insert("shousy", 185);
    b.tgjc->insert("shuzy", 115);
    b.ssyy = QVariantMap{{"zufsbl", "主食为主"}};
    addAssessment(b);
    // ws2 is opened after both assessments exist, so each workstation can load either.
    database().open(QStringLiteral("ws2"));

    ReportData one(QStringLiteral("ws1")), two(QStringLiteral("ws2"));
    QString err;
    // Interleaved: each workstation loads, then each composes the complete report.
    ASSERT_TRUE(one.LoadAssessment("A001", 1, &err)) << err.toStdString();
    ASSERT_TRUE(two.LoadAssessment("B002", 2, &err)) << err.toStdString();
    ASSERT_TRUE(one.reopenSection("评估报告", &err)) << err.toStdString();
    ASSERT_TRUE(two.reopenSection("评估报告", &err)) << err.toStdString();
    // Reopening two of ws1's datasets after ws2 has composed its report must still give ws1's
    // person.
    ASSERT_TRUE(one.rpdm().openRPgxyjb(&err) && one.rpdm2().openSsyytb(&err)) << err.toStdString();

    EXPECT_EQ(column(one.rpdm().ADODS_RPgxyjb, "gxyjb"), "正常人的级别|您为1级高血压");
    EXPECT_EQ(column(two.rpdm().ADODS_RPgxyjb, "gxyjb"), "正常人的级别|您为3级高血压");
    EXPECT_EQ(column(one.rpdm2().ADODS_ssyytb, "zhis").left(1), "2");
    EXPECT_EQ(column(two.rpdm2().ADODS_ssyytb, "zhis").left(1), "3");
    // Heart-rate ranges differ by person: 96–112 for the woman of 70, 105–122 for the man of 45.
    EXPECT_EQ(column(two.rpdm2().ADODS_ydcf, "yundqd"), "有效心率：96-112次/分");
    EXPECT_EQ(column(one.rpdm2().ADODS_ydcf, "yundqd"), "有效心率：105-122次/分");

    // Each connection's tables hold its own rows only.
    for (const auto& [connection, grade] :
         {std::pair{"ws1", "您为1级高血压"}, {"ws2", "您为3级高血压"}}) {
        QSqlQuery q(QSqlDatabase::database(connection, false));
        ASSERT_TRUE(q.exec("select gxyjb from qavo_gxy where gxy1 > 0"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString().toStdString(), grade) << connection;
        EXPECT_FALSE(q.next());
        EXPECT_EQ(count("qavo_gxb", connection), 2);
        EXPECT_EQ(count("qavo_ssyypg", connection), 16);
    }
}

TEST_P(Analysis, TwoWorkstationsAnalysingAtTheSameMoment)
{
    addAssessment(manOf45("A001", 1));
    Assessment b = manOf45("B002", 2);
    b.person.insert("xingb", "女");
    b.person.insert("nianl", 70);
    b.tgjc->insert("shousy", 185);
    addAssessment(b);

    // Each workstation is a thread with a connection of its own, composing the complete report
    // again and again while the other does the same.
    auto workstation = [this](QString connection, QString bh, qint64 id, QString grade,
                              QString rate) {
        QString problem, err;
        if (!openConnection(database().settings(), connection, &err))
            return QStringLiteral("open: ") + err;
        {
            // The inner block destroys ReportData before the connection is closed and removed, so
            // nothing of it still uses the connection.
            ReportData data(connection);
            for (int i = 0; i < 15 && problem.isEmpty(); ++i) {
                if (!data.LoadAssessment(bh, id, &err) ||
                    !data.reopenSection(QStringLiteral("评估报告"), &err)) {
                    problem = err;
                    break;
                }
                const QString got =
                    data.rpdm().ADODS_RPgxyjb.value(1, QStringLiteral("gxyjb")).toString();
                const QString hr =
                    data.rpdm2().ADODS_ydcf.first(QStringLiteral("yundqd")).toString();
                if (got != grade || hr != rate || data.rpdm2().ADODS_ssyytb.rowCount() != 16)
                    problem = QStringLiteral("%1: read %2 / %3").arg(bh, got, hr);
            }
        }
        // The connection is closed, then removed from Qt's registry, so the name can be used
        // again.
        QSqlDatabase::database(connection, false).close();
        QSqlDatabase::removeDatabase(connection);
        return problem;
    };
    QString problemOne, problemTwo;
    // Both threads start before either is joined, so their reports are composed at the same time.
    std::thread one([&] {
        problemOne = workstation("t1", "A001", 1, "您为1级高血压", "有效心率：105-122次/分");
    });
    std::thread two([&] {
        problemTwo = workstation("t2", "B002", 2, "您为3级高血压", "有效心率：96-112次/分");
    });
    one.join();
    two.join();
    EXPECT_TRUE(problemOne.isEmpty()) << problemOne.toStdString();
    EXPECT_TRUE(problemTwo.isEmpty()) << problemTwo.toStdString();
}

namespace {
// The raw output of one run; unlike Json, nothing is parsed, so the test can check that output is
// empty.
struct ToolRun
{
    int exitCode = -1;
    QByteArray out, err;
};

// Runs the report program with any arguments and waits up to 60 seconds; on timeout or abnormal
// exit the exit code stays -1.
ToolRun runReport(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-report"), args);
    ToolRun r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}
} // namespace

TEST_P(Analysis, CommandLinePrintsEveryReportDataset)
{
    addAssessment(manOf45("A001", 1));
    // A second assessment of the same person with id 2, finished, with the person's details
    // cleared and systolic 165.
    Assessment later = manOf45("A001", 2);
    later.person.clear();
    later.state = "结束";
    later.tgjc->insert("shousy", 165);
    addAssessment(later);

    const QString ini = database().iniPath();
    // Surrounding spaces and lower case in the number still find the person.
    ToolRun r = runReport({"--settings", ini, "--bianh", " a001 ", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QJsonParseError perr;
    const QJsonObject doc = QJsonDocument::fromJson(r.out, &perr).object();
    ASSERT_EQ(perr.error, QJsonParseError::NoError) << perr.errorString().toStdString();
    QStringList keys = doc.keys();
    QStringList expected = ReportData::reportDatasetNames();
    keys.sort();
    expected.sort();
    EXPECT_EQ(keys, expected);
    // The latest assessment, finished or not.
    EXPECT_EQ(doc["frxDB_gxyjb"].toArray().at(1).toObject()["gxyjb"].toString(), "您为2级高血压");
    EXPECT_EQ(doc["frxDB_gxyjb"].toArray().at(1).toObject()["gxy1"].toInteger(), 2);
    const QJsonObject person = doc["frxDB_jbxx"].toArray().at(0).toObject();
    EXPECT_TRUE(person["nianl"].isDouble());
    EXPECT_EQ(person["nianl"].toInt(), 45);
    EXPECT_TRUE(person["lrrq"].isNull());
    EXPECT_EQ(doc["frxDB_ssyytb"].toArray().size(), 16);
    // (1 + 1.8 + 0.6 + 0.5 + 0.3 + 0.52 + 7.25) × 1.2 = 11.97 × 1.2 = 14.364.
    EXPECT_NEAR(doc["frxDB_gxb"].toArray().at(1).toObject()["gxbbwxx"].toDouble(),
                (1 + 1.8 + 0.6 + 0.5 + 0.3 + 0.52 + 7.25) * 1.2, 1e-9)
        << "SBP 165 scores 1.8";
    // The two visits compared, and the attainable indices.
    const QJsonArray visits = doc["frxDB_sfjl"].toArray();
    // Both assessments appear as visits, and the second is judged worse for pressure.
    ASSERT_EQ(visits.size(), 2);
    EXPECT_EQ(visits.at(1).toObject()["xueya"].toString(), "165/90");
    EXPECT_EQ(visits.at(1).toObject()["xueya_qs"].toString(), "×变差");
    EXPECT_TRUE(visits.at(0).toObject()["dimdzdb"].isDouble());
    EXPECT_EQ(doc["frxDB_kdzs"].toArray().size(), 3);
    EXPECT_EQ(doc["frxDB_kdzs_ys"].toArray().at(0).toObject()["yinsu"].toString(), "吸烟");

    // --qavo-id 1 picks the first assessment; --section names a part of the report, yet every
    // dataset is still printed.
    r = runReport(
        {"--settings", ini, "--bianh", "A001", "--qavo-id", "1", "--section", "高血压", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject first = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(first["frxDB_gxyjb"].toArray().at(1).toObject()["gxyjb"].toString(), "您为1级高血压");
    EXPECT_EQ(first["frxDB_ydcf"].toArray().size(), 1)
        << "a closed dataset is opened for the report";

    // An unknown person, an unknown assessment id and an unknown section each exit with 1, print
    // nothing on standard output and explain on standard error.
    for (const QStringList& args :
         {QStringList{"--settings", ini, "--bianh", "NOBODY", "--json"},
          QStringList{"--settings", ini, "--bianh", "A001", "--qavo-id", "7", "--json"},
          QStringList{"--settings", ini, "--bianh", "A001", "--section", "X", "--json"}}) {
        r = runReport(args);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
    r = runReport({"--settings", ini, "--bianh", "NOBODY", "--json"});
    EXPECT_TRUE(r.err.contains("NOBODY")) << r.err.toStdString();
    // Without --json the program exits with 2.
    EXPECT_EQ(runReport({"--settings", ini, "--bianh", "A001"}).exitCode, 2)
        << "--json is required";
}

// Instantiates the Analysis tests once for each engine.
OVANTIS_ON_EVERY_ENGINE(Analysis);
