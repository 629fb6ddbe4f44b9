// The questionnaire catalogue against the answer texts the analysis compares with, and
// against the tables that store them.

#include "EngineFixture.h"
#include "QuestionnaireCatalogue.h"

#include <QSqlField>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <map>

using namespace ovantis::records;

namespace {

// Every stored answer text, typed independently of the catalogue. \u escapes mark the
// characters that look like others: U+8893 (not 祖), full-width ＜ ＞, ≤ ≥.
const std::map<QString, QStringList>& expectedAnswers()
{
    // Keyed by column, with each list in the order the page offers its answers; the comparison is
    // an exact map equality, so order, spacing and each character all count.
    static const std::map<QString, QStringList> m{
        {"pilcd", {u"无疲劳 "_qs, u"稍微疲劳"_qs, u"很疲劳"_qs, u"非常疲劳"_qs}},
        {"tizbh", {u"增加"_qs, u"基本不变"_qs, u"下降"_qs, u"不清楚"_qs}},
        {"shifjtz", {u"是"_qs, u"否"_qs}},
        {"shifcxy", {u"未测"_qs, u"测过"_qs}},
        {"shifcxz", {u"未测"_qs, u"测过"_qs}},
        {"shiftt", {u"是"_qs, u"否"_qs}},
        {"shifbzc", {u"是"_qs, u"否"_qs}},
        {"jiazs_gxy",
         {u"\u8893父"_qs, u"\u7956母"_qs, u"父"_qs, u"母"_qs, u"兄"_qs, u"弟"_qs, u"姐"_qs,
          u"妹"_qs, u"姥爷"_qs, u"姥姥"_qs, u"其它"_qs}},
        {"zufsbl", {u"主食为主"_qs, u"主副食各半"_qs, u"主食为辅"_qs, u"副食为主"_qs}},
        {"douzpsrl", {u"每天吃"_qs, u"经常吃"_qs, u"偶尔吃"_qs, u"不吃"_qs}},
        {"naizpsrl", {u"每天吃"_qs, u"经常吃"_qs, u"偶尔吃"_qs, u"不吃"_qs}},
        {"meitsc", {u"<100克"_qs, u"100-200克"_qs, u"250-350克"_qs, u"\u2265400克"_qs}},
        {"meitsg", {u"不吃"_qs, u"\u2264100克"_qs, u"150-200克"_qs, u"\u2265250克"_qs}},
        {"meitjd", {u"<1个"_qs, u"1个"_qs, u"2个"_qs, u"\u22653个"_qs}},
        {"meitzyr", {u"\u226450克"_qs, u"50-100克"_qs, u"200-350克"_qs, u"\u2265400克"_qs}},
        {"meityxb", {u"<50克"_qs, u"50-100克"_qs, u"150-300克"_qs, u">300克"_qs}},
        {"meitjye", {u"不吃"_qs, u"100-150克"_qs, u"200-500克"_qs, u">500克"_qs}},
        {"meitgr", {u"\u226450克"_qs, u"50-75克"_qs, u">100克"_qs}},
        {"meitjl", {u"不吃"_qs, u"1-2次"_qs, u">3次"_qs}},
        {"meitbj", {u"不喝"_qs, u"100克左右"_qs, u"100-250克"_qs, u">250克"_qs}},
        {"meitgj", {u"\u2264100克"_qs, u"100-150克"_qs, u"200-300克"_qs, u">300克"_qs}},
        {"meitzwy", {u"\u226425克"_qs, u"25-50克"_qs, u">50克"_qs}},
        {"meitsy", {u"\u22645克"_qs, u"6-12克"_qs, u">12克"_qs}},
        {"meitjcfp", {u"不吃早餐"_qs, u"偶尔吃早餐"_qs, u"3(早):4(中):3(晚)"_qs}},
        {"zuozsj", {u"0小时"_qs, u"2-4小时"_qs, u"4-6小时"_qs, u"8小时"_qs}},
        {"chuxfs", {u"步行"_qs, u"骑自行车"_qs, u"乘车或驾车"_qs}},
        {"duanlfs",
         {u"散步,一般家务,乘车"_qs, u"太极拳,上楼梯"_qs, u"打网球,骑自行车"_qs, u"打篮球,快跑"_qs}},
        {"duanlcs", {u"\u22642次"_qs, u"2-4次"_qs, u"5-7次"_qs, u"\u22657次"_qs}},
        {"duanlsj",
         {u"\u22645分钟"_qs, u"5-15分钟"_qs, u"15-30分钟"_qs, u"30-60分钟"_qs, u"\u226560分钟"_qs}},
        {"beidxy", {u"经常"_qs, u"偶尔"_qs, u"很少"_qs, u"从无"_qs}},
        {"shifxy", {u"否"_qs, u"是"_qs, u"偶吸"_qs, u"已戒"_qs}},
        {"xiyzs", {u"1-5支"_qs, u"6-10支"_qs, u"11-20支"_qs, u"20支以上"_qs}},
        {"yanl", {u"1年内"_qs, u"1-5年"_qs, u"6-10年"_qs, u"11年以上"_qs}},
        {"shifyj", {u"是"_qs, u"否"_qs, u"很少"_qs, u"已戒"_qs}},
        {"shifjlcp", {u"大部分时间"_qs, u"比较多时间"_qs, u"小部分时间"_qs, u"没有此感觉"_qs}},
        {"shifcs", {u"大部分时间"_qs, u"比较多时间"_qs, u"小部分时间"_qs, u"没有此感觉"_qs}},
        {"shifzz", {u"是"_qs, u"否"_qs}},
        {"shuimzk", {u"很差"_qs, u"差"_qs, u"一般"_qs, u"良好"_qs}},
        {"shuimsj", {u"\uFF1C6小时"_qs, u"6-8小时"_qs, u"9-10小时"_qs, u"\uFF1E10小时"_qs}},
        {"shifay", {u"经常"_qs, u"偶尔"_qs, u"很少"_qs, u"无"_qs}},
        {"zuoxsfd", {u"是"_qs, u"否"_qs}},
        {"zhifg_bc", {u"无"_qs, u"轻度"_qs, u"中度"_qs, u"重度"_qs}},
    };
    return m;
}

// Tick boxes: caption = stored value.
const std::map<QString, QString>& expectedTicks()
{
    // A ticked box stores its caption as the value, so the caption here is the exact stored text.
    static const std::map<QString, QString> m{
        {"manxzqgy", u"慢性支气管炎"_qs},
        {"feiqz", u"肺气肿"_qs},
        {"xiaoc", u"哮喘"_qs},
        {"gaoxy", u"高血压"_qs},
        {"naocx", u"脑出血"_qs},
        {"naoxs", u"脑血栓"_qs},
        {"guanxb", u"冠心病"_qs},
        {"gaoxyxxzb", u"高血压性心脏病"_qs},
        {"feixb", u"肺心病"_qs},
        {"xiantxxzb", u"先天性心脏病"_qs},
        {"qitxzb", u"其他心脏病"_qs},
        {"yixtnb", u"1型糖尿病"_qs},
        {"erxtnb", u"2型糖尿病"_qs},
        {"ruxa", u"乳腺癌"_qs},
        {"qianlxa", u"前列腺癌"_qs},
        {"feia", u"肺癌"_qs},
        {"ruxzs", u"乳腺增生"_qs},
        {"qit", u"其他"_qs},
        {"yinjzl_bj", u"白酒"_qs},
        {"yinjzl_pj", u"啤酒"_qs},
        {"yinjzl_gj", u"果酒"_qs},
        {"yinjzl_qt", u"其他"_qs},
    };
    return m;
}

} // namespace

