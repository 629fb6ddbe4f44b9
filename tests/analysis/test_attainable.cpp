// The attainable indices on SQLite and PostgreSQL, worked out by hand from the shipped bands and
// reference values for two persons: every modifiable factor at its target, each alone, the
// order by gain, the third bar of the disease charts and the two datasets.

#include "EngineFixture.h"
#include "ReportData.h"

#include <gtest/gtest.h>

using namespace ovantis;
using namespace ovantis::test;

namespace {

class Attainable : public EngineFixture
{
protected:
    Attainable() : EngineFixture(Setup().withConnection(QStringLiteral("ws1"))) {}
};

struct Expected
{
    rules::RiskIndexKind kind;
    double current, attainable;
    std::vector<std::pair<const char*, double>> factors; // largest gain first
};

void expectRisk(TRpDM2& rp2, const Expected& e)
{
    QString err;
    const auto risk = rp2.lastAttainable(e.kind);
    ASSERT_TRUE(risk);
    EXPECT_NEAR(risk->current, e.current, 1e-9);
    EXPECT_NEAR(risk->attainable, e.attainable, 1e-9);
    ASSERT_EQ(risk->factors.size(), qsizetype(e.factors.size()));
    for (size_t i = 0; i < e.factors.size(); ++i) {
        EXPECT_EQ(risk->factors.at(qsizetype(i)).name.toStdString(), e.factors[i].first);
        EXPECT_NEAR(risk->factors.at(qsizetype(i)).index, e.factors[i].second, 1e-9)
            << e.factors[i].first;
    }
}

} // namespace

// A man of 45 (coronary base 1.2, stroke 2.0, diabetes 6.5): 140/90 mmHg, TC 6.2, TG 2.1,
// BMI 27.04, more than 20 cigarettes a day, 100 ml of drink a day, an office job, a father
// with a stroke. Targets: below 140/90 (139/89), TC 5.19 (-> 5), TG 1.69, BMI 23.99, no
// smoking, the dietary guideline's 15 g of alcohol.
TEST_P(Attainable, ManOf45ByHand)
{
    addAssessment(manOf45());
    ReportData data(QStringLiteral("ws1"));
    QString err;
    ASSERT_TRUE(data.LoadAssessment("A001", 1, &err)) << err.toStdString();
    TRpDM2& rp2 = data.rpdm2();
    // coronary points: SBP 1.0 -> 0.5 at 139, DBP 0.6 -> 0.3 at 89, TC 0.5 -> 0.2, BMI 0.3 -> 0;
    // terms: TG 0.52 -> 0, smoking 7.25 -> 0
    expectRisk(rp2, {rules::RiskIndexKind::Coronary,
                     (1 + 2.4 + 0.52 + 7.25) * 1.2,
                     (1 + 1.0) * 1.2,
                     {{"吸烟", (1 + 2.4 + 0.52) * 1.2},
                      {"血压", (1 + 1.6 + 0.52 + 7.25) * 1.2},
                      {"甘油三酯", (1 + 2.4 + 7.25) * 1.2},
                      {"总胆固醇", (1 + 2.1 + 0.52 + 7.25) * 1.2},
                      {"体重指数", (1 + 2.1 + 0.52 + 7.25) * 1.2}}});
    // stroke terms: SBP 20 x 0.046 -> 19 x 0.046, DBP 10 x 0.061 -> 9 x 0.061, smoking 2.3,
    // drinking 0.67, family 5
    expectRisk(rp2, {rules::RiskIndexKind::Stroke,
                     (1 + 0.92 + 0.61 + 2.3 + 0.67 + 5) * 2.0,
                     (1 + 0.874 + 0.549 + 5) * 2.0,
                     {{"吸烟", (1 + 0.92 + 0.61 + 0.67 + 5) * 2.0},
                      {"饮酒", (1 + 0.92 + 0.61 + 2.3 + 5) * 2.0},
                      {"血压", (1 + 0.874 + 0.549 + 2.3 + 0.67 + 5) * 2.0}}});
    // diabetes: office work 2.18, smoking 1.68 -> -0.37, BMI points 1.0 -> 0
    expectRisk(rp2,
               {rules::RiskIndexKind::Diabetes,
                (1 + 2.18 + 1.68 + 1.0) * 6.5,
                (1 + 2.18 - 0.37) * 6.5,
                {{"吸烟", (1 + 2.18 - 0.37 + 1.0) * 6.5}, {"体重指数", (1 + 2.18 + 1.68) * 6.5}}});

    // The third bar and the sentence under the chart.
    const ReportTable& gxb = rp2.ADODS_gxb;
    ASSERT_EQ(gxb.rowCount(), 3);
    EXPECT_EQ(gxb.value(2, "gxbid").toString(), "可达到的指数");
    EXPECT_NEAR(gxb.value(2, "gxbbwxx").toDouble(), 2.4, 1e-9);
    EXPECT_EQ(gxb.value(0, "kdsm").toString().toStdString(),
              "目前 13.4 → 可达到 2.4；单项达标时降低最多的依次是：吸烟（不吸烟，降到 4.7）、"
              "血压（<140/90mmHg，降到 12.44）、甘油三酯（≤1.69mmol/L，降到 12.78）、"
              "总胆固醇（≤5.19mmol/L，降到 13.04）、体重指数（≤23.99，降到 13.04）。");

    QMap<QString, QString> failures;
    const QList<ReportTable> tables =
        data.reportDatasets({"frxDB_kdzs", "frxDB_kdzs_ys"}, &failures);
    ASSERT_TRUE(failures.isEmpty());
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0].rowCount(), 3);
    EXPECT_EQ(tables[0].value(1, "jibing").toString(), "脑卒中");
    EXPECT_EQ(tables[0].value(1, "bianhua").toString(), "21 → 14.85");
    EXPECT_EQ(tables[0].value(1, "yinsu").toString(), "吸烟、饮酒、血压");
    EXPECT_EQ(tables[1].rowCount(), 5 + 3 + 2);
    EXPECT_NEAR(tables[1].value(0, "jiangd").toDouble(), 7.25 * 1.2, 1e-9);
}

