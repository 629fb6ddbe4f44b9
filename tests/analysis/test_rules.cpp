// The analysis rules as plain functions: blood-pressure grading, diet judgement and grades,
// smoking and drinking texts, the three risk indices' terms, band lookups, the exercise
// prescription, the examination judgement, the metabolic level.

#include "AnalysisRules.h"
#include "PersonChoices.h"
#include "QuestionnaireCatalogue.h"

#include <gtest/gtest.h>

#include <optional>

using namespace ovantis;
using namespace ovantis::rules;

namespace {
// Flattens the grading rows into "text=value" pieces joined by '|', so a whole table compares as
// one string and a failure prints every row at once. For example, a reference row and one flagged
// diastolic row read "…=0|…=59".
std::string rowsText(const BloodPressureGrading& g)
{
    QStringList parts;
    for (const GradingRow& r : g.rows)
        parts << QStringLiteral("%1=%2").arg(r.text).arg(r.value);
    return parts.join(QLatin1Char('|')).toStdString();
}
// Prints a QVariant in failure messages. A null variant prints "<null>" so it is not mistaken for
// an empty string, which prints nothing.
std::string s(const QVariant& v)
{
    return v.isNull() ? "<null>" : v.toString().toStdString();
}
} // namespace

// The cases sit on both sides of each border, and the higher of the two pressures picks the grade.
// 140/85 is grade 1 through systolic alone. 140/100 is grade 2 through diastolic alone. 159/110 is
// grade 3 although its systolic would only be grade 1.
TEST(BloodPressure, GradingTableBorders)
{
    // Every grading starts with this reference row, so each expected table is built by appending
    // to it.
    const std::string ref = "正常人的级别=0";
    struct Case
    {
        // Optional so a pressure that was not measured can be passed as nullopt. The cases show
        // that either missing value gives only the reference row and "血压未测".
        std::optional<qint64> s, d;
        std::string rows;
        std::string advice;
    };
    // Values from 0 up to 800 are graded. 801, or a negative diastolic, gives only the reference
    // row and "血压异常". A single low or high value adds a row naming the abnormal pressure and
    // carries that pressure as the row value: 90/59 adds a diastolic row of 59, and 85/55 adds
    // both rows.
    const Case cases[] = {
        {139, 90, ref + "|您的血压正常=0", "0级"},
        {90, 60, ref + "|您的血压正常=0", "0级"},
        {90, 59, ref + "|您的舒张压异常=59", "血压偏低"},
        {140, 85, ref + "|您为1级高血压=1", "1级"},
        {159, 99, ref + "|您为1级高血压=1", "1级"},
        {140, 100, ref + "|您为2级高血压=2", "2级"},
        {159, 110, ref + "|您为3级高血压=3", "3级"},
        {175, 95, ref + "|您为2级高血压=2", "2级"},
        {179, 109, ref + "|您为2级高血压=2", "2级"},
        {160, 110, ref + "|您为3级高血压=3", "3级"},
        {180, 70, ref + "|您为3级高血压=3", "3级"},
        {800, 800, ref + "|您为3级高血压=3", "3级"},
        {120, 95, ref + "|您的舒张压异常=95", "舒张压升高"},
        {85, 70, ref + "|您的收缩压异常=85", "血压偏低"},
        {85, 55, ref + "|您的收缩压异常=85|您的舒张压异常=55", "血压偏低"},
        {89, 91, ref + "|您的收缩压异常=89|您的舒张压异常=91", "血压异常"},
        {0, 60, ref + "|您的收缩压异常=0", "血压偏低"},
        {std::nullopt, 80, ref, "血压未测"},
        {120, std::nullopt, ref, "血压未测"},
        {801, 80, ref, "血压异常"},
        {120, -1, ref, "血压异常"},
    };
    for (const Case& c : cases) {
        const BloodPressureGrading g = gradeBloodPressure(c.s, c.d);
        // -999 appears only in this message, so a failing case with an absent pressure can still
        // be told apart.
        const std::string label =
            std::to_string(c.s.value_or(-999)) + "/" + std::to_string(c.d.value_or(-999));
        EXPECT_EQ(rowsText(g), c.rows) << label;
        EXPECT_EQ(g.adviceLevel.toStdString(), c.advice) << label;
    }
}

namespace {
// Every answer at the option that earns a point: 13 points.
QVariantMap bestDiet()
{
    // Each test starts from this row and overwrites single answers, so every lost point can be
    // traced to one changed answer.
    return {{"zufsbl", "主食为主"},
            {"douzpsrl", "每天吃"},
            {"naizpsrl", "经常吃"},
            {"meitsc", "≥400克"},
            {"meitsg", "≥250克"},
            {"meitjd", "1个"},
            {"meitzyr", "50-100克"},
            {"meitjye", "100-150克"},
            {"meityxb", "50-100克"},
            {"meitbj", "不喝"},
            {"meitzwy", "≤25克"},
            {"meitsy", "≤5克"},
            {"meitjcfp", "3(早):4(中):3(晚)"}};
}
} // namespace

// Each changed answer below costs exactly one point. The verdicts place the borders between 12 and
// 11 and between 9 and 8: 13 and 12 are sound, 11 and 9 unsound, 8 very unsound.
TEST(DietJudgement, ScoreAndOverallVerdict)
{
    struct Case
    {
        QVariantMap changes;
        int score;
        const char* verdict;
    };
    const Case cases[] = {
        {{}, 13, "合理"},
        {{{"meitsy", "6-12克"}}, 12, "合理"},
        {{{"meitsy", "6-12克"}, {"meitbj", "100克左右"}}, 11, "不合理"},
        {{{"meitsy", "6-12克"},
          {"meitbj", "100克左右"},
          {"zufsbl", "主副食各半"},
          {"meitjd", "2个"}},
         9,
         "不合理"},
        {{{"meitsy", "6-12克"},
          {"meitbj", "100克左右"},
          {"zufsbl", "主副食各半"},
          {"meitjd", "2个"},
          {"meitsc", "250-350克"}},
         8,
         "很不合理"},
    };
    for (const Case& c : cases) {
        QVariantMap diet = bestDiet();
        // QVariantMap::insert replaces an existing key, so each change swaps an answer of the best
        // diet rather than adding a second one.
        for (auto it = c.changes.cbegin(); it != c.changes.cend(); ++it)
            diet.insert(it.key(), it.value());
        const DietJudgement j = judgeDiet(diet);
        EXPECT_EQ(j.score, c.score);
        EXPECT_EQ(j.fields.value("zongh_pd").toString(), QString::fromUtf8(c.verdict)) << c.score;
    }
    const DietJudgement best = judgeDiet(bestDiet());
    EXPECT_EQ(best.fields.value("douzp_pd").toString(), "豆制品摄入量正常");
    EXPECT_EQ(best.fields.value("naizp_pd").toString(), "奶制品摄入量正常");
    EXPECT_EQ(best.fields.value("danbz_pd").toString(), "蛋白质摄入量正常");
    EXPECT_EQ(best.fields.value("jincfp_pd").toString(), "三餐比例正常");
    EXPECT_EQ(best.fields.value("zhif_pd").toString(), "") << "no rule writes a normal fat text";
}