TEST(Catalogue, EveryStoredTextIsExact)
{
    // The catalogue is rebuilt in the same shapes as the expected maps: tick boxes by caption, and
    // listed answers by answer list.
    std::map<QString, QStringList> answers;
    std::map<QString, QString> ticks;
    for (const Section& sec : questionnaireSections()) {
        for (const Question& q : sec.questions) {
            if (q.kind == AnswerKind::TickBox)
                ticks[q.column] = q.caption;
            else if (!q.answers.isEmpty())
                answers[q.column] = q.answers;
        }
    }
    // The nine family-history lists all offer the same relatives.
    for (const char* c : {"jiazs_1tnb", "jiazs_2tnb", "jiazs_gxz", "jiazs_gxb", "jiazs_nzz",
                          "jiazs_ncx", "jiazs_nxs", "jiazs_fp"}) {
        // The eight other family-history lists must exist and equal jiazs_gxy, nine lists in all;
        // each is then erased, so the expected map lists the relatives only once.
        ASSERT_TRUE(answers.count(c)) << c;
        EXPECT_EQ(answers[c], answers["jiazs_gxy"]) << c;
        answers.erase(c);
    }
    // Map equality also fails on a column that is missing from the catalogue or extra in it, not
    // only on a wrong text.
    EXPECT_EQ(answers, expectedAnswers());
    EXPECT_EQ(ticks, expectedTicks());

    // The characters that are easy to get wrong, checked by code point.
    EXPECT_EQ(answers["pilcd"][0].back(), QChar(u' '));
    EXPECT_EQ(answers["jiazs_gxy"][0].front().unicode(), 0x8893);
    EXPECT_EQ(answers["jiazs_gxy"][1].front().unicode(), 0x7956);
    EXPECT_EQ(answers["shuimsj"][0].front().unicode(), 0xFF1C);
    EXPECT_EQ(answers["shuimsj"][3].front().unicode(), 0xFF1E);
    EXPECT_EQ(answers["duanlcs"][0].front().unicode(), 0x2264);
    EXPECT_EQ(answers["duanlcs"][3].front().unicode(), 0x2265);
    // duanlfs answers use the ASCII comma; a full-width comma U+FF0C looks the same but would not
    // compare equal with the stored text.
    for (const QString& a : answers["duanlfs"])
        EXPECT_FALSE(a.contains(QChar(0xFF0C))) << "full-width comma in " << a.toStdString();
}

