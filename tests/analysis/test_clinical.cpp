// Realistic persons through ovantis-report --json on the shipped data, on SQLite and
// PostgreSQL: answers typed as words where a number belongs, values not measured, the borders
// of the shipped normal ranges, the exercise prescription over the whole range of heights and
// ages, people who already have the disease, and a computation that fails without taking the
// rest of the report with it.

#include "Connection.h"
#include "Dialect.h"
#include "EngineFixture.h"
#include "ReportData.h"
#include "SchemaUpgrade.h"
#include "TRpDM2.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <vector>

using namespace ovantis;
using namespace ovantis::test;

namespace {

// A fixture whose setup opens the connection "ws1", which ReportData reads in these tests; the
// macro at the end instantiates every TEST_P here once per engine.
class Clinical : public EngineFixture
{
protected:
    Clinical() : EngineFixture(Setup().withConnection(QStringLiteral("ws1"))) {}
};

// The outcome of one run of the report program, holding the exit code, the parsed standard output
// and the standard error text.
struct Json
{
    // Stays -1 when the program did not finish within the wait or did not exit normally, so a hang
    // or crash never matches an expected exit code.
    int exitCode = -1;
    // An empty object when standard output is not a JSON object, because fromJson then yields a
    // null document whose object() is empty; the dataset-count check then fails.
    QJsonObject doc;
    QString err;
};

// Starts ovantis-report from the build's program directory with the settings file, the person's
// number and --json, and waits up to 60 seconds. On timeout it returns the default Json unparsed.
// Otherwise the output is parsed even after an abnormal exit, so the error text is still there for
// the failure message.
Json reportJson(const QString& ini, const QString& bh)
{
    QProcess p;
    p.start(QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-report"),
            {QStringLiteral("--settings"), ini, QStringLiteral("--bianh"), bh,
             QStringLiteral("--json")});
    Json j;
    if (!p.waitForFinished(60000))
        return j;
    j.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    j.doc = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    j.err = QString::fromUtf8(p.readAllStandardError());
    return j;
}

// One expectation on the JSON: dataset, row, field and the text the value must equal or, with
// a leading "~", contain; "!" + text: must not contain.
struct Expect
{
    // The top-level key of the JSON document, such as "frxDB_ydcf".
    const char* dataset;
    // Index into the dataset's array of rows; a row past the end reads as "<null>" in valueText.
    int row;
    // Ignored when the dataset is an error object. The person without a sex therefore passes an
    // empty field.
    const char* field;
    // Compared whole unless it starts with "~" (must contain the rest) or "!" (must not contain
    // it); the dispatch is in the test body.
    const char* text;
};

// Turns one cell into text so every expectation is a string comparison. A dataset that came out as
// an object, not an array, is a failed computation, so its message is returned behind "{error}".
// This lets "~{error}性别" check why the prescription failed.
QString valueText(const QJsonObject& doc, const Expect& e)
{
    const QJsonValue v = doc.value(QString::fromUtf8(e.dataset));
    if (v.isObject()) // a dataset that could not be computed
        return QStringLiteral("{error}") + v.toObject().value(QStringLiteral("error")).toString();
    // A missing dataset, row or field makes each step yield an empty or undefined value instead of
    // failing, so the result is "<null>".
    const QJsonValue cell = v.toArray().at(e.row).toObject().value(QString::fromUtf8(e.field));
    // JSON numbers arrive as doubles. 'g' with 15 digits prints whole numbers without a decimal,
    // so a grade of 1 reads "1" and a diastolic of 95 reads "95", while 0.5 stays "0.5".
    if (cell.isDouble())
        return QString::number(cell.toDouble(), 'g', 15);
    return cell.isNull() || cell.isUndefined() ? QStringLiteral("<null>") : cell.toString();
}

// One test case: the description shown by SCOPED_TRACE, the data to store, the cells to check and
// the exit code the program must return.
struct Person
{
    const char* why;
    Assessment assessment;
    std::vector<Expect> expects;
    // 0 for a complete report; the person without a sex expects 1 because one dataset cannot be
    // computed.
    int exitCode = 0;
};

// A person with every examination value measured and normal, to vary one thing at a time.
Assessment healthy(const char* bh, const char* sex, int age, QVariantMap tgjc = {},
                   QVariantMap mqzk = {}, QVariantMap shfs = {})
{
    Assessment a;
    a.bh = QString::fromUtf8(bh);
    a.person = {
        {"xingm", "测试"}, {"xingb", sex}, {"zunc", "先生"}, {"nianl", age}, {"zhiy", "工人"}};
    // Baseline examination values inside the normal ranges the tests below probe. The BMI agrees
    // with height and weight: 63.6 / 1.70² ≈ 22.01.
    QVariantMap t{{"sheng", 1.70},    {"tiz", 63.6},    {"tizzs", 22.01},  {"yaow", 80},
                  {"shousy", 118},    {"shuzy", 76},    {"zongdgc", 4.6},  {"ganysz", 1.2},
                  {"gaomdzdb", 1.3},  {"dimdzdb", 2.6}, {"kongfxt", 5.0},  {"canhexsxt", 6.5},
                  {"tanghxhdb", 5.4}, {"xuens", "320"}, {"zhifg_bc", "无"}};
    // An override with a valid value replaces or adds the key. An invalid QVariant() removes it,
    // so that value counts as not measured rather than as zero.
    for (auto it = tgjc.cbegin(); it != tgjc.cend(); ++it) {
        if (it.value().isValid())
            t.insert(it.key(), it.value());
        else
            t.remove(it.key()); // not measured
    }
    a.tgjc = t;
    // Every disease and family-history box is "0", meaning not ticked. The overrides below can
    // only set keys, never remove them.
    QVariantMap m{{"guanxb", "0"}, {"erxtnb", "0"},    {"yixtnb", "0"},    {"naocx", "0"},
                  {"naoxs", "0"},  {"jiazs_nzz", "0"}, {"jiazs_2tnb", "0"}};
    for (auto it = mqzk.cbegin(); it != mqzk.cend(); ++it)
        m.insert(it.key(), it.value());
    a.mqzk = m;
    // A non-smoker and non-drinker unless shfs overrides it; a drinker's amount goes in as the
    // extra key "meirjl".
    QVariantMap s{{"shifxy", "否"}, {"shifyj", "否"}};
    for (auto it = shfs.cbegin(); it != shfs.cend(); ++it)
        s.insert(it.key(), it.value());
    a.shfs = s;
    a.ydfs = QVariantMap{{"duanlfs", "散步,一般家务,乘车"}, {"yundjg", "一般"}};
    a.ssyy = QVariantMap{{"zufsbl", "主食为主"}, {"meitsy", "6-12克"}};
    return a;
}

std::vector<Person> persons()
{
    // Each person is built from healthy() with one situation changed, so each expectation can be
    // traced to the override that causes it.
    std::vector<Person> p;
    p.push_back({"uric acid typed as words: 未测, counted nowhere, nothing stops",
                 healthy("P01", "女", 52, {{"xuens", "未查"}}),
                 {{"frxDB_ckzpd_pd", 0, "pd_xuens", "未测"},
                  {"frxDB_jbxx_tgjc", 0, "xuens", "未测"},
                  {"frxDB_yczb_pd", 0, "pd_xuens", ""},
                  {"frxDB_gxyjb", 1, "gxyjb", "您的血压正常"},
                  {"frxDBD_dxzhz", 0, "jib", "目前没有代谢紊乱现象"}}});
    // Resetting the examination part leaves the assessment without any examination row. This
    // differs from removing keys, which still stores a row with those fields empty.
    Assessment noExam = healthy("P02", "女", 41);
    noExam.tgjc.reset();
    p.push_back({"a woman without an examination row: every section, heart rates of her age",
                 noExam,
                 {{"frxDB_ydcf", 0, "jianyydl", "身高体重未测"},
                  {"frxDB_ydcf", 0, "yundqd", "有效心率：113-132次/分"},
                  {"frxDB_ckzpd_pd", 0, "pd_kongfxt", "未测"},
                  {"frxDBD_shfs_wxys", 0, "TC", "您的TC是：未测"},
                  {"frxDBD_shfs_wxys", 0, "ZIFG", "您的脂肪肝：未测"}}});
    p.push_back({"a drinker's daily amount as words: no drinking term, index computed",
                 healthy("P03", "男", 50, {}, {}, {{"shifyj", "是"}, {"meirjl", "二两"}}),
                 {{"frxDB_ncz", 1, "nczid", "您患脑卒中的指数"},
                  {"frxDB_gxyjb", 0, "gxyjb", "正常人的级别"}}});
    // Removing HDL, total cholesterol and fasting glucose must name them in "weic" and count three
    // items, while never grading the person as abnormal for them.
    p.push_back({"HDL, TC and FPG not measured: never abnormal, named, sentences say 未测",
                 healthy("P04", "男", 48,
                         {{"tizzs", 26.3},
                          {"tiz", 76.0},
                          {"ganysz", 2.0},
                          {"gaomdzdb", QVariant()},
                          {"zongdgc", QVariant()},
                          {"kongfxt", QVariant()}}),
                 {{"frxDBD_dxzhz", 0, "jib", "目前没有代谢紊乱现象"},
                  {"frxDBD_dxzhz", 0, "weic", "~高密度脂蛋白胆固醇、空腹血糖"},
                  {"frxDBD_dxzhz", 0, "weic", "~3项"},
                  {"frxDB_ckzpd_pd", 0, "pd_gaomdzdb", "未测"},
                  {"frxDB_yczb_pd", 0, "pd_gaomdzdb", ""},
                  {"frxDBD_shfs_wxys", 0, "TC", "您的TC是：未测"},
                  {"frxDBD_shfs_wxys", 0, "HDL", "您的HDL-C是：未测"},
                  {"frxDBD_shfs_wxys", 0, "TG", "您的TG是：2.0mmol/L"}}});
    // Each value is the first one past the shipped limit: 140 systolic gives grade 1, and BMI 24.0
    // is 69.4 / 1.70² ≈ 24.01. Diastolic 85 stays normal because its range reaches 90, as the
    // frxDB_ckfw row shows. Waist 90 exceeds the man's ≤89.9 cm.
    p.push_back({"every first value outside a shipped range is abnormal, as the grading says",
                 healthy("P05", "男", 55,
                         {{"shousy", 140},
                          {"shuzy", 85},
                          {"kongfxt", 6.1},
                          {"ganysz", 1.7},
                          {"canhexsxt", 7.8},
                          {"tizzs", 24.0},
                          {"tiz", 69.4},
                          {"zongdgc", 5.2},
                          {"dimdzdb", 3.4},
                          {"gaomdzdb", 0.99},
                          {"yaow", 90}}),
                 {{"frxDB_gxyjb", 1, "gxyjb", "您为1级高血压"},
                  {"frxDB_gxyjb", 1, "jib", "1"},
                  {"frxDB_ckzpd_pd", 0, "pd_shousy", "↑"},
                  {"frxDB_ckzpd_pd", 0, "pd_shuzy", "正常"},
                  {"frxDB_ckzpd_pd", 0, "pd_kongfxt", "↑"},
                  {"frxDB_ckzpd_pd", 0, "pd_ganysz", "↑"},
                  {"frxDB_ckzpd_pd", 0, "pd_canhexsxt", "↑"},
                  {"frxDB_ckzpd_pd", 0, "pd_tizzs", "↑"},
                  {"frxDB_ckzpd_pd", 0, "pd_zongdgc", "↑"},
                  {"frxDB_ckzpd_pd", 0, "pd_dimdzdb", "↑"},
                  {"frxDB_ckzpd_pd", 0, "pd_gaomdzdb", "↓"},
                  {"frxDB_ckzpd_pd", 0, "pd_yaow", "↑"},
                  {"frxDB_ckfw", 0, "xueya", "90～139/60～90mmHg"},
                  {"frxDB_ckfw", 0, "kongfxt", "3.9～6.0mmol/L"},
                  {"frxDB_ckfw", 0, "ganysz", "0.56～1.69mmol/L"},
                  {"frxDB_ckfw", 0, "canhexsxt", "3.9～7.7mmol/L"},
                  {"frxDB_ckfw", 0, "zongdgc", "2.84～5.19mmol/L"},
                  {"frxDB_ckfw", 0, "gaomdzdb", "≥1.0mmol/L"},
                  {"frxDB_ckfw", 0, "yaow", "≤89.9cm"},
                  {"frxDB_gxy_ts", 0, "tis", "~每日食盐不超过5克"},
                  {"frxDB_gxy_ts", 0, "tis", "!6克"}}});
    // The last values inside each range, for a woman. Waist 84.9 reads 不超标, while the woman's
    // waist of 86 in the other test file reads ↑.
    p.push_back({"the last normal values are normal",
                 healthy("P06", "女", 35,
                         {{"shousy", 139},
                          {"shuzy", 90},
                          {"kongfxt", 6.0},
                          {"ganysz", 1.69},
                          {"canhexsxt", 7.7},
                          {"tizzs", 23.99},
                          {"zongdgc", 5.19},
                          {"dimdzdb", 3.39},
                          {"gaomdzdb", 1.0},
                          {"yaow", 84.9}}),
                 {{"frxDB_gxyjb", 1, "gxyjb", "您的血压正常"},
                  {"frxDB_ckzpd_pd", 0, "pd_shousy", "正常"},
                  {"frxDB_ckzpd_pd", 0, "pd_kongfxt", "正常"},
                  {"frxDB_ckzpd_pd", 0, "pd_ganysz", "正常"},
                  {"frxDB_ckzpd_pd", 0, "pd_canhexsxt", "正常"},
                  {"frxDB_ckzpd_pd", 0, "pd_tizzs", "正常"},
                  {"frxDB_ckzpd_pd", 0, "pd_dimdzdb", "正常"},
                  {"frxDB_ckzpd_pd", 0, "pd_gaomdzdb", "正常"},
                  {"frxDB_ckzpd_pd", 0, "pd_yaow", "不超标"},
                  {"frxDB_yczb_pd", 0, "pd_zongdgc", ""}}});
    // BMI 85 / 2.02² ≈ 20.83. A height of 202 cm lies beyond the older 140–200 cm ideal-weight
    // table, which the upgrade test widens.
    p.push_back({"a 202 cm man of normal weight is not told to burn his weight off",
                 healthy("P07", "男", 45, {{"sheng", 2.02}, {"tiz", 85.0}, {"tizzs", 20.83}}),
                 {{"frxDB_ydcf", 0, "jianyydl", "保持现有体重"},
                  {"frxDB_ydcf", 0, "yundqd", "有效心率：105-122次/分"},
                  {"frxDB_ydcf", 0, "yundsj", "!偏瘦"}}});
    // BMI 53.2 / 1.60² ≈ 20.78, a normal value that must not be treated as underweight.
    p.push_back({"normal BMI 20.8 and 22.9 at or below the ideal weight: keep weight, not thin",
                 healthy("P08", "女", 40, {{"sheng", 1.60}, {"tiz", 53.2}, {"tizzs", 20.78}}),
                 {{"frxDB_ydcf", 0, "jianyydl", "保持现有体重"},
                  {"frxDB_ydcf", 0, "yundfs", "!增加膳食营养"}}});
    // BMI 70.1 / 1.75² ≈ 22.89, near the top of normal, at age 60.
    p.push_back({"BMI 22.9 of a man of 60",
                 healthy("P09", "男", 60, {{"sheng", 1.75}, {"tiz", 70.1}, {"tizzs", 22.89}}),
                 {{"frxDB_ydcf", 0, "jianyydl", "保持现有体重"}}});
    // BMI 48 / 1.65² ≈ 17.63 is below normal, so page 3 marks ↓ and the prescription advises
    // gaining weight.
    p.push_back(
        {"thin (BMI 17.6): the advice to eat more",
         healthy("P10", "女", 30, {{"sheng", 1.65}, {"tiz", 48.0}, {"tizzs", 17.63}}),
         {{"frxDB_ydcf", 0, "jianyydl", "您的体重偏瘦!"}, {"frxDB_ckzpd_pd", 0, "pd_tizzs", "↓"}}});
    // BMI 80 / 1.72² ≈ 27.04. The energy advice ends in "千卡左右", and the amount is left unchecked.
    p.push_back({"overweight: the energy above the ideal weight",
                 healthy("P11", "男", 45, {{"sheng", 1.72}, {"tiz", 80.0}, {"tizzs", 27.04}}),
                 {{"frxDB_ydcf", 0, "jianyydl", "~千卡左右"}}});
    // Reported diseases switch each index section from risk wording to follow-up wording, while
    // the index rows are still produced.
    p.push_back({"type 2 diabetes with fasting glucose 7.9, coronary disease, a stroke",
                 healthy("P12", "男", 63, {{"kongfxt", 7.9}},
                         {{"erxtnb", "2型糖尿病"}, {"guanxb", "冠心病"}, {"naoxs", "脑血栓"}}),
                 {{"frxDB_tnb", 0, "tnbid", "同龄人正常指数"},
                  {"frxDB_tnb", 1, "tnbid", "您的危险因素指数"},
                  {"frxDB_tnb", 0, "yhjb", "~已患有2型糖尿病"},
                  {"frxDB_tnb", 0, "yhjb", "~随诊"},
                  {"frxDB_gxb", 1, "gxbid", "您的危险因素指数"},
                  {"frxDB_gxb", 0, "yhjb", "~已患有冠心病"},
                  {"frxDB_ncz", 0, "yhjb", "~曾患脑血栓"}}});
    // A fasting glucose of 7.0 with no reported diabetes asks for a confirming recheck; the
    // coronary section stays unaffected.
    p.push_back({"a fasting glucose at the diagnostic cut-point without a reported diabetes",
                 healthy("P13", "女", 50, {{"kongfxt", 7.0}}),
                 {{"frxDB_tnb", 0, "yhjb", "~空腹血糖7.0mmol/L"},
                  {"frxDB_tnb", 0, "yhjb", "~复查确诊"},
                  {"frxDB_gxb", 0, "yhjb", ""},
                  {"frxDB_gxb", 1, "gxbid", "您患冠心病的指数"}}});
    // Systolic 120 with diastolic 95 is named a diastolic abnormality, but its grade "jib" is 0,
    // while gxy1 carries the diastolic value.
    p.push_back({"a raised diastolic alone is no grade: the chart draws it at grade 0",
                 healthy("P15", "男", 47, {{"shousy", 120}, {"shuzy", 95}}),
                 {{"frxDB_gxyjb", 1, "gxyjb", "您的舒张压异常"},
                  {"frxDB_gxyjb", 1, "gxy1", "95"},
                  {"frxDB_gxyjb", 1, "jib", "0"},
                  {"frxDB_ckzpd_pd", 0, "pd_shuzy", "↑"}}});
    // What a physician reading the complete reports struck out, one situation a row.
    p.push_back({"known hypertension at 128/78: the treatment target, no diagnosis talk",
                 healthy("K01", "女", 60, {{"shousy", 128}, {"shuzy", 78}}, {{"gaoxy", "高血压"}}),
                 {{"frxDB_gxy_ts", 0, "tis", "~已患有高血压"},
                  {"frxDB_gxy_ts", 0, "tis", "~140/90mmHg以下"},
                  {"frxDB_gxy_ts", 0, "tis", "~已在这一目标以内"},
                  {"frxDB_gxy_ts", 0, "tis", "!未达到高血压的诊断标准"},
                  {"frxDB_gxy_ts", 0, "tis", "!请先在不同日子里复测"}}});
    // Shows a stroke history lowering the pressure target to 130/80 and limiting exercise to
    // walking without breathlessness.
    p.push_back({"after a stroke at 148/88: below 130/80, above it today; light exercise",
                 healthy("K02", "男", 70, {{"shousy", 148}, {"shuzy", 88}}, {{"naoxs", "脑血栓"}}),
                 {{"frxDB_gxyjb", 1, "gxyjb", "您为1级高血压"},
                  {"frxDB_gxy_ts", 0, "tis", "~曾患脑卒中"},
                  {"frxDB_gxy_ts", 0, "tis", "~130/80mmHg以下"},
                  {"frxDB_gxy_ts", 0, "tis", "~高于这一目标"},
                  {"frxDB_gxy_ts", 0, "tis", "!请先在不同日子里复测"},
                  {"frxDB_ncz", 0, "kdsm", "~血压（<130/80mmHg"},
                  {"frxDB_ydcf", 0, "yundfs", "~散步"},
                  {"frxDB_ydcf", 0, "yundsj", "!慢跑"},
                  {"frxDB_ydcf", 0, "yundqd", "~不气喘"}}});
    // Waist-free metabolic counting for a woman with diabetes and hypertension: BMI 66 / 1.58² ≈
    // 26.44. Her known diseases are counted with today's values quoted, and the third diabetes row
    // has no label because no attainable index applies.
    p.push_back({"known diabetes: counted on the metabolic page, no attainable diabetes index",
                 healthy("K03", "女", 60,
                         {{"tizzs", 26.44},
                          {"sheng", 1.58},
                          {"tiz", 66.0},
                          {"ganysz", 1.8},
                          {"gaomdzdb", 1.05},
                          {"kongfxt", 7.6},
                          {"tanghxhdb", 7.6}},
                         {{"erxtnb", "2型糖尿病"}, {"gaoxy", "高血压"}, {"jiazs_2tnb", "母亲"}}),
                 {{"frxDBD_dxzhz", 0, "jib", "II高度危险"},
                  {"frxDBD_dxzhz", 0, "tis", "!已符合"},
                  {"frxDBD_dxzhz", 0, "tis", "~筛查结果"},
                  {"frxDBD_dxzhz", 0, "tiaoj", "~空腹血糖（已患糖尿病，本次7.6mmol/L）"},
                  {"frxDBD_dxzhz", 0, "tiaoj", "~血压（已患高血压，本次118/76mmHg）"},
                  {"frxDB_tnb", 1, "tnbid", "您的危险因素指数"},
                  {"frxDB_tnb", 2, "tnbid", "<null>"},
                  {"frxDB_tnb", 0, "kdsm", "~不适用"},
                  {"frxDB_gxy_ts", 0, "tis", "~130/80mmHg以下"},
                  {"frxDB_ckzpd_pd", 0, "pd_tanghxhdb", "↑"},
                  {"frxDB_jbxx_mqzk", 0, "jiazs_tnb", "2型：母亲"}}});
    // HDL 0.95 is below the ≥1.0 of page 3 but not below the metabolic cut-point of 0.9 for men,
    // so the two pages disagree on purpose and the text says why.
    p.push_back({"a man's HDL 0.95: low on page 3, not counted on the metabolic page, and said why",
                 healthy("K04", "男", 50, {{"gaomdzdb", 0.95}}),
                 {{"frxDB_ckzpd_pd", 0, "pd_gaomdzdb", "↓"},
                  {"frxDBD_dxzhz", 0, "jib", "目前没有代谢紊乱现象"},
                  {"frxDBD_dxzhz", 0, "tiaoj", "~男性低于0.9"},
                  {"frxDBD_dxzhz", 0, "tiaoj", "~您没有达到切点的项目"},
                  {"frxDB_jbxx_mqzk", 0, "jiazs_tnb", "无"}}});
    // A diastolic of 94 under a normal systolic gets its own title with the value, grade 0 and
    // advice to recheck, not the normal-pressure sentence.
    p.push_back({"128/94: the diastolic row named with its value, advice of its own",
                 healthy("K05", "男", 45, {{"shousy", 128}, {"shuzy", 94}}),
                 {{"frxDB_gxyjb", 1, "biaot", "舒张压94mmHg（偏高，未分级）"},
                  {"frxDB_gxyjb", 1, "jib", "0"},
                  {"frxDB_gxy_ts", 0, "jib", "舒张压升高"},
                  {"frxDB_gxy_ts", 0, "tis", "~复测"},
                  {"frxDB_gxy_ts", 0, "tis", "~心内科"},
                  {"frxDB_gxy_ts", 0, "tis", "!您本次测得的血压在正常范围内"}}});
    // BMI 53.8 / 1.60² ≈ 21.02, above the table's ideal weight yet normal, so the advice is to
    // keep the weight.
    p.push_back({"a normal BMI of 21 above its table weight keeps its weight, 150 minutes a week",
                 healthy("K06", "女", 30, {{"sheng", 1.60}, {"tiz", 53.8}, {"tizzs", 21.02}}),
                 {{"frxDB_ydcf", 0, "jianyydl", "保持现有体重"},
                  {"frxDB_ydcf", 0, "yundsj", "~150分钟"},
                  {"frxDB_ydcf", 0, "yundfs", "!驾驶"}}});
    // BMI 130 / 1.75² ≈ 42.45. The energy deficit is capped at 300 kcal and walking time stays at
    // 165 minutes.
    p.push_back({"a man of 130 kg: the daily energy capped, no hours of walking",
                 healthy("K07", "男", 25, {{"sheng", 1.75}, {"tiz", 130.0}, {"tizzs", 42.45}}, {},
                         {{"shifxy", "是"}}),
                 {{"frxDB_ydcf", 0, "jianyydl", "300千卡左右"},
                  {"frxDB_ydcf", 0, "yundsj", "~散步：165分钟"},
                  {"frxDB_ydcf", 0, "yundsj", "!插花"}}});
    // Borderline values with one more printed decimal are judged as printed, so 6.05, 7.75 and
    // 23.99 are all normal. A total cholesterol of 5.0 keeps its ".0" in the sentence.
    p.push_back(
        {"values judged as printed: 6.05, 7.75 and 23.99 are normal, lab values keep "
         "their decimal",
         healthy("K08", "男", 40,
                 {{"kongfxt", 6.05}, {"canhexsxt", 7.75}, {"tizzs", 23.99}, {"zongdgc", 5.0}}),
         {{"frxDB_ckzpd_pd", 0, "pd_kongfxt", "正常"},
          {"frxDB_ckzpd_pd", 0, "pd_canhexsxt", "正常"},
          {"frxDB_ckzpd_pd", 0, "pd_tizzs", "正常"},
          {"frxDB_yczb_pd", 0, "pd_kongfxt", ""},
          {"frxDBD_shfs_wxys", 0, "TC", "您的TC是：5.0mmol/L"},
          {"frxDB_ydcf", 0, "jianyydl", "保持现有体重"}}});
    // The targets quoted are the guideline ones: <140/90 mmHg for pressure and at most 15 g of
    // alcohol a day, not a daily volume.
    p.push_back({"a smoker at 165/102 drinking 150 ml: guideline targets for pressure and alcohol",
                 healthy("K09", "男", 52, {{"shousy", 165}, {"shuzy", 102}}, {},
                         {{"shifxy", "是"}, {"shifyj", "是"}, {"meirjl", "150"}}),
                 {{"frxDB_gxb", 0, "kdsm", "~血压（<140/90mmHg"},
                  {"frxDB_ncz", 0, "kdsm", "~饮酒（每日酒精≤15克"},
                  {"frxDB_ncz", 0, "kdsm", "!60ml"}}});
    // An empty sex gives no ideal weight, so the exercise prescription fails; the rest must still
    // be computed.
    Assessment noSex = healthy("P14", "", 40);
    p.push_back({"no sex: the prescription cannot be computed, everything else can",
                 noSex,
                 {{"frxDB_ydcf", 0, "", "~{error}性别"},
                  {"frxDB_gxyjb", 1, "gxyjb", "您的血压正常"},
                  {"frxDB_ckzpd_pd", 0, "pd_kongfxt", "正常"},
                  {"frxDBD_shfs_wxys", 0, "TC", "您的TC是：4.6mmol/L"}},
                 1});
    // The numbering starts at 1 and follows the order the persons were pushed in.
    qint64 id = 0;
    for (Person& person : p)
        person.assessment.qavoid = ++id; // assessment numbers are unique over all persons
    return p;
}

TEST_P(Clinical, RealisticPersonsThroughTheCommandLine)
{
    // Every person is stored before any run, so each run finds the whole set and must pick its own
    // person by number.
    const std::vector<Person> people = persons();
    for (const Person& person : people)
        addAssessment(person.assessment);
    for (const Person& person : people) {
        SCOPED_TRACE(person.why);
        // A separate process reads the database through the settings file, so each run sees only
        // what addAssessment committed.
        const Json j = reportJson(database().iniPath(), person.assessment.bh);
        EXPECT_EQ(j.exitCode, person.exitCode) << j.err.toStdString();
        // The document holds every dataset name even when the exit code is 1, because a failed
        // dataset appears as an error object, not as a missing key.
        EXPECT_EQ(j.doc.size(), ReportData::reportDatasetNames().size());
        for (const Expect& e : person.expects) {
            const QString got = valueText(j.doc, e);
            const QString want = QString::fromUtf8(e.text);
            const std::string where = std::string(e.dataset) + "." + e.field;
            // The first character of the expected text picks the check: "~" for contains, "!" for
            // must not contain, otherwise equality.
            if (want.startsWith(u'~'))
                EXPECT_TRUE(got.contains(want.mid(1))) << where << ": " << got.toStdString();
            else if (want.startsWith(u'!'))
                EXPECT_FALSE(got.contains(want.mid(1))) << where << ": " << got.toStdString();
            else
                EXPECT_EQ(got.toStdString(), want.toStdString()) << where;
        }
        // A nonzero exit must name the dataset that failed, which here is always the exercise
        // prescription.
        if (person.exitCode != 0) {
            EXPECT_TRUE(j.err.contains(QStringLiteral("frxDB_ydcf"))) << j.err.toStdString();
        }
    }
}

// The shipped ideal-weight tables give a weight for every height and age the questionnaire
// accepts (0.50 to 2.50 m), and the weight agrees with a normal body mass index; the row of one
// age, as a prescription reads it, gives the same weights.
TEST_P(Clinical, IdealWeightForEveryHeightAndAge)
{
    // Reads the tables through the fixture's connection "ws1", not through the command line.
    ReportData data(QStringLiteral("ws1"));
    for (const char* table : {"qavo_lxtz_nan", "qavo_lxtz_nv"}) {
        QString err;
        // With no age given, the whole table is loaded: every height column and every age row.
        const auto t = data.rpdm2().idealWeightTable(QString::fromLatin1(table), &err);
        ASSERT_TRUE(t) << err.toStdString();
        // The ages include 0, the old upper bound 100, and ages above it up to the table's last
        // bound of 120.
        for (int age : {0, 18, 45, 100, 101, 120}) {
            // a prescription reads only the row of its age: the same weights
            const auto row =
                data.rpdm2().idealWeightTable(QString::fromLatin1(table), &err, double(age));
            ASSERT_TRUE(row) << err.toStdString();
            EXPECT_EQ(row->weights.size(), 1);
            for (int cm = 50; cm <= 250; ++cm) {
                const double w = rules::idealWeight(*t, age, cm);
                ASSERT_EQ(rules::idealWeight(*row, age, cm), w) << table << " " << age;
                // BMI is weight over height in metres squared; for example, 63.6 kg at 170 cm
                // gives 63.6 / 1.7 / 1.7 ≈ 22.0.
                const double bmi = w / (cm / 100.0) / (cm / 100.0);
                ASSERT_GT(w, 0) << table << " " << age << " " << cm;
                // Normal is taken as 18.5 up to but not including 24.0, matching the page-3
                // grading where 24.0 is already ↑.
                ASSERT_TRUE(bmi >= 18.5 && bmi < 24.0) << table << " " << age << " " << cm;
            }
        }
    }
}

// The peer value is the typical person of the band: someone whose values are all in range is
// at most a little above it (an office job is a real risk factor of diabetes: 2.18 against the
// band's mix of office and manual work), a manual worker may be well below it, and a smoker
// with high values well above it.
TEST_P(Clinical, PeerValueIsTheTypicalPersonOfEveryBand)
{
    ReportData data(QStringLiteral("ws1"));
    QString err;
    // The bands hold the base risks and the typical person of each band that the peer value is
    // computed from.
    const auto bands = data.rpdm2().indexBands(&err);
    ASSERT_TRUE(bands) << err.toStdString();
    // The shipped data must give exactly 30 typical-person entries.
    ASSERT_EQ(bands->typical.size(), 30);
    const rules::RiskIndexKind kinds[] = {rules::RiskIndexKind::Coronary,
                                          rules::RiskIndexKind::Stroke,
                                          rules::RiskIndexKind::Diabetes};
    for (const char* sex : {"男", "女"}) {
        // Sixteen ages per sex, from 20 to 95 in steps of 5, so each band is visited.
        for (int age = 20; age <= 95; age += 5) {
            SCOPED_TRACE(std::string(sex) + " " + std::to_string(age));
            // Builds index inputs at normal values, with the job and smoking given and any value
            // overridden. There is no diabetes, heart disease or family history, so only the given
            // factors change the index.
            auto person = [&](const char* job, const char* smoking, QVariantMap values) {
                rules::IndexInputs in;
                in.tgjc = {{"xingb", sex}, {"nianl", age},   {"zhiy", job},   {"shousy", 118},
                           {"shuzy", 76},  {"zongdgc", 4.6}, {"ganysz", 1.2}, {"tizzs", 22.0}};
                for (auto it = values.cbegin(); it != values.cend(); ++it)
                    in.tgjc.insert(it.key(), it.value());
                in.mqzk = {{"erxtnb", "0"},
                           {"guanxb", "0"},
                           {"naocx", "0"},
                           {"jiazs_nzz", "0"},
                           {"jiazs_2tnb", "0"}};
                in.shfs = {{"shifxy", smoking}, {"shifyj", "否"}};
                return in;
            };
            // The office worker and the farmer differ only in job, and the smoker adds high
            // pressure, lipids and BMI to the office job.
            const auto office = person("公司职员", "否", {});
            const auto farmer = person("农民", "否", {});
            const auto smoker = person("公司职员", "是",
                                       {{"shousy", 165},
                                        {"shuzy", 102},
                                        {"zongdgc", 6.3},
                                        {"ganysz", 2.4},
                                        {"tizzs", 28.4}});
            for (const rules::RiskIndexKind kind : kinds) {
                // The peer value sameAge must be positive, since the ratios below divide by it.
                const auto healthy = rules::riskIndex(kind, office, *bands);
                ASSERT_TRUE(healthy);
                ASSERT_GT(healthy->sameAge, 0);
                EXPECT_LE(healthy->index / healthy->sameAge, 1.35) << int(kind);
                const auto high = rules::riskIndex(kind, smoker, *bands);
                EXPECT_GE(high->index / high->sameAge, 1.5) << int(kind);
                // The peer is the base times the typical person's multiplier, never below the
                // base of a person without any factor but an office job's and a non-smoker's.
                EXPECT_GE(healthy->sameAge, 0.5 * healthy->base) << int(kind);
            }
            // Only diabetes is checked for the farmer, and a manual job lowers that index below
            // 0.6 of the peer.
            const auto manual = rules::riskIndex(rules::RiskIndexKind::Diabetes, farmer, *bands);
            EXPECT_LT(manual->index / manual->sameAge, 0.6);
            EXPECT_GE(manual->index, 0) << "an index is never negative";
        }
    }
}

// A database made before the tables were widened (heights 140 to 200 cm, ages to 100) gets
// them through its upgrade.
TEST_P(Clinical, UpgradeWidensTheIdealWeightTablesOfAnOlderDatabase)
{
    // Rebuilds qavo_lxtz_nan in its older, narrower shape, with two height columns and one row for
    // age 100.
    QSqlDatabase conn = db();
    QSqlQuery q(conn);
    ASSERT_TRUE(q.exec("drop table qavo_lxtz_nan"));
    ASSERT_TRUE(q.exec("create table qavo_lxtz_nan (nianl integer not null, \"140\" float, "
                       "\"200\" float)"));
    ASSERT_TRUE(q.exec("insert into qavo_lxtz_nan (nianl, \"140\", \"200\") values (100, 44, 90)"));
    // Version 2 makes the upgrade steps after version 2 run again on this database.
    ASSERT_TRUE(q.exec("update sys_schema_version set version = 2"));
    QString err;
    // The steps run inside one transaction that is committed only after they all succeed.
    ASSERT_TRUE(conn.transaction());
    ASSERT_TRUE(applyUpgradeSteps(conn, shippedUpgradeSteps(engineName(engineOf(conn))),
                                  programSchemaVersion(), &err))
        << err.toStdString();
    ASSERT_TRUE(conn.commit());
    // A new ReportData reads the table as the upgrade left it.
    ReportData data(QStringLiteral("ws1"));
    const auto t = data.rpdm2().idealWeightTable(QStringLiteral("qavo_lxtz_nan"), &err);
    ASSERT_TRUE(t) << err.toStdString();
    // 201 heights means every centimetre from 50 to 250.
    EXPECT_EQ(t->heights.size(), 201);
    // 91.8 kg at 2.02 m is a BMI of about 22.5, a height the old table did not have.
    EXPECT_NEAR(rules::idealWeight(*t, 45, 202), 91.8, 1e-9);
    // An age of 110 lies beyond the old limit of 100; 8.1 kg at 0.60 m is again a BMI of 22.5.
    EXPECT_NEAR(rules::idealWeight(*t, 110, 60), 8.1, 1e-9);
}

// Instantiates the Clinical tests once for each engine.
OVANTIS_ON_EVERY_ENGINE(Clinical);

} // namespace