// An empty row and a row of blanks are both unanswered. A single real answer that earns nothing,
// such as ">12克" for salt, is already scored and lands at the lowest verdict.
TEST(DietJudgement, EmptyRowAndUnknownAnswers)
{
    const DietJudgement empty = judgeDiet({});
    EXPECT_EQ(empty.score, 0);
    EXPECT_EQ(empty.fields.value("zongh_pd").toString(), "未填写") << "unanswered is not unsound";
    EXPECT_EQ(judgeDiet({{"meitsy", " "}}).fields.value("zongh_pd").toString(), "未填写");
    EXPECT_EQ(judgeDiet({{"meitsy", ">12克"}}).fields.value("zongh_pd").toString(), "很不合理");
    // On an empty row, every judgement field other than the overall verdict stays an empty text
    // rather than null.
    for (const QString& f : dietJudgementFields()) {
        if (f != "zongh_pd") {
            EXPECT_EQ(empty.fields.value(f).toString(), "") << f.toStdString();
        }
    }
    // Answers are compared exactly: a blank or a near miss earns nothing.
    const DietJudgement odd = judgeDiet({{"douzpsrl", " 每天吃"}, {"meitsc", ">=400克"}});
    // A leading space and ">=" in place of "≥" both miss the offered answer text, so neither the
    // score nor the judgement fields change.
    EXPECT_EQ(odd.score, 0);
    EXPECT_EQ(odd.fields.value("douzp_pd").toString(), "");
    EXPECT_EQ(odd.fields.value("shuc_pd").toString(), "");
}

// Each of the three meat columns at its top answer sets the fat text on its own, without the
// others being answered.
TEST(DietJudgement, AnyOfThreeMeatsMeansTooMuchFat)
{
    for (const auto& [column, answer] : std::initializer_list<std::pair<const char*, const char*>>{
             {"meitzyr", "≥400克"}, {"meitjye", ">500克"}, {"meityxb", ">300克"}}) {
        const DietJudgement j = judgeDiet({{column, QString::fromUtf8(answer)}});
        EXPECT_EQ(j.fields.value("zhif_pd").toString(), "脂肪摄入量过多") << column;
    }
    // A middle answer for pork still leaves the fat text blank, so only the top answers trigger
    // it.
    EXPECT_EQ(judgeDiet({{"meitzyr", "200-350克"}}).fields.value("zhif_pd").toString(), "");
}

// Answers are matched exactly: "是" and "偶吸" both count as smoking, "很少" counts as drinking. A
// null, an empty text or a trailing space gives an empty text rather than a guess.
TEST(LifestyleTexts, SmokingAndDrinking)
{
    const std::pair<QVariant, const char*> smoking[] = {{"是", "主动吸烟"}, {"偶吸", "主动吸烟"},
                                                        {"否", "您不吸烟"}, {"已戒", "您已戒烟"},
                                                        {QVariant(), ""},   {"", ""},
                                                        {"是 ", ""}};
    for (const auto& [answer, text] : smoking)
        EXPECT_EQ(smokingText(answer).toStdString(), text) << s(answer);
    const std::pair<QVariant, const char*> drinking[] = {{"是", "您喝酒"},
                                                         {"很少", "您喝酒"},
                                                         {"否", "您不喝酒"},
                                                         {"已戒", "您已戒酒"},
                                                         {QVariant(), ""}};
    for (const auto& [answer, text] : drinking)
        EXPECT_EQ(drinkingText(answer).toStdString(), text) << s(answer);
}

// blankUnchecked turns only the exact text "0" into an empty QString. A null, the number 0, " 0"
// and "00" all stay as they were.
TEST(CurrentStatus, UncheckedDiseasesBlankOnlyTextZero)
{
    QVariantList row{QString("0"), QString("冠心病"), QVariant(),
                     qlonglong(0), QString(" 0"),     QString("00")};
    blankUnchecked(row);
    EXPECT_EQ(row.at(0), QVariant(QString()));
    EXPECT_EQ(row.at(1).toString(), "冠心病");
    EXPECT_TRUE(row.at(2).isNull());
    EXPECT_EQ(row.at(3), QVariant(qlonglong(0))) << "a number 0 is no unchecked answer";
    EXPECT_EQ(row.at(4).toString(), " 0");
    EXPECT_EQ(row.at(5).toString(), "00");
}

// Worked numbers for the triglyceride term: 1.9 is 0.2 above 1.7 and gives 0.26, and 2.1 gives
// 0.52. NEAR is used because the subtraction leaves floating-point residue.
TEST(CoronaryIndex, TermsAndLookupValues)
{
    // Triglyceride term: nothing up to 1.7, 0.26 per 0.2 above.
    EXPECT_DOUBLE_EQ(triglycerideTerm(1.7), 0.0);
    EXPECT_NEAR(triglycerideTerm(1.9), 0.26, 1e-12);
    EXPECT_NEAR(triglycerideTerm(2.1), 0.52, 1e-12);
    // A null triglyceride adds nothing rather than failing.
    EXPECT_DOUBLE_EQ(triglycerideTerm(QVariant()), 0.0);

    // Cholesterol is looked up as a whole number, a half to the even neighbour.
    for (const auto& [tc, looked] :
         {std::pair{5.5, 6.0}, {6.5, 6.0}, {5.4, 5.0}, {4.5, 4.0}, {7.51, 8.0}})
        EXPECT_DOUBLE_EQ(coronaryFactors({{"zongdgc", tc}}, {}, {}).tc, looked) << tc;

    // Only "是" with "20支以上" earns 7.25. Every other smoking answer, including occasional, former,
    // or "是" with no count, earns 1.43. "否" earns 0 even with a count filled in.
    struct Smoke
    {
        QVariant shifxy, xiyzs;
        double term;
    };
    for (const Smoke& c : {Smoke{"是", "20支以上", 7.25}, Smoke{"是", "11-20支", 1.43},
                           Smoke{"是", QVariant(), 1.43}, Smoke{"偶吸", "20支以上", 1.43},
                           Smoke{"已戒", QVariant(), 1.43}, Smoke{"否", "20支以上", 0},
                           Smoke{QVariant(), QVariant(), 0}})
        EXPECT_DOUBLE_EQ(coronarySmokingTerm(c.shifxy, c.xiyzs), c.term)
            << s(c.shifxy) << s(c.xiyzs);

    // Absent pressures, cholesterol and BMI are looked up as 0 (the lowest band).
    const CoronaryFactors none = coronaryFactors({}, {}, {});
    // The sum checks all seven factors at once. Each is 0, since none can be negative for an empty
    // input.
    EXPECT_EQ(none.sbp + none.dbp + none.tc + none.bmi + none.triglyceride + none.diabetes +
                  none.smoking,
              0.0);
    // The diabetes factor is 3.0 for a ticked type 2 answer. The unticked "0" gives nothing.
    EXPECT_DOUBLE_EQ(coronaryFactors({}, {{"erxtnb", "2型糖尿病"}}, {}).diabetes, 3.0);
    EXPECT_DOUBLE_EQ(coronaryFactors({}, {{"erxtnb", "0"}}, {}).diabetes, 0.0);

    // Only the two terms set here add to the index. The expected value shows its form: (1 + second
    // argument + factor terms) × first argument, here (1+2.4+0.52+7.25)×1.2 = 13.404.
    CoronaryFactors f;
    f.triglyceride = 0.52;
    f.smoking = 7.25;
    EXPECT_NEAR(coronaryIndex(1.2, 2.4, f), (1 + 2.4 + 0.52 + 7.25) * 1.2, 1e-12);
}

