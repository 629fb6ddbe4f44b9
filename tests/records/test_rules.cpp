// Exercise verdict and body-mass index.

#include "PlausibleRanges.h"
#include "QuestionnaireRules.h"

#include <gtest/gtest.h>

using namespace ovantis::records;

TEST(ExerciseGrading, TableOfTypeAndFrequency)
{
    const QStringList types{u"散步,一般家务,乘车"_qs, u"太极拳,上楼梯"_qs, u"打网球,骑自行车"_qs,
                            u"打篮球,快跑"_qs};
    const QStringList freqs{u"\u22642次"_qs, u"2-4次"_qs, u"5-7次"_qs, u"\u22657次"_qs};
    const char16_t* expected[4][4] = {{u"不合适", u"一般", u"一般", u"一般"},
                                      {u"不合适", u"一般", u"合适", u"合适"},
                                      {u"不合适", u"一般", u"合适", u"合适"},
                                      {u"不合适", u"一般", u"一般", u"一般"}};
    for (int t = 0; t < 4; ++t)
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ(exerciseGrading(types[t], freqs[f], u"旧"_qs).toString(),
                      QString::fromUtf16(expected[t][f]))
                << t << "," << f;
}

TEST(ExerciseGrading, MissingTypeEmptiesUnknownPairKeeps)
{
    EXPECT_TRUE(exerciseGrading(QVariant(), u"5-7次"_qs, u"合适"_qs).isNull());
    EXPECT_TRUE(exerciseGrading(QString(), u"5-7次"_qs, u"合适"_qs).isNull());
    // Frequency not given, or a frequency typed with ASCII signs: the verdict stays.
    EXPECT_EQ(exerciseGrading(u"太极拳,上楼梯"_qs, QVariant(), u"一般"_qs).toString(), u"一般"_qs);
    EXPECT_TRUE(exerciseGrading(u"太极拳,上楼梯"_qs, QVariant(), QVariant()).isNull());
    EXPECT_EQ(exerciseGrading(u"太极拳,上楼梯"_qs, u"<=2次"_qs, u"一般"_qs).toString(), u"一般"_qs);
    // Full-width comma in the type is not the stored answer.
    EXPECT_EQ(exerciseGrading(u"太极拳，上楼梯"_qs, u"5-7次"_qs, QVariant()).isNull(), true);
}

TEST(BodyMassIndex, CutToFiveCharacters)
{
    struct Case
    {
        QVariant height, weight;
        QVariant expected; // invalid = no value
    } cases[] = {
        {1.8, 81, 25.0},
        {1.7, 65, 22.49},
        {1.75, 70, 22.85},
        {1.6, 50, 19.53},
        {"1.75", "70", 22.85}, // decimals read back as text
        {0, 70, QVariant()},
        {QVariant(), 70, QVariant()},
        {1.75, QVariant(), QVariant()},
        {2.0, 100, 25.0},
        {1.0, 100, 100.0},
        {0.5, 999, 3996.0},
    };
    for (const Case& c : cases) {
        const QVariant bmi = bodyMassIndex(c.height, c.weight);
        if (!c.expected.isValid()) {
            EXPECT_FALSE(bmi.isValid()) << c.height.toString().toStdString();
        } else {
            ASSERT_TRUE(bmi.isValid()) << c.height.toString().toStdString();
            EXPECT_DOUBLE_EQ(bmi.toDouble(), c.expected.toDouble())
                << c.height.toString().toStdString() << " " << c.weight.toString().toStdString();
        }
    }
    EXPECT_EQ(firstFiveCharacters(70 / (1.75 * 1.75)), u"22.85"_qs);
    EXPECT_EQ(firstFiveCharacters(25), u"25"_qs);
}

// The physiological ranges: one table with units; number boxes refuse what lies outside, text
// boxes the analysis reads as numbers only warn.
TEST(PlausibleRanges, MessagesNameTheRangeAndUnit)
{
    using namespace ovantis::records;
    const struct
    {
        const char* table;
        const char* column;
        QString text;
        QString message; // empty: accepted
    } cases[] = {
        {"qavo_tgjc", "sheng", "1.65", ""},
        {"qavo_tgjc", "sheng", " 2.5 ", ""},
        {"qavo_tgjc", "sheng", "", ""},
        {"qavo_tgjc", "sheng", "165", u"身高165超出合理范围(0.50-2.50 m),请核对单位和数值!"_qs},
        {"qavo_tgjc", "sheng", "0.49", u"身高0.49超出合理范围(0.50-2.50 m),请核对单位和数值!"_qs},
        {"qavo_tgjc", "tiz", "0", u"体重0超出合理范围(2-300 kg),请核对单位和数值!"_qs},
        {"qavo_jbxx", "nianl", "0", ""},
        {"qavo_jbxx", "nianl", "121", u"年龄121超出合理范围(0-120 岁),请核对单位和数值!"_qs},
        {"qavo_tgjc", "zongdgc", "0.5", ""},
        {"qavo_tgjc", "xuens", "abc", u"血尿酸“abc”不是有效数字,分析时不能使用,请核对!"_qs},
        {"qavo_shfs", "meirjl", "250", ""},
    };
    for (const auto& c : cases) {
        const PlausibleRange* r = plausibleRange(c.table, c.column);
        ASSERT_NE(r, nullptr) << c.column;
        EXPECT_EQ(implausibleValueMessage(*r, c.text), c.message)
            << c.column << " " << c.text.toStdString();
    }
    EXPECT_TRUE(plausibleRange("qavo_tgjc", "xuens")->warnOnly);
    EXPECT_FALSE(plausibleRange("qavo_tgjc", "sheng")->warnOnly);
    EXPECT_EQ(plausibleRange("qavo_tgjc", "tizzs"), nullptr); // derived, never typed
    for (const char* text : {".", "-", "1.2.3", "", " "})
        EXPECT_FALSE(numberFromText(text)) << text;
    EXPECT_EQ(numberFromText(" .5 "), 0.5);
}