TEST(Catalogue, PagesAndRequiredExaminationFieldsInOrder)
{
    QStringList pages, required;
    // Pages follow the order of questionnaireSections, five in all.
    for (const Section& sec : questionnaireSections())
        pages << sec.pageCaption;
    EXPECT_EQ(pages, QStringList({u"目前健康状况及家族史"_qs, u"膳 食 营 养"_qs, u"运 动 方 式"_qs,
                                  u"生活方式及习惯"_qs, u"体格检查及实验室检查"_qs}));
    // Required examination fields are read in catalogue order, so the expected list also fixes
    // their order, nine of them.
    for (const Question& q : sectionOf("qavo_tgjc")->questions)
        if (q.required)
            required << q.caption;
    EXPECT_EQ(required,
              QStringList({u"身高"_qs, u"体重"_qs, u"腰围"_qs, u"收缩压"_qs, u"舒张压"_qs,
                           u"总胆固醇"_qs, u"甘油三酯"_qs, u"空腹血糖"_qs, u"糖耐量"_qs}));
    // There are 18 tick columns in qavo_mqzk and 4 in qavo_shfs, the same columns that the
    // assessment save defaults to 0.
    EXPECT_EQ(sectionOf("qavo_mqzk")->tickBoxColumns().size(), 18);
    EXPECT_EQ(sectionOf("qavo_shfs")->tickBoxColumns().size(), 4);
}

class CatalogueSchema : public ovantis::test::EngineFixture
{
protected:
    // Built with a password and a named connection but without a data module; the schema is read
    // through db().
    CatalogueSchema()
        : EngineFixture(Setup()
                            .withPassword(QStringLiteral("admin-pass"))
                            .withConnection(QStringLiteral("test")))
    {
    }
};

// Every question's column exists in its table and can hold every answer the page offers.
TEST_P(CatalogueSchema, ColumnsExistAndHoldEveryAnswer)
{
    QSqlDatabase conn = db();
    for (const Section& sec : questionnaireSections()) {
        const QSqlRecord rec = conn.record(sec.table);
        // Each section's table must have its id column; a missing table gives an empty record, so
        // indexOf returns -1 and the assertion stops here.
        ASSERT_GE(rec.indexOf(sec.idColumn), 0) << sec.table.toStdString();
        for (const Question& q : sec.questions) {
            const int i = rec.indexOf(q.column);
            ASSERT_GE(i, 0) << sec.table.toStdString() << "." << q.column.toStdString();
            // QSqlField::length is -1 when the driver cannot tell and may be 0 for unbounded
            // types, so only a positive width is checked.
            const int width = rec.field(i).length();
            // A tick box stores its caption, so the caption is checked against the width along
            // with any listed answers.
            QStringList stored = q.answers;
            if (q.kind == AnswerKind::TickBox)
                stored << q.caption;
            for (const QString& a : stored) {
                if (width > 0) {
                    // size() counts UTF-16 units; every answer here lies in the basic plane, so it
                    // equals the character count, and 高血压性心脏病 counts as 7.
                    EXPECT_LE(a.size(), width) << q.column.toStdString();
                }
            }
        }
    }
}

// Instantiates the schema check for each engine, since the column widths come from each engine's
// own driver.
OVANTIS_ON_EVERY_ENGINE(CatalogueSchema);