// A woman of 62 with type 2 diabetes (coronary base 2.3, stroke 4.4): 165/100 mmHg, TC 5.0 and
// BMI 22 already at or below their targets (her own values are kept), no smoking: only the
// blood pressure can change, to below 130/80 as with diabetes, and having the disease she gets
// no attainable diabetes index.
TEST_P(Attainable, WomanWithOnlyTheBloodPressureToGain)
{
    Assessment a;
    a.bh = QStringLiteral("B002");
    a.qavoid = 4;
    a.person = {{"xingm", "李梅"}, {"xingb", "女"}, {"nianl", 62}, {"zhiy", "退休"}};
    a.mqzk = QVariantMap{{"erxtnb", "2型糖尿病"}, {"guanxb", "0"}, {"naocx", "0"}};
    a.shfs = QVariantMap{{"shifxy", "否"}, {"shifyj", "否"}};
    a.tgjc = QVariantMap{
        {"tizzs", 22.0}, {"shousy", 165}, {"shuzy", 100}, {"zongdgc", 5.0}, {"ganysz", 1.5}};
    addAssessment(a);
    ReportData data(QStringLiteral("ws1"));
    QString err;
    ASSERT_TRUE(data.LoadAssessment("B002", 4, &err)) << err.toStdString();
    // coronary: SBP 2.0 -> 0.25 at 129, DBP 1.1 -> 0 at 79, TC 0.15, diabetes 3
    expectRisk(data.rpdm2(), {rules::RiskIndexKind::Coronary,
                              (1 + 3.25 + 3) * 2.3,
                              (1 + 0.4 + 3) * 2.3,
                              {{"血压", (1 + 0.4 + 3) * 2.3}}});
    // stroke: 45 x 0.046 + 20 x 0.061 + 2.7 -> 9 x 0.046 + 0 + 2.7
    expectRisk(data.rpdm2(), {rules::RiskIndexKind::Stroke,
                              (1 + 2.07 + 1.22 + 2.7) * 4.4,
                              (1 + 0.414 + 2.7) * 4.4,
                              {{"血压", (1 + 0.414 + 2.7) * 4.4}}});
    EXPECT_TRUE(data.rpdm2().ADODS_gxb.value(0, "kdsm").toString().contains("<130/80mmHg"));
    // diabetes: her index (retired 2.18, non-smoker -0.37) under its own name, no third bar
    EXPECT_FALSE(data.rpdm2().lastAttainable(rules::RiskIndexKind::Diabetes));
    const ReportTable& tnb = data.rpdm2().ADODS_tnb;
    ASSERT_EQ(tnb.rowCount(), 2);
    EXPECT_EQ(tnb.value(1, "tnbid").toString(), "您的危险因素指数");
    EXPECT_NEAR(tnb.value(1, "tnbpgxx").toDouble(), (1 + 2.18 - 0.37) * 10.5, 1e-9);
    EXPECT_TRUE(tnb.value(0, "kdsm").toString().contains("不适用"));
    QMap<QString, QString> failures;
    const QList<ReportTable> tables = data.reportDatasets({"frxDB_kdzs"}, &failures);
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables[0].rowCount(), 2) << "coronary and stroke only";
}

OVANTIS_ON_EVERY_ENGINE(Attainable);
