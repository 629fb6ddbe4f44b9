/*
 * Builds the questionnaire once as five sections. Each section is tied to its own table and lists
 * its questions in a fixed order, with their answer kind, caption, answers and group heading.
 * Small factory functions fill in a Question for each answer kind: choice group, tick box, text
 * box, drop-down or number box. The section builders call them in form order.
 * questionnaireSections keeps the result in a static vector, and Section::question,
 * tickBoxColumns, sectionOf and sectionTables search or walk it, returning pointers that stay
 * valid for the life of the program.
 */
#include "QuestionnaireCatalogue.h"

namespace ovantis::records {

namespace {

using QS = QString;

QString s(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// A group of answers of which one is picked. shortName defaults to empty; only the diet questions
// give one.
Question choice(const char16_t* column, const char16_t* caption, QStringList answers,
                const QString& group, const char16_t* shortName = u"")
{
    Question q;
    q.column = s(column);
    q.caption = s(caption);
    q.kind = AnswerKind::ChoiceGroup;
    q.answers = std::move(answers);
    q.group = group;
    q.shortName = s(shortName);
    return q;
}

// A tick box has no answer list; tickBoxColumns finds it by its kind alone.
Question tick(const char16_t* column, const char16_t* caption, const QString& group)
{
    Question q;
    q.column = s(column);
    q.caption = s(caption);
    q.kind = AnswerKind::TickBox;
    q.group = group;
    return q;
}

// A free-text answer. unit defaults to empty; the examination uses it to carry a reference range.
Question text(const char16_t* column, const char16_t* caption, const QString& group,
              const char16_t* unit = u"")
{
    Question q;
    q.column = s(column);
    q.caption = s(caption);
    q.kind = AnswerKind::TextBox;
    q.group = group;
    q.unit = s(unit);
    return q;
}

Question drop(const char16_t* column, const char16_t* caption, QStringList answers,
              const QString& group)
{
    Question q;
    q.column = s(column);
    q.caption = s(caption);
    q.kind = AnswerKind::DropDown;
    q.answers = std::move(answers);
    q.group = group;
    return q;
}

// required and fromDictionary are set on every call. maxLength, decimals and readOnly keep their
// defaults unless the caller changes the returned copy, as examination() does.
Question number(const char16_t* column, const char16_t* caption, const char16_t* unit,
                bool required, bool fromDictionary, const QString& group)
{
    Question q;
    q.column = s(column);
    q.caption = s(caption);
    q.kind = AnswerKind::NumberBox;
    q.unit = s(unit);
    q.required = required;
    q.referenceFromDictionary = fromDictionary;
    q.group = group;
    return q;
}

Section currentStatus()
{
    // The aggregate takes the table, an _id column, two captions and an empty question list that
    // the code below appends to.
    Section sec{
        s(u"qavo_mqzk"), s(u"mqzk_id"), s(u"目前健康状况及家族史"), s(u"目前健康状况及家族史"), {}};
    const QS diseases = s(u"1.您目前患有以下哪种疾病");
    // Four rows of five, left to right.
    const std::pair<const char16_t*, const char16_t*> ticks[] = {
        {u"manxzqgy", u"慢性支气管炎"},
        {u"feiqz", u"肺气肿"},
        {u"xiaoc", u"哮喘"},
        {u"gaoxy", u"高血压"},
        {u"naocx", u"脑出血"},
        {u"naoxs", u"脑血栓"},
        {u"guanxb", u"冠心病"},
        {u"gaoxyxxzb", u"高血压性心脏病"},
        {u"feixb", u"肺心病"},
        {u"xiantxxzb", u"先天性心脏病"},
        {u"qitxzb", u"其他心脏病"},
        {u"yixtnb", u"1型糖尿病"},
        {u"erxtnb", u"2型糖尿病"},
        {u"ruxa", u"乳腺癌"},
        {u"qianlxa", u"前列腺癌"},
        {u"feia", u"肺癌"},
        {u"ruxzs", u"乳腺增生"},
        {u"qit", u"其他"},
    };
    // Each disease becomes one tick box in the same group, in the order of the array.
    for (const auto& [column, caption] : ticks)
        sec.questions.push_back(tick(column, caption, diseases));
    // The free-text box with an empty caption follows the disease ticks in the same group.
    sec.questions.push_back(text(u"qitnr", u"", diseases));

    const QS health = s(u"2.您目前的健康情况");
    const QStringList yesNo{s(u"是"), s(u"否")};
    const QStringList measured{s(u"未测"), s(u"测过")};
    sec.questions.push_back(choice(u"pilcd", u"1.您过去一段时间感到疲劳的程度是：",
                                   {s(u"无疲劳 "), s(u"稍微疲劳"), s(u"很疲劳"), s(u"非常疲劳")},
                                   health));
    sec.questions.push_back(choice(u"tizbh", u"2.同一年前相比，您的体重是：",
                                   {s(u"增加"), s(u"基本不变"), s(u"下降"), s(u"不清楚")}, health));
    sec.questions.push_back(
        choice(u"shifjtz", u"3.在近一年内，您曾试图减过体重吗？", yesNo, health));
    sec.questions.push_back(choice(u"shifcxy", u"4.您近半年内测过血压吗？", measured, health));
    sec.questions.push_back(choice(u"shifcxz", u"5.您近半年内测过血脂吗？", measured, health));
    sec.questions.push_back(
        choice(u"shiftt", u"6.是否经常有颈部、腰部、骨关节疼痛：", yesNo, health));
    sec.questions.push_back(
        choice(u"shifbzc", u"7.是否有慢性腹泻、便秘、大便不正常：", yesNo, health));

    const QS family = s(u"3.家族史");
    // The first relative is written with U+8893, as the centre's forms have always stored it.
    const QStringList relatives{s(u"\u8893父"), s(u"祖母"), s(u"父"),  s(u"母"),
                                s(u"兄"),       s(u"弟"),   s(u"姐"),  s(u"妹"),
                                s(u"姥爷"),     s(u"姥姥"), s(u"其它")};
    const std::pair<const char16_t*, const char16_t*> history[] = {
        {u"jiazs_gxy", u"高血压"}, {u"jiazs_1tnb", u"1型糖尿病"}, {u"jiazs_2tnb", u"2型糖尿病"},
        {u"jiazs_gxz", u"高血脂"}, {u"jiazs_gxb", u"冠心病"},     {u"jiazs_nzz", u"脑卒中"},
        {u"jiazs_ncx", u"脑出血"}, {u"jiazs_nxs", u"脑血栓"},     {u"jiazs_fp", u"肥胖"},
    };
    // All nine family-history columns are drop-downs that share the same list of relatives.
    for (const auto& [column, caption] : history)
        sec.questions.push_back(drop(column, caption, relatives, family));
    return sec;
}

Section diet()
{
    Section sec{s(u"qavo_ssyy"), s(u"ssyy_id"), s(u"膳 食 营 养"), s(u"膳食营养"), {}};
    const QS g = s(u"膳食结构");
    const QStringList eats{s(u"每天吃"), s(u"经常吃"), s(u"偶尔吃"), s(u"不吃")};
    // Every diet question is a choice group with a short name. Most offer four answers; meitgr,
    // meitjl, meitzwy, meitsy and meitjcfp offer three.
    sec.questions = {
        choice(u"zufsbl", u"1.每日主副食比例：",
               {s(u"主食为主"), s(u"主副食各半"), s(u"主食为辅"), s(u"副食为主")}, g, u"主食"),
        choice(u"douzpsrl", u"2.豆腐和豆制品摄入量：", eats, g, u"豆类"),
        choice(u"naizpsrl", u"3.奶和奶制品摄入量：", eats, g, u"奶类"),
        choice(u"meitsc", u"4.平均每天吃蔬菜：",
               {s(u"<100克"), s(u"100-200克"), s(u"250-350克"), s(u"\u2265400克")}, g, u"蔬菜"),
        choice(u"meitsg", u"5.平均每天吃水果：",
               {s(u"不吃"), s(u"\u2264100克"), s(u"150-200克"), s(u"\u2265250克")}, g, u"水果"),
        choice(u"meitjd", u"6.平均每天吃鸡蛋：",
               {s(u"<1个"), s(u"1个"), s(u"2个"), s(u"\u22653个")}, g, u"蛋类"),
        choice(u"meitzyr", u"7.平均每天吃猪羊肉：",
               {s(u"\u226450克"), s(u"50-100克"), s(u"200-350克"), s(u"\u2265400克")}, g, u"猪肉"),
        choice(u"meityxb", u"8.平均每天吃鱼虾贝：",
               {s(u"<50克"), s(u"50-100克"), s(u"150-300克"), s(u">300克")}, g, u"鱼肉"),
        choice(u"meitjye", u"9.平均每周吃鸡鸭鹅：",
               {s(u"不吃"), s(u"100-150克"), s(u"200-500克"), s(u">500克")}, g, u"鸡鸭"),
        choice(u"meitgr", u"10.平均每周吃果仁：", {s(u"\u226450克"), s(u"50-75克"), s(u">100克")},
               g, u"果仁"),
        choice(u"meitjl", u"11.平均每周吃菌类：", {s(u"不吃"), s(u"1-2次"), s(u">3次")}, g,
               u"菌类"),
        choice(u"meitbj", u"12.平均每天饮白酒：",
               {s(u"不喝"), s(u"100克左右"), s(u"100-250克"), s(u">250克")}, g, u"白酒"),
        choice(u"meitgj", u"13.平均每天饮果酒：",
               {s(u"\u2264100克"), s(u"100-150克"), s(u"200-300克"), s(u">300克")}, g, u"果酒"),
        choice(u"meitzwy", u"14.平均每天植物油消费量：",
               {s(u"\u226425克"), s(u"25-50克"), s(u">50克")}, g, u"植物油"),
        choice(u"meitsy", u"15.平均每天食盐消费量：", {s(u"\u22645克"), s(u"6-12克"), s(u">12克")},
               g, u"食盐"),
        choice(u"meitjcfp", u"16.您的进餐量分配：",
               {s(u"不吃早餐"), s(u"偶尔吃早餐"), s(u"3(早):4(中):3(晚)")}, g, u"餐量分配"),
    };
    return sec;
}

Section exercise()
{
    Section sec{s(u"qavo_ydfs"), s(u"ydfs_id"), s(u"运 动 方 式"), s(u"运动方式"), {}};
    const QS g = s(u"运动方式");
    // Only the working-days question is free text; the rest are choice groups, and duanlsj alone
    // offers five answers.
    sec.questions = {
        text(u"meizgzts", u"1.您平均每周工作多少天？", g),
        choice(u"zuozsj", u"2.日常工作及生活(8小时)，坐着时间是：",
               {s(u"0小时"), s(u"2-4小时"), s(u"4-6小时"), s(u"8小时")}, g),
        choice(u"chuxfs", u"3.您在外出办事情出行方式：",
               {s(u"步行"), s(u"骑自行车"), s(u"乘车或驾车")}, g),
        choice(u"duanlfs",
               u"4.您经常参加锻炼吗，若有，锻炼的方式为（若方式不同，则选同等强度的运动方式）:",
               {s(u"散步,一般家务,乘车"), s(u"太极拳,上楼梯"), s(u"打网球,骑自行车"),
                s(u"打篮球,快跑")},
               g),
        choice(u"duanlcs", u"5.您平均每周锻炼的次数：",
               {s(u"\u22642次"), s(u"2-4次"), s(u"5-7次"), s(u"\u22657次")}, g),
        choice(u"duanlsj", u"6.您平均每次锻炼的时间：",
               {s(u"\u22645分钟"), s(u"5-15分钟"), s(u"15-30分钟"), s(u"30-60分钟"),
                s(u"\u226560分钟")},
               g),
    };
    return sec;
}

// The lead line is set on the first of the four drink ticks only; the other three are plain ticks
// in the same group.
Question drinkType(const char16_t* column, const char16_t* caption, const QString& group)
{
    Question q = tick(column, caption, group);
    q.lead = s(u"2.主要饮酒种类");
    return q;
}

Section lifestyle()
{
    Section sec{s(u"qavo_shfs"), s(u"shfs_id"), s(u"生活方式及习惯"), s(u"生活方式及习惯"), {}};
    const QS smoking = s(u"吸烟情况");
    const QS drinking = s(u"饮酒情况");
    const QS mind = s(u"精神心理情况");
    const QStringList often{s(u"大部分时间"), s(u"比较多时间"), s(u"小部分时间"), s(u"没有此感觉")};
    // Three groups, each numbering its captions from 1 again. meirjl is a text box with the unit
    // ml/日, which is why its plausible range only warns.
    sec.questions = {
        choice(u"beidxy", u"1.有无被动吸烟？", {s(u"经常"), s(u"偶尔"), s(u"很少"), s(u"从无")},
               smoking),
        choice(u"shifxy", u"2.是否吸烟？", {s(u"否"), s(u"是"), s(u"偶吸"), s(u"已戒")}, smoking),
        choice(u"xiyzs", u"3.每日吸烟支数：",
               {s(u"1-5支"), s(u"6-10支"), s(u"11-20支"), s(u"20支以上")}, smoking),
        choice(u"yanl", u"4.吸烟年数（烟龄）：",
               {s(u"1年内"), s(u"1-5年"), s(u"6-10年"), s(u"11年以上")}, smoking),
        choice(u"shifyj", u"1.是否经常饮酒？", {s(u"是"), s(u"否"), s(u"很少"), s(u"已戒")},
               drinking),
        drinkType(u"yinjzl_bj", u"白酒", drinking),
        tick(u"yinjzl_pj", u"啤酒", drinking),
        tick(u"yinjzl_gj", u"果酒", drinking),
        tick(u"yinjzl_qt", u"其他", drinking),
        text(u"meirjl", u"3.每日平均饮酒：", drinking, u"ml/日"),
        choice(u"shifjlcp", u"1.在过去一个月时间里，您精力充沛吗？", often, mind),
        choice(u"shifcs", u"2.在过去一个月时间里，您生活得充实吗？", often, mind),
        choice(u"shifzz", u"3.在过去一个月时间里，您感到垂头丧气，什么事都不能使您振作起来吗？",
               {s(u"是"), s(u"否")}, mind),
        choice(u"shuimzk", u"4.您目前的睡眠状况：", {s(u"很差"), s(u"差"), s(u"一般"), s(u"良好")},
               mind),
        // Full-width signs here, unlike the diet and exercise answers.
        choice(u"shuimsj", u"5.睡眠时间：",
               {s(u"\uFF1C6小时"), s(u"6-8小时"), s(u"9-10小时"), s(u"\uFF1E10小时")}, mind),
        choice(u"shifay", u"6.您经常熬夜吗？", {s(u"经常"), s(u"偶尔"), s(u"很少"), s(u"无")},
               mind),
    };
    return sec;
}

Section examination()
{
    Section sec{
        s(u"qavo_tgjc"), s(u"tgjc_id"), s(u"体格检查及实验室检查"), s(u"体格检查及实验室检查"), {}};
    const QS g = s(u"检查情况");
    // The reference captions are those of the shipped normal ranges (the blank questionnaire
    // prints them); the window shows the centre's own from the dictionary.
    Question height = number(u"sheng", u"身高", u"m", true, false, g);
    // Height is in metres with two places, such as "1.75", which fits the four characters allowed.
    height.maxLength = 4;
    height.decimals = 2;
    Question weight = number(u"tiz", u"体重", u"kg", true, false, g);
    weight.maxLength = 3;
    // BMI is optional, marked readOnly, and takes its reference range from the dictionary.
    Question bmi = number(u"tizzs", u"体重指数", u"(18.5-23.99)", false, true, g);
    bmi.readOnly = true;
    // Blood pressures are whole numbers, so decimals is 0 on both.
    Question systolic = number(u"shousy", u"收缩压", u"(90-139)mmHg", true, true, g);
    systolic.decimals = 0;
    Question diastolic = number(u"shuzy", u"舒张压", u"(60-90)mmHg", true, true, g);
    diastolic.decimals = 0;
    // A yes/no drop-down limited to two characters.
    Question lvh = drop(u"zuoxsfd", u"左心室肥大", {s(u"是"), s(u"否")}, g);
    lvh.maxLength = 2;
    // Uric acid is a text box, yet it takes its reference from the dictionary like the number
    // boxes; as a text box, its plausible range only warns.
    Question uricAcid = text(u"xuens", u"血尿酸", g, u"(150-420)µmol/L");
    uricAcid.referenceFromDictionary = true;
    // The section follows the order of this list, not the order in which the variables above were
    // made. Besides bmi, the optional number boxes are tunw, gaomdzdb, dimdzdb and tanghxhdb.
    sec.questions = {
        height,
        weight,
        bmi,
        number(u"yaow", u"腰围", u"(男≤89.9 女≤84.9)cm", true, true, g),
        number(u"tunw", u"臀围", u"cm", false, false, g),
        systolic,
        diastolic,
        lvh,
        number(u"zongdgc", u"总胆固醇", u"(2.84-5.19)mmol/L", true, true, g),
        number(u"ganysz", u"甘油三酯", u"(0.56-1.69)mmol/L", true, true, g),
        number(u"gaomdzdb", u"高密度脂蛋白", u"(≥1)mmol/L", false, true, g),
        number(u"dimdzdb", u"低密度脂蛋白", u"(≤3.39)mmol/L", false, true, g),
        number(u"kongfxt", u"空腹血糖", u"(3.9-6)mmol/L", true, true, g),
        number(u"canhexsxt", u"糖耐量", u"(3.9-7.7)mmol/L", true, true, g),
        number(u"tanghxhdb", u"糖化血红蛋白", u"(4-6)%", false, true, g),
        uricAcid,
        choice(u"zhifg_bc", u"脂肪肝B超", {s(u"无"), s(u"轻度"), s(u"中度"), s(u"重度")},
               s(u"脂肪肝B超")),
    };
    return sec;
}

} // namespace

// Linear search by column: the first match wins, and nullptr means the section has no such
// question.
const Question* Section::question(const QString& column) const
{
    for (const Question& q : questions)
        if (q.column == column)
            return &q;
    return nullptr;
}

// Columns come in question order. For example, currentStatus yields its eighteen disease ticks and
// lifestyle its four drink ticks.
QStringList Section::tickBoxColumns() const
{
    QStringList out;
    for (const Question& q : questions)
        if (q.kind == AnswerKind::TickBox)
            out << q.column;
    return out;
}

const std::vector<Section>& questionnaireSections()
{
    // Built on the first call, in the fixed order current status, diet, exercise, lifestyle,
    // examination.
    static const std::vector<Section> sections{currentStatus(), diet(), exercise(), lifestyle(),
                                               examination()};
    return sections;
}

// Matches the table name exactly; a table outside the five gives nullptr.
const Section* sectionOf(const QString& table)
{
    for (const Section& sec : questionnaireSections())
        if (sec.table == table)
            return &sec;
    return nullptr;
}

// The five tables in section order: qavo_mqzk, qavo_ssyy, qavo_ydfs, qavo_shfs, qavo_tgjc.
QStringList sectionTables()
{
    QStringList out;
    for (const Section& sec : questionnaireSections())
        out << sec.table;
    return out;
}

} // namespace ovantis::records