// A missing age becomes -10000, far below any band bound, so a band lookup picks the first row, as
// the -10000 case in BandLookup confirms.
TEST(CoronaryIndex, AbsentAgeSelectsYoungestBand)
{
    EXPECT_EQ(personKey({{"xingb", "男"}}).age, -10000.0);
    EXPECT_EQ(personKey({{"xingb", "男"}, {"nianl", 45.0}}).age, 45.0);
    // A missing sex is an empty QString, which BandLookup shows matches no sex column and yields
    // 0.
    EXPECT_EQ(personKey({}).sex, QString());
}

// Systolic 130 adds 0.46 and diastolic 90 adds 0.61; 120 and 80 add nothing. The disease terms
// simply add. Smoking "是" adds 2.3 whatever the count, while occasional and former add 0. Drinking
// adds 0.67 only above 60, and only for "是". Family history adds 5.0 for any text but "0", even an
// empty one.
TEST(StrokeIndex, Terms)
{
    struct Case
    {
        QVariantMap tgjc, mqzk, shfs;
        double terms;
    };
    const Case cases[] = {
        {{{"shousy", 120}}, {}, {}, 0},
        {{{"shousy", 130}}, {}, {}, 0.46},
        {{{"shuzy", 80}}, {}, {}, 0},
        {{{"shuzy", 90}}, {}, {}, 0.61},
        {{},
         {{"guanxb", "冠心病"}, {"erxtnb", "2型糖尿病"}, {"naocx", "脑出血"}},
         {},
         2.0 + 2.7 + 13.0},
        {{}, {{"guanxb", "0"}, {"erxtnb", "0"}, {"naocx", "0"}}, {}, 0},
        {{}, {}, {{"shifxy", "是"}, {"xiyzs", "1-5支"}}, 2.3},
        {{}, {}, {{"shifxy", "是"}, {"xiyzs", "20支以上"}}, 2.3},
        {{}, {}, {{"shifxy", "偶吸"}}, 0},
        {{}, {}, {{"shifxy", "已戒"}}, 0},
        {{}, {}, {{"shifyj", "是"}, {"meirjl", "60"}}, 0},
        {{}, {}, {{"shifyj", "是"}, {"meirjl", "61"}}, 0.67},
        {{}, {}, {{"shifyj", "是"}, {"meirjl", QVariant()}}, 0},
        {{}, {}, {{"shifyj", "是"}, {"meirjl", "  "}}, 0},
        {{}, {}, {{"shifyj", "很少"}, {"meirjl", "500"}}, 0},
        {{}, {}, {{"shifyj", "很少"}, {"meirjl", "很多"}}, 0},
        // a daily amount typed as words was not measured: no term, no failure
        {{}, {}, {{"shifyj", "是"}, {"meirjl", "一瓶"}}, 0},
        {{}, {}, {{"shifyj", "是"}, {"meirjl", "二两"}}, 0},
        {{}, {{"jiazs_nzz", "0"}}, {}, 0},
        {{}, {{"jiazs_nzz", "父"}}, {}, 5.0},
        {{}, {{"jiazs_nzz", ""}}, {}, 5.0},
    };
    for (const Case& c : cases) {
        // strokeTerms reports through this out-parameter when it returns nullopt. The assert then
        // stops the loop and prints the reason.
        QString error;
        const std::optional<double> t = strokeTerms(c.tgjc, c.mqzk, c.shfs, &error);
        ASSERT_TRUE(t.has_value()) << error.toStdString();
        EXPECT_NEAR(*t, c.terms, 1e-12) << c.terms;
    }
}

// Occupation "农民", "工人" and "体力劳动" give -0.77, and any other text, even an empty one, gives 2.18.
// An absent occupation adds 0. Smoking "是" gives 1.68, while "否", occasional and former all give
// -0.37. A family history gives 6.3.
TEST(DiabetesIndex, Terms)
{
    struct Case
    {
        QVariantMap tgjc, mqzk, shfs;
        double terms;
    };
    const Case cases[] = {
        {{}, {}, {}, 0},
        {{{"zhiy", "农民"}}, {}, {{"shifxy", "否"}}, -0.77 - 0.37},
        {{{"zhiy", "工人"}}, {}, {}, -0.77},
        {{{"zhiy", "体力劳动"}}, {}, {}, -0.77},
        {{{"zhiy", "教师"}}, {}, {}, 2.18},
        {{{"zhiy", ""}}, {}, {}, 2.18},
        {{}, {{"jiazs_2tnb", "母"}}, {}, 6.3},
        {{}, {{"jiazs_2tnb", "0"}}, {}, 0},
        {{}, {}, {{"shifxy", "是"}}, 1.68},
        {{}, {}, {{"shifxy", "偶吸"}}, -0.37},
        {{}, {}, {{"shifxy", "已戒"}}, -0.37},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(diabetesTerms(c.tgjc, c.mqzk, c.shfs), c.terms, 1e-12) << c.terms;
}

// Each row reads as {inclusive upper bound, value for 男, value for 女}. The first row whose bound
// is at or above the number is chosen: 41 falls to the second row, and 45.5 for a woman gives 20.
TEST(BandLookup, InclusiveUpperBoundsAndSex)
{
    const QList<BandRow> rows{{40, 1, 10}, {50, 2, 20}, {60, 3, 30}};
    struct Case
    {
        double number;
        const char* sex;
        double value;
    };
    // A number above every bound, any sex text other than exact "男" or "女", and an empty table
    // each give 0.
    const Case cases[] = {
        {40, "男", 1},  {41, "男", 2},    {60, "男", 3}, {61, "男", 0}, {-10000, "男", 1},
        {40, "女", 10}, {45.5, "女", 20}, {40, "", 0},   {40, "M", 0},  {40, "男 ", 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(bandValue(rows, c.number, QString::fromUtf8(c.sex)), c.value)
            << c.number << c.sex;
    EXPECT_DOUBLE_EQ(bandValue({}, 40, "男"), 0.0);
}

// The row is the first age bound at or above the age, and the column the first height at or above
// the height. Age 31 takes the row of 60, and height 160.01 takes the 170 column, giving 62.
TEST(IdealWeight, RowThenColumn)
{
    IdealWeightTable t;
    t.heights = {150, 160, 170};
    t.ageBounds = {30, 60};
    t.weights = {{50, 55, 60}, {52, 57, 62}};
    EXPECT_DOUBLE_EQ(idealWeight(t, 30, 160), 55);
    EXPECT_DOUBLE_EQ(idealWeight(t, 31, 160.01), 62);
    EXPECT_DOUBLE_EQ(idealWeight(t, 0, 0), 50);
    // Past the last column or row, the lookup gives 0 rather than the nearest cell.
    EXPECT_DOUBLE_EQ(idealWeight(t, 30, 170.5), 0) << "taller than every column";
    EXPECT_DOUBLE_EQ(idealWeight(t, 61, 150), 0) << "older than every row";
    EXPECT_DOUBLE_EQ(heightInCentimetres(1.72), 172.0);
    EXPECT_DOUBLE_EQ(heightInCentimetres(1.15), 115.0);
    EXPECT_DOUBLE_EQ(heightInCentimetres(QVariant()), 0.0);
}

// The labels joined by spaces pin both the count and the order of the sixteen questions.
TEST(DietGrades, EveryQuestionInOrder)
{
    QStringList labels;
    for (const DietQuestion& q : dietQuestions())
        labels << q.label;
    EXPECT_EQ(
        labels.join(' ').toStdString(),
        "主食 豆类 奶类 蔬菜 水果 猪肉 鱼肉 鸡鸭 果仁 菌类 白酒 果酒 蛋类 植物油 食盐 餐量分配");

    struct Case
    {
        const char* column;
        QVariant answer;
        int grade;
    };
    // Unknown, blank or null answers grade 0, as do near misses such as "400克" without "≥" and
    // "<5克" where the offered text uses "≤".
    const Case cases[] = {
        {"zufsbl", "主食为主", 3},   {"zufsbl", "主副食各半", 2},
        {"zufsbl", "主食为辅", 2},   {"zufsbl", "副食为主", 1},
        {"zufsbl", "半主食为辅", 0}, {"douzpsrl", "每天吃", 3},
        {"douzpsrl", "经常吃", 3},   {"naizpsrl", "不吃", 1},
        {"meitsc", "250-350克", 2},  {"meitsc", "100-200克", 2},
        {"meitsc", "<100克", 1},     {"meitsg", "150-200克", 2},
        {"meitsg", "≤100克", 2},     {"meitzyr", "≥400克", 5},
        {"meityxb", ">300克", 5},    {"meitjye", "不吃", 1},
        {"meitgr", ">100克", 4},     {"meitjl", "1-2次", 3},
        {"meitbj", "不喝", 3},       {"meitbj", "100克左右", 3},
        {"meitbj", ">250克", 5},     {"meitgj", "≤100克", 2},
        {"meitjd", "≥3个", 5},       {"meitzwy", "25-50克", 4},
        {"meitsy", ">12克", 5},      {"meitjcfp", "3(早):4(中):3(晚)", 3},
        {"meitsc", "   ", 0},        {"meitsc", QVariant(), 0},
        {"meitsc", "400克", 0},      {"meitsy", "<5克", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dietGrade(c.column, c.answer), c.grade) << c.column << " " << s(c.answer);
}

// The limits fall with age and depend on sex: a woman of 50 gets the limits of a man of 40. Age 45
// in the worked example lies between, at 105–122.
TEST(Exercise, HeartRateLimitsAndEnergyFactor)
{
    struct Rate
    {
        const char* sex;
        qint64 age, lower, upper;
    };
    for (const Rate& r :
         {Rate{"男", 40, 108, 126}, Rate{"女", 50, 108, 126}, Rate{"男", 50, 102, 119},
          Rate{"男", 0, 132, 154}, Rate{"女", 30, 120, 140}}) {
        const HeartRate hr = effectiveHeartRate(QString::fromUtf8(r.sex), r.age);
        EXPECT_EQ(hr.lower, r.lower) << r.sex << r.age;
        EXPECT_EQ(hr.upper, r.upper) << r.sex << r.age;
    }
    struct Factor
    {
        const char* sex;
        qint64 age;
        double q;
    };
    // The factor bands for men are 18–30, 31–60 and 61–100, with different factors for women.
    // Outside 18–100 the factor falls back to 1.0.
    for (const Factor& f : {Factor{"男", 17, 1.0}, Factor{"男", 18, 15.2}, Factor{"男", 30, 15.2},
                            Factor{"男", 31, 11.5}, Factor{"男", 60, 11.5}, Factor{"男", 61, 13.4},
                            Factor{"男", 100, 13.4}, Factor{"男", 101, 1.0}, Factor{"女", 30, 14.6},
                            Factor{"女", 31, 8.6}, Factor{"女", 61, 10.4}, Factor{"女", 101, 1.0}})
        EXPECT_DOUBLE_EQ(energyFactor(QString::fromUtf8(f.sex), f.age), f.q) << f.sex << f.age;
    // Activities are split on the ASCII comma only, so the full-width comma below makes the whole
    // text one unknown answer.
    EXPECT_DOUBLE_EQ(activityFactor("太极拳,上楼梯"), 0.3);
    EXPECT_DOUBLE_EQ(activityFactor("打篮球,快跑"), 0.5);
    EXPECT_DOUBLE_EQ(activityFactor("太极拳，上楼梯"), 0.0) << "full-width comma is another answer";
    EXPECT_DOUBLE_EQ(activityFactor(QVariant()), 0.0);
}

TEST(Exercise, WorkedExample)
{
    // The expected 246 agrees with (80−65)×1.1×11.5×1.3 = 246.7, cut to a whole number. Here 11.5
    // is the energy factor of a man of 45 and 1.3 adds the 0.3 activity factor.
    const ExercisePrescription p = prescribeExercise("男", 45, 80, 65, 0.3);
    EXPECT_EQ(p.energy, 246);
    EXPECT_EQ(p.jianyydl, "246千卡左右");
    // The first entry is walking: 246×550/1000 = 135 in integer division. The seven entries appear
    // in the same order on the lines below.
    EXPECT_EQ(p.minutes, (QList<qint64>{135, 49, 22, 80, 30, 58, 41}));
    EXPECT_EQ(p.yundfs, "快走、骑自行车、羽毛球、跳舞等同等强度的运动方式。");
    EXPECT_EQ(p.yundqd, "有效心率：105-122次/分");
    const QStringList lines = p.yundsj.split('\n');
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines.at(0), QString(QChar(0x3000)) + "建议您的运动（或同等强度）类型和时间为：");
    EXPECT_EQ(lines.at(3), QString(QChar(0x3000)) + "慢跑：22分钟");
    EXPECT_EQ(lines.at(7), QString(QChar(0x3000)) + "打网球：41分钟");
    EXPECT_TRUE(lines.at(8).contains("每月下降1～2公斤"));
}

// What a physician would strike out: a normal weight told to burn calories, a sitting activity
// called exercise, hours of walking a day, brisk sport after a stroke.
TEST(Exercise, FitsThePerson)
{
    const char* sitting[] = {"驾驶", "打字", "玩牌", "插花"};
    // Energies from 1 upward always get a form without sitting activities, and 0 gets none.
    for (qint64 e : {1, 99, 100, 199, 200, 300, 301, 900}) {
        EXPECT_FALSE(exerciseForm(e).isEmpty()) << e;
        for (const char* word : sitting)
            EXPECT_FALSE(exerciseForm(e).contains(word)) << e << word;
    }
    EXPECT_EQ(exerciseForm(0), "");

    // A normal body mass index keeps its weight and gets the weekly 150 minutes, even above
    // the ideal weight of the table (a BMI of 21 was told to burn 26 kcal a day).
    for (double bmi : {18.5, 21.0, 23.99}) {
        // Weight 60 is above the ideal 58, yet a body mass index from 18.5 to 23.99 keeps the
        // weight and sets no energy and no minutes.
        const ExercisePrescription keep = prescribeExercise("女", 30, 60.0, bmi, 58, 0.2);
        EXPECT_EQ(keep.jianyydl, "保持现有体重") << bmi;
        EXPECT_EQ(keep.energy, 0);
        EXPECT_TRUE(keep.minutes.isEmpty());
        EXPECT_TRUE(keep.yundsj.contains("150分钟")) << bmi;
        EXPECT_EQ(keep.yundqd, "有效心率：120-140次/分");
    }
    // Overweight: the energy of the excess, at least 150 and at most 300 kcal a day; exactly
    // 100 must not lose a kilocalorie to rounding error on the way.
    struct Case
    {
        qint64 age;
        double weight, ideal, activity;
        qint64 formula, energy;
    };
    // The cases are built so the excess energy lands on known values. (100/1.1+1 − 1)×1.1 is
    // exactly 100 and is lifted to the floor of 150. A 0.01 kg excess gives formula 0, also lifted
    // to 150. 1504 is capped at 300.
    for (const Case& c : {Case{0, 100.0 / 1.1 + 1, 1, 0, 100, 150}, Case{40, 65.01, 65, 0, 0, 150},
                          Case{45, 80, 65, 0.3, 246, 246}, Case{25, 130, 70, 0.5, 1504, 300}}) {
        const ExercisePrescription p =
            prescribeExercise("男", c.age, c.weight, 26.0, c.ideal, c.activity);
        EXPECT_EQ(p.formulaEnergy, c.formula) << c.weight;
        EXPECT_EQ(p.energy, c.energy) << c.weight;
        EXPECT_EQ(p.jianyydl, QString::number(c.energy) + "千卡左右");
        ASSERT_EQ(p.minutes.size(), 7);
        // The walking minutes follow energy×550/1000, so the 300 kcal cap gives at most 165
        // minutes.
        EXPECT_EQ(p.minutes.first(), c.energy * 550 / 1000) << "walking";
        EXPECT_LE(p.minutes.first(), 165);
        for (const char* word : sitting)
            EXPECT_FALSE(p.yundsj.contains(word)) << word;
    }

    // After a stroke or from 80: light activities only, the lower heart rates.
    EXPECT_TRUE(needsLightExercise({{"naoxs", "脑血栓"}}, 70));
    // A stroke answer alone, or an age of 80 alone, calls for light exercise; 79 with the stroke
    // answer unticked does not.
    EXPECT_TRUE(needsLightExercise({{"naocx", "脑出血"}}, 50));
    EXPECT_TRUE(needsLightExercise({}, 80));
    EXPECT_FALSE(needsLightExercise({{"naoxs", "0"}}, 79));
    const ExercisePrescription light = prescribeExercise("男", 70, 80.0, 27.0, 65, 0.3, true);
    // Light exercise gives 150 kcal and a single walking entry: 150×550/1000 = 82.5, cut to 82.
    EXPECT_EQ(light.energy, 150);
    EXPECT_EQ(light.minutes, QList<qint64>{82});
    EXPECT_TRUE(light.yundfs.contains("散步"));
    EXPECT_FALSE(light.yundsj.contains("慢跑"));
    EXPECT_TRUE(light.yundqd.contains("不气喘"));
    const ExercisePrescription lightKeep = prescribeExercise("女", 82, 50.0, 22.0, 55, 0.2, true);
    EXPECT_EQ(lightKeep.jianyydl, "保持现有体重");
    EXPECT_TRUE(lightKeep.yundsj.contains("征求医生意见"));

    // The thin advice is for a body mass index below 18.5 only, whatever the ideal weight.
    for (double bmi : {18.49, 16.0}) {
        // The ideal weight 65 is far above the weight, yet only the body mass index decides the
        // thin advice. The thin text breaks its sentence with "\n\r" between two ideographic-space
        // indents.
        const ExercisePrescription thin = prescribeExercise("女", 50, 45.0, bmi, 65, 0.5);
        EXPECT_EQ(thin.jianyydl, "您的体重偏瘦!") << bmi;
        EXPECT_EQ(thin.energy, 0);
        EXPECT_EQ(thin.yundfs, "请增加膳食营养，结合体力选择适当的运动方式。");
        EXPECT_EQ(thin.yundsj, QString(2, QChar(0x3000)) +
                                   "请您增加膳食营养，结合自身体质情况选择适当的运\n\r" +
                                   QChar(0x3000) + "动时间！");
        EXPECT_EQ(thin.yundqd, "有效心率：108-126次/分");
    }
    // No ideal weight (no table cell) computes no energy; no weight measured gives no verdict.
    EXPECT_EQ(prescribeExercise("男", 40, 90.0, 27.0, 0, 0.2).energy, 0);
    // Without weight and body mass index there is no verdict or energy, but the heart-rate limits
    // still come from sex and age alone.
    const ExercisePrescription unmeasured =
        prescribeExercise("男", 40, std::nullopt, std::nullopt, 65, 0.2);
    EXPECT_EQ(unmeasured.jianyydl, "身高体重未测");
    EXPECT_EQ(unmeasured.energy, 0);
    EXPECT_EQ(unmeasured.yundqd, "有效心率：108-126次/分");
}

// Both limits are inclusive. A waist value inside a two-sided range reads "不超标", and one above it
// reads "↑". With only an upper limit, a waist value at or below it reads "正常".
TEST(ExamJudgement, LimitsInclusiveAndWaist)
{
    const ReferenceRange both{2.84, 5.68, "mmol/L"};
    const ReferenceRange minOnly{1.14, std::nullopt, "mmol/L"};
    const ReferenceRange maxOnly{std::nullopt, 85, "cm"};
    const ReferenceRange none{};
    struct Case
    {
        QVariant value;
        ReferenceRange range;
        bool waist;
        QVariant judgement;
    };
    // An upper limit stretches to just below its next step at its own decimals: 85 covers 85.9,
    // 5.68 covers 5.689, 23.99 covers 23.999, and "420" covers "420.5". A lower limit has no such
    // slack, so 3.89 is below 3.9. Texts are trimmed before parsing, so " 421 " reads as 421. A
    // range with no limits gives a null judgement.
    const Case cases[] = {
        {2.84, both, false, "正常"},
        {5.68, both, false, "正常"},
        {2.83, both, false, "↓"},
        {5.69, both, false, "↑"},
        {4.0, both, true, "不超标"},
        {90.0, both, true, "↑"},
        {1.14, minOnly, false, "正常"},
        {1.13, minOnly, false, "↓"},
        {99.0, minOnly, false, "正常"},
        {80.0, maxOnly, true, "正常"},
        {85.0, maxOnly, true, "正常"},
        // An upper limit covers every value below its next step at the limit's decimals; a
        // lower limit covers itself and above.
        {85.9, maxOnly, true, "正常"},
        {86.0, maxOnly, true, "↑"},
        {5.689, both, false, "正常"},
        {6.05, ReferenceRange{3.9, 6.0, "mmol/L"}, false, "正常"},
        {6.1, ReferenceRange{3.9, 6.0, "mmol/L"}, false, "↑"},
        {7.75, ReferenceRange{3.9, 7.7, "mmol/L"}, false, "正常"},
        {3.89, ReferenceRange{3.9, 7.7, "mmol/L"}, false, "↓"},
        {23.999, ReferenceRange{18.5, 23.99, ""}, false, "正常"},
        {24.0, ReferenceRange{18.5, 23.99, ""}, false, "↑"},
        {0.95, ReferenceRange{1.0, std::nullopt, "mmol/L"}, false, "↓"},
        {"420.5", ReferenceRange{150, 420, ""}, false, "正常"},
        {4.0, none, false, QVariant()},
        {QVariant(), both, false, "未测"},
        {" ", both, false, "未测"},
        {"380", ReferenceRange{150, 420, ""}, false, "正常"},
        {" 421 ", ReferenceRange{150, 420, ""}, false, "↑"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(judgeValue(c.value, c.range, c.waist), c.judgement) << s(c.value);
    }
    // A text where a number belongs was not measured.
    for (const char* text : {"偏高", "未查", "未测"}) {
        // Text where a number belongs reads as not measured, and produces no abnormal text.
        EXPECT_EQ(judgeValue(text, both, false), "未测") << text;
        EXPECT_EQ(abnormalText("血尿酸", text, both), "") << text;
    }

    // Only some columns, such as the waist, take a sex suffix, and only for exact "男" or "女". An
    // empty sex keeps the bare name.
    EXPECT_EQ(referenceName("yaow", "男"), "yaow_nan");
    EXPECT_EQ(referenceName("yaow", "女"), "yaow_nv");
    EXPECT_EQ(referenceName("yaow", ""), "yaow");
    EXPECT_EQ(referenceName("zongdgc", "男"), "zongdgc");
}

// The text is the indicator name followed by high or low. A value at a limit, null or empty gives
// an empty text. A range with no limits gives a null rather than an empty text.
TEST(ExamJudgement, AbnormalIndicatorTexts)
{
    const ReferenceRange both{2.84, 5.68, "mmol/L"};
    struct Case
    {
        QVariant value;
        ReferenceRange range;
        QVariant text;
    };
    const Case cases[] = {
        {6.2, both, "总胆固醇偏高"},
        {2.0, both, "总胆固醇偏低"},
        {5.68, both, ""},
        {QVariant(), both, ""},
        {"", both, ""},
        {1.0, ReferenceRange{1.14, std::nullopt, ""}, "总胆固醇偏低"},
        {9.0, ReferenceRange{1.14, std::nullopt, ""}, ""},
        {9.0, ReferenceRange{std::nullopt, 3.1, ""}, "总胆固醇偏高"},
        {9.0, ReferenceRange{}, QVariant()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(abnormalText("总胆固醇", c.value, c.range), c.text) << s(c.value);
}

// A value counts when BMI ≥ 25, triglycerides ≥ 1.7, systolic ≥ 130 or diastolic ≥ 85, or fasting
// glucose ≥ 5.6. An HDL of 0.95 counts for a woman but not for a man, and 1.0 still counts for a
// woman. With an empty sex, even 0.5 does not count.
TEST(Metabolic, CountsAndLevels)
{
    struct Case
    {
        QVariantMap tgjc;
        int count;
    };
    const QVariantMap healthyMan{{"xingb", "男"}, {"gaomdzdb", 1.5}};
    // Takes base by value and returns the merged copy, so healthyMan stays unchanged for the next
    // case.
    auto with = [&](QVariantMap base, const QVariantMap& more) {
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            base.insert(it.key(), it.value());
        return base;
    };
    const Case cases[] = {
        {healthyMan, 0},
        {with(healthyMan, {{"tizzs", 25.0}}), 1},
        {with(healthyMan, {{"tizzs", 24.9}}), 0},
        {with(healthyMan, {{"ganysz", 1.7}}), 1},
        {with(healthyMan, {{"shousy", 130}, {"shuzy", 80}}), 1},
        {with(healthyMan, {{"shousy", 129}, {"shuzy", 85}}), 1},
        {with(healthyMan, {{"shousy", 129}, {"shuzy", 84}}), 0},
        {with(healthyMan, {{"kongfxt", 5.6}}), 1},
        {{{"xingb", "男"}, {"gaomdzdb", 0.95}}, 0},
        {{{"xingb", "女"}, {"gaomdzdb", 0.95}}, 1},
        // values not measured never count, however low a missing HDL would read
        {{{"xingb", "男"}}, 0},
        {{{"xingb", "女"}, {"tizzs", 27.0}, {"ganysz", 2.0}, {"shousy", 135}, {"shuzy", 80}}, 3},
        {{{"xingb", "女"}, {"tizzs", 27.0}, {"ganysz", 2.0}, {"gaomdzdb", "未查"}}, 2},
        {{{"xingb", ""}, {"gaomdzdb", 0.5}}, 0},
        {{{"xingb", "女"},
          {"tizzs", 30.0},
          {"ganysz", 2.0},
          {"gaomdzdb", 1.0},
          {"shousy", 140},
          {"kongfxt", 7.0}},
         5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(metabolicCount(c.tgjc), c.count) << c.count;
    // The borders shown are between 2 and 3, 3 and 4, and 4 and 5. Counts 0 to 2 share the "no
    // disorder" text.
    const std::pair<int, const char*> levels[] = {{0, "目前没有代谢紊乱现象"},
                                                  {2, "目前没有代谢紊乱现象"},
                                                  {3, "危险"},
                                                  {4, "I高度危险"},
                                                  {5, "II高度危险"}};
    for (const auto& [count, level] : levels)
        EXPECT_EQ(metabolicLevel(count).toStdString(), level);

    // The values not measured are named; pressure counts as measured when one value meets it.
    EXPECT_EQ(metabolicUnmeasured({{"xingb", "男"}, {"tizzs", 22.0}, {"shousy", 120}}),
              (QStringList{"甘油三酯", "高密度脂蛋白胆固醇", "血压", "空腹血糖"}));
    // A blank triglyceride text counts as not measured. The names come in a fixed order: body mass
    // index, triglycerides, HDL, pressure, fasting glucose.
    EXPECT_EQ(metabolicUnmeasured({{"xingb", "男"}, {"shousy", 135}, {"ganysz", " "}}),
              (QStringList{"体重指数", "甘油三酯", "高密度脂蛋白胆固醇", "空腹血糖"}));
    const QVariantMap all{{"xingb", "女"}, {"tizzs", 22.0}, {"ganysz", 1.0}, {"gaomdzdb", 1.3},
                          {"shousy", 120}, {"shuzy", 80},   {"kongfxt", 5.0}};
    EXPECT_TRUE(metabolicUnmeasured(all).isEmpty());
    EXPECT_TRUE(metabolicUnmeasuredText(all).isEmpty());
    // The text form names each missing value. A row holding only the sex lists HDL among them.
    EXPECT_TRUE(metabolicUnmeasuredText({{"xingb", "女"}}).contains("高密度脂蛋白胆固醇"));
}

TEST(ExamJudgement, PrintedRanges)
{
    // Bounds print with the decimals seen here, 6.0 keeping its zero. A lower bound alone prints
    // with "≥".
    EXPECT_EQ(rangeText({3.9, 6.0, "mmol/L"}), "3.9～6.0mmol/L");
    EXPECT_EQ(rangeText({0.56, 1.69, "mmol/L"}), "0.56～1.69mmol/L");
    EXPECT_EQ(rangeText({90, 139, "mmHg"}), "90～139mmHg");
    EXPECT_EQ(rangeText({1.0, std::nullopt, "mmol/L"}), "≥1.0mmol/L");
    // A lower bound of 0 with an upper bound prints as upper-only "≤", and an empty range prints
    // nothing.
    EXPECT_EQ(rangeText({0, 89.9, "cm"}), "≤89.9cm");
    EXPECT_EQ(rangeText({}), "");
}

// People who already have the disease are told so; the measured cut-points of diabetes count
// too, a value just below them does not.
TEST(Diseases, StatementsForPeopleWhoHaveThem)
{
    // A ticked type 1 or type 2 answer is stated as an existing disease without any measurement.
    EXPECT_TRUE(diabetesStatement({{"erxtnb", "2型糖尿病"}}, {}).contains("已患有2型糖尿病"));
    EXPECT_TRUE(diabetesStatement({{"yixtnb", "1型糖尿病"}}, {}).contains("1型糖尿病"));
    // A fasting glucose of 7.9 with the disease unticked is stated with its value and the
    // diagnostic cut-point.
    const QString measured = diabetesStatement({{"erxtnb", "0"}}, {{"kongfxt", 7.9}});
    EXPECT_TRUE(measured.contains("空腹血糖7.9mmol/L")) << measured.toStdString();
    EXPECT_TRUE(measured.contains("诊断切点"));
    EXPECT_TRUE(diabetesStatement({}, {{"canhexsxt", 11.1}}).contains("餐后2小时血糖11.1"));
    EXPECT_TRUE(diabetesStatement({}, {{"tanghxhdb", 6.5}}).contains("糖化血红蛋白6.5%"));
    // Values just under the cut-points (6.9 and 11.0) and a text in place of HbA1c produce no
    // statement.
    EXPECT_TRUE(diabetesStatement({{"erxtnb", "0"}, {"yixtnb", "0"}},
                                  {{"kongfxt", 6.9}, {"canhexsxt", 11.0}, {"tanghxhdb", "未查"}})
                    .isEmpty());
    // The coronary and stroke statements follow the ticked condition answers only; unticked "0"
    // answers give an empty text.
    EXPECT_TRUE(coronaryStatement({{"guanxb", "冠心病"}}).contains("已患有冠心病"));
    EXPECT_TRUE(coronaryStatement({{"guanxb", "0"}}).isEmpty());
    EXPECT_TRUE(strokeStatement({{"naocx", "脑出血"}}).contains("曾患脑出血"));
    EXPECT_TRUE(strokeStatement({{"naoxs", "脑血栓"}}).contains("脑血栓"));
    EXPECT_TRUE(strokeStatement({{"naocx", "0"}, {"naoxs", "0"}}).isEmpty());
}

TEST(LifestyleItems, TextAndNumbers)
{
    // The first lifestyle item is TC, and a missing, empty or "未查" value prints as not measured.
    const LifestyleItem& tc = lifestyleItems().at(0);
    EXPECT_EQ(lifestyleText(tc, 6.2, "mmol/L"), "您的TC是：6.2mmol/L");
    for (const QVariant& missing : {QVariant(), QVariant(""), QVariant("未查")})
        EXPECT_EQ(lifestyleText(tc, missing, "mmol/L"), "您的TC是：未测");
    // A text value such as a fatty-liver grade passes through unchanged and with no unit.
    EXPECT_EQ(lifestyleText(lifestyleItems().at(6), "轻度", ""), "您的脂肪肝：轻度");
    // Trailing zeros are dropped, so 85.0 prints "85", and a text passes through as it is.
    EXPECT_EQ(shortestText(85.0), "85");
    EXPECT_EQ(shortestText(5.2), "5.2");
    EXPECT_EQ(shortestText(QVariant()), "");
    EXPECT_EQ(shortestText("轻度"), "轻度");
    // At most fifteen significant digits are printed. This strips the floating-point tail of
    // 13.404, the coronary worked example, and prints fifteen threes for one third.
    EXPECT_EQ(indexText(13.404000000000002), "13.404");
    EXPECT_EQ(indexText(1.0 / 3.0), "0.333333333333333");
    // Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4. The cholesterol lookup relies on the
    // same rounding.
    EXPECT_EQ(roundHalfEven(2.5), 2.0);
    EXPECT_EQ(roundHalfEven(3.5), 4.0);
}

// Only factors off their target are changed, and only those the index uses: a value not
// measured, at its limit or below it, a former smoker and a drinking amount in words stay.
TEST(Attainable, FactorsOffTargetOnly)
{
    // The reference ranges that decide whether a measured factor is off target.
    const QHash<QString, ReferenceRange> ranges{
        {"shousy", {90, 139, "mmHg"}},       {"shuzy", {60, 90, "mmHg"}},
        {"zongdgc", {2.84, 5.19, "mmol/L"}}, {"ganysz", {0.56, 1.69, "mmol/L"}},
        {"tizzs", {18.5, 23.99, ""}},        {"gaomdzdb", {1.0, std::nullopt, "mmol/L"}}};
    // Joins each factor as "name=target" with '|', so one string shows which factors an index
    // changes and in what order.
    auto names = [&](RiskIndexKind kind, const QVariantMap& tgjc, const QVariantMap& shfs) {
        QStringList out;
        for (const ModifiableFactor& f : modifiableFactors(kind, {tgjc, {}, shfs}, ranges))
            out << f.name + QLatin1Char('=') + f.target;
        return out.join(QLatin1Char('|')).toStdString();
    };
    // Cholesterol 5.19 sits exactly at its upper limit and so stays. HDL 0.8 is below its lower
    // limit but is not offered by any index here. Triglycerides arrive as the text "2.0" and are
    // still parsed.
    const QVariantMap high{{"shousy", 150},   {"shuzy", 85},   {"zongdgc", 5.19},
                           {"ganysz", "2.0"}, {"tizzs", 26.0}, {"gaomdzdb", 0.8}};
    const QVariantMap smoker{{"shifxy", "偶吸"}, {"shifyj", "是"}, {"meirjl", "100"}};
    // The coronary index changes pressure, triglycerides, body mass index and smoking. Occasional
    // smoking counts as smoking, and drinking is not a coronary factor.
    EXPECT_EQ(names(RiskIndexKind::Coronary, high, smoker),
              "血压=<140/90mmHg|甘油三酯=≤1.69mmol/L|体重指数=≤23.99|吸烟=不吸烟");
    // The stroke index changes pressure, smoking and drinking, because 100 is above the 60 a day
    // that earns a term.
    EXPECT_EQ(names(RiskIndexKind::Stroke, high, smoker),
              "血压=<140/90mmHg|吸烟=不吸烟|饮酒=每日酒精≤15克");
    // The diabetes index changes only body mass index and smoking.
    EXPECT_EQ(names(RiskIndexKind::Diabetes, high, smoker), "体重指数=≤23.99|吸烟=不吸烟");
    const QVariantMap unmeasured{{"shousy", QVariant()}, {"zongdgc", "未测"}, {"tizzs", ""}};
    const QVariantMap former{{"shifxy", "已戒"}, {"shifyj", "是"}, {"meirjl", "二两"}};
    // Null, "未测" and empty values are not measured, a former smoker is already off target, and a
    // drinking amount in words cannot be compared, so nothing is offered.
    EXPECT_EQ(names(RiskIndexKind::Coronary, unmeasured, former), "");
    EXPECT_EQ(names(RiskIndexKind::Stroke, unmeasured, former), "");

    // Only the changed values are replaced; the diastolic pressure at its limit stays.
    const QList<ModifiableFactor> f =
        modifiableFactors(RiskIndexKind::Coronary, {high, {}, smoker}, ranges);
    // Only the changed values are replaced: systolic 150 drops to 139 while diastolic 85 stays,
    // since it already meets <140/90.
    const IndexInputs all = withFactors({high, {}, smoker}, f);
    EXPECT_EQ(all.tgjc.value("shousy").toDouble(), 139);
    EXPECT_EQ(all.tgjc.value("shuzy").toInt(), 85);
    // The triglyceride text "2.0" becomes the upper limit 1.69 as a number.
    EXPECT_EQ(all.tgjc.value("ganysz").toDouble(), 1.69);
    // Stopping smoking sets the answer to "否" and clears the cigarette count.
    EXPECT_EQ(all.shfs.value("shifxy").toString(), "否");
    EXPECT_TRUE(all.shfs.value("xiyzs").isNull());
    EXPECT_EQ(all.shfs.value("meirjl").toString(), "100") << "not a coronary factor";

    // The guideline's stricter target with diabetes or after a stroke: 85 is then too high.
    for (const QVariantMap& mqzk :
         {QVariantMap{{"erxtnb", "2型糖尿病"}}, QVariantMap{{"naoxs", "脑血栓"}},
          QVariantMap{{"yixtnb", "1型糖尿病"}}}) {
        // A diabetes answer or a stroke answer switches to the stricter <130/80 target, which then
        // catches the diastolic 85.
        const QList<ModifiableFactor> strict =
            modifiableFactors(RiskIndexKind::Stroke, {high, mqzk, {}}, ranges);
        ASSERT_FALSE(strict.isEmpty());
        EXPECT_EQ(strict.first().target, "<130/80mmHg");
        const IndexInputs at = withFactors({high, mqzk, {}}, {strict.first()});
        // The stricter target sets the pressures one below it, 129 and 79.
        EXPECT_EQ(at.tgjc.value("shousy").toInt(), 129);
        EXPECT_EQ(at.tgjc.value("shuzy").toInt(), 79);
    }
    // 139/89 meets the general target; 140 does not.
    EXPECT_EQ(names(RiskIndexKind::Coronary, {{"shousy", 139}, {"shuzy", 89}}, {}), "");
    // A systolic of 140 alone is enough to miss the general target.
    EXPECT_EQ(names(RiskIndexKind::Coronary, {{"shousy", 140}, {"shuzy", 70}}, {}),
              "血压=<140/90mmHg");
}

// A rule that compares against a text the questionnaire no longer offers silently never fires:
// every answer the rules know must be one the operator can choose.
TEST(Rules, EveryAnswerARuleComparesAgainstIsOneTheFormsOffer)
{
    // Each compared answer names a table, a column and the text a rule tests against.
    const QList<ovantis::rules::ComparedAnswer> answers = ovantis::rules::comparedAnswers();
    // Guards against an empty list, on which the loop below would pass without checking anything.
    ASSERT_FALSE(answers.isEmpty());
    for (const ovantis::rules::ComparedAnswer& a : answers) {
        QStringList offered;
        // The occupation column takes its choices from the occupation list rather than from a
        // questionnaire section.
        if (a.table == QStringLiteral("qavo_jbxx") && a.column == QStringLiteral("zhiy")) {
            offered = ovantis::records::occupations();
        } else {
            const ovantis::records::Section* section = ovantis::records::sectionOf(a.table);
            ASSERT_NE(section, nullptr) << a.table.toStdString();
            const ovantis::records::Question* q = section->question(a.column);
            ASSERT_NE(q, nullptr) << a.table.toStdString() << "." << a.column.toStdString();
            // A tick box stores its caption when ticked.
            offered = q->kind == ovantis::records::AnswerKind::TickBox ? QStringList{q->caption}
                                                                       : q->answers;
        }
        // Each text must match an offered choice exactly, in keeping with the exact comparisons
        // the rules make.
        EXPECT_TRUE(offered.contains(a.text))
            << a.table.toStdString() << "." << a.column.toStdString() << " offers no \""
            << a.text.toStdString() << "\"";
    }
}
