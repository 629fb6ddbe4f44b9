#include "AnalysisRules.h"

#include <QLocale>

#include <cfenv>
#include <cmath>

namespace ovantis::rules {

// ---- shared helpers ------------------------------------------------------------------------

static bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

std::optional<double> numberOf(const QVariant& v, bool* ok)
{
    if (ok)
        *ok = true;
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool good = false;
    double d = 0;
    if (isText(v))
        d = v.toString().trimmed().toDouble(&good);
    else
        d = v.toDouble(&good);
    if (!good) {
        if (ok)
            *ok = false;
        return std::nullopt;
    }
    return d;
}

double numberOr0(const QVariant& v)
{
    const std::optional<double> d = numberOf(v);
    return d ? *d : 0.0;
}

std::optional<qint64> wholeNumberOf(const QVariant& v)
{
    const std::optional<double> d = numberOf(v);
    if (!d)
        return std::nullopt;
    return qint64(std::llround(*d));
}

bool isBlank(const QVariant& v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}

QString shortestText(const QVariant& v)
{
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return v.toString();
    }
}

QString indexText(double v)
{
    return QString::number(v, 'g', 15);
}

double roundHalfEven(double v)
{
    const int old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    std::fesetround(old);
    return r;
}

// ---- band tables ---------------------------------------------------------------------------

double bandValue(const QList<BandRow>& rows, double number, const QString& sex)
{
    for (const BandRow& r : rows) {
        if (r.bound >= number) {
            if (sex == QStringLiteral("男"))
                return r.nan;
            if (sex == QStringLiteral("女"))
                return r.nv;
            return 0;
        }
    }
    return 0;
}

double idealWeight(const IdealWeightTable& t, double age, double heightCm)
{
    for (int r = 0; r < t.ageBounds.size(); ++r) {
        if (t.ageBounds.at(r) < age)
            continue;
        for (int c = 0; c < t.heights.size(); ++c) {
            if (t.heights.at(c) >= heightCm)
                return c < t.weights.at(r).size() ? t.weights.at(r).at(c) : 0.0;
        }
        return 0;
    }
    return 0;
}

// ---- blood pressure ------------------------------------------------------------------------

BloodPressureGrading gradeBloodPressure(std::optional<qint64> s, std::optional<qint64> d)
{
    static const QString systolic = QStringLiteral("您的收缩压异常");
    static const QString diastolic = QStringLiteral("您的舒张压异常");
    BloodPressureGrading g;
    g.adviceLevel = QStringLiteral("0级");
    g.rows << GradingRow{QStringLiteral("正常人的级别"), 0};
    if (!s || !d || *s < 0 || *s > 800 || *d < 0 || *d > 800)
        return g;
    const qint64 sv = *s, dv = *d;
    int level = -1;
    bool sysAbnormal = false, diaAbnormal = false;
    if (sv <= 89) {
        sysAbnormal = true;
        diaAbnormal = dv < 60 || dv > 90;
    } else if (sv <= 139) {
        if (dv >= 60 && dv <= 90)
            level = 0;
        else
            diaAbnormal = true;
    } else if (sv <= 159) {
        level = dv <= 99 ? 1 : dv <= 109 ? 2 : 3;
    } else if (sv <= 179) {
        level = dv <= 109 ? 2 : 3;
    } else {
        level = 3;
    }
    if (level == 0)
        g.rows << GradingRow{QStringLiteral("您的血压正常"), 0};
    else if (level > 0)
        g.rows << GradingRow{QStringLiteral("您为%1级高血压").arg(level), level};
    if (level > 0)
        g.adviceLevel = QStringLiteral("%1级").arg(level);
    if (sysAbnormal)
        g.rows << GradingRow{systolic, sv};
    if (diaAbnormal)
        g.rows << GradingRow{diastolic, dv};
    return g;
}

// ---- diet judgement and lifestyle texts ------------------------------------------------------

const QStringList& dietJudgementFields()
{
    static const QStringList f{"douzp_pd", "naizp_pd", "shuc_pd", "shuig_pd",  "danbz_pd",
                               "zhif_pd",  "zhiwy_pd", "shiy_pd", "jincfp_pd", "zongh_pd"};
    return f;
}

DietJudgement judgeDiet(const QVariantMap& diet)
{
    DietJudgement j;
    for (const QString& f : dietJudgementFields())
        j.fields.insert(f, QString());
    // An answer as stored; null compares unequal to every text.
    auto a = [&](const char* column) {
        const QVariant v = diet.value(QString::fromLatin1(column));
        return v.isNull() ? QString(QChar(0)) : v.toString();
    };
    auto set = [&](const char* field, const char* text) {
        j.fields.insert(QString::fromLatin1(field), QString::fromUtf8(text));
    };
    auto point = [&](bool earned) {
        if (earned)
            ++j.score;
    };

    point(a("zufsbl") == QStringLiteral("主食为主"));

    struct Rule
    {
        const char* column;
        const char* field;
        QList<QPair<QString, QString>> texts; // answer -> judgement
        QStringList pointAnswers;
    };
    const QList<Rule> table{
        {"douzpsrl",
         "douzp_pd",
         {{"每天吃", "豆制品摄入量正常"},
          {"经常吃", "豆制品摄入量正常"},
          {"偶尔吃", "豆制品摄入量过少"},
          {"不吃", "豆制品摄入量不足"}},
         {"每天吃", "经常吃"}},
        {"naizpsrl",
         "naizp_pd",
         {{"每天吃", "奶制品摄入量正常"},
          {"经常吃", "奶制品摄入量正常"},
          {"偶尔吃", "奶制品摄入量过少"},
          {"不吃", "奶制品摄入量不足"}},
         {"每天吃", "经常吃"}},
        {"meitsc",
         "shuc_pd",
         {{"≥400克", "蔬菜摄入量正常"},
          {"250-350克", "蔬菜摄入量偏少"},
          {"100-200克", "蔬菜摄入量过少"},
          {"<100克", "蔬菜摄入量不足"}},
         {"≥400克"}},
        {"meitsg",
         "shuig_pd",
         {{"≥250克", "水果摄入量正常"},
          {"150-200克", "水果摄入量偏少"},
          {"≤100克", "水果摄入量过少"},
          {"不吃", "水果摄入量不足"}},
         {"≥250克"}},
        {"meitjd",
         "danbz_pd",
         {{"≥3个", "蛋白质摄入量过多"},
          {"2个", "蛋白质摄入量偏多"},
          {"1个", "蛋白质摄入量正常"},
          {"<1个", "蛋白质摄入量偏少"}},
         {"1个"}},
        {"meitzwy",
         "zhiwy_pd",
         {{"≤25克", "植物油摄入量正常"},
          {"25-50克", "植物油摄入量偏多"},
          {">50克", "植物油摄入量过多"}},
         {"≤25克"}},
        {"meitsy",
         "shiy_pd",
         {{"≤5克", "食盐摄入量正常"}, {"6-12克", "食盐摄入量偏多"}, {">12克", "食盐摄入量过多"}},
         {"≤5克"}},
        {"meitjcfp",
         "jincfp_pd",
         {{"3(早):4(中):3(晚)", "三餐比例正常"},
          {"不吃早餐", "饮食极不合理"},
          {"偶尔吃早餐", "饮食不规律"}},
         {"3(早):4(中):3(晚)"}},
    };
    for (const Rule& r : table) {
        const QString answer = a(r.column);
        for (const auto& [text, judgement] : r.texts) {
            if (answer == text)
                j.fields.insert(QString::fromLatin1(r.field), judgement);
        }
        point(r.pointAnswers.contains(answer));
    }

    if (a("meitzyr") == QStringLiteral("≥400克") || a("meitjye") == QStringLiteral(">500克") ||
        a("meityxb") == QStringLiteral(">300克"))
        set("zhif_pd", "脂肪摄入量过多");
    point(a("meitzyr") == QStringLiteral("50-100克"));
    point(a("meitjye") == QStringLiteral("100-150克"));
    point(a("meityxb") == QStringLiteral("50-100克"));
    point(a("meitbj") == QStringLiteral("不喝"));

    if (j.score < 9)
        set("zongh_pd", "很不合理");
    else if (j.score <= 11)
        set("zongh_pd", "不合理");
    else
        set("zongh_pd", "合理");
    return j;
}

QString smokingText(const QVariant& shifxy)
{
    const QString s = shifxy.isNull() ? QString() : shifxy.toString();
    if (s == QStringLiteral("是") || s == QStringLiteral("偶吸"))
        return QStringLiteral("主动吸烟");
    if (s == QStringLiteral("否"))
        return QStringLiteral("您不吸烟");
    if (s == QStringLiteral("已戒"))
        return QStringLiteral("您已戒烟");
    return QString();
}

QString drinkingText(const QVariant& shifyj)
{
    const QString s = shifyj.isNull() ? QString() : shifyj.toString();
    if (s == QStringLiteral("是") || s == QStringLiteral("很少"))
        return QStringLiteral("您喝酒");
    if (s == QStringLiteral("否"))
        return QStringLiteral("您不喝酒");
    if (s == QStringLiteral("已戒"))
        return QStringLiteral("您已戒酒");
    return QString();
}

void blankUnchecked(QVariantList& row)
{
    for (QVariant& v : row) {
        if (!v.isNull() && isText(v) && v.toString() == QLatin1String("0"))
            v = QString();
    }
}

// ---- disease risk indices ------------------------------------------------------------------

// Exact comparison of a stored text; null never matches.
static bool is(const QVariant& v, const QString& text)
{
    return !v.isNull() && v.toString() == text;
}

PersonKey personKey(const QVariantMap& tgjc)
{
    PersonKey k;
    const QVariant sex = tgjc.value(QStringLiteral("xingb"));
    k.sex = sex.isNull() ? QString() : sex.toString();
    const std::optional<qint64> age = wholeNumberOf(tgjc.value(QStringLiteral("nianl")));
    k.age = age ? double(*age) : -10000.0;
    return k;
}

double triglycerideTerm(const QVariant& ganysz)
{
    const std::optional<double> tg = numberOf(ganysz);
    if (!tg || *tg <= 1.7)
        return 0;
    return (*tg - 1.7) / 0.2 * 0.26;
}

double coronarySmokingTerm(const QVariant& shifxy, const QVariant& xiyzs)
{
    if (shifxy.isNull() || is(shifxy, QStringLiteral("否")))
        return 0;
    if (is(shifxy, QStringLiteral("是")) && is(xiyzs, QStringLiteral("20支以上")))
        return 7.25;
    return 1.43;
}

CoronaryFactors coronaryFactors(const QVariantMap& tgjc, const QVariantMap& mqzk,
                                const QVariantMap& shfs)
{
    CoronaryFactors f;
    f.sbp = double(wholeNumberOf(tgjc.value(QStringLiteral("shousy"))).value_or(0));
    f.dbp = double(wholeNumberOf(tgjc.value(QStringLiteral("shuzy"))).value_or(0));
    const std::optional<double> tc = numberOf(tgjc.value(QStringLiteral("zongdgc")));
    f.tc = tc ? roundHalfEven(*tc) : 0.0;
    f.bmi = numberOr0(tgjc.value(QStringLiteral("tizzs")));
    f.triglyceride = triglycerideTerm(tgjc.value(QStringLiteral("ganysz")));
    f.diabetes = is(mqzk.value(QStringLiteral("erxtnb")), QStringLiteral("2型糖尿病")) ? 3.0 : 0.0;
    f.smoking = coronarySmokingTerm(shfs.value(QStringLiteral("shifxy")),
                                    shfs.value(QStringLiteral("xiyzs")));
    return f;
}

double coronaryIndex(double base, double points, const CoronaryFactors& f)
{
    return (1 + points + f.triglyceride + f.diabetes + f.smoking) * base;
}

// A family-history answer names a relative; "0" and null mean none.
static bool hasFamilyHistory(const QVariant& v)
{
    return !v.isNull() && v.toString() != QLatin1String("0");
}

std::optional<double> strokeTerms(const QVariantMap& tgjc, const QVariantMap& mqzk,
                                  const QVariantMap& shfs, QString* error)
{
    double sum = 0;
    const std::optional<qint64> s = wholeNumberOf(tgjc.value(QStringLiteral("shousy")));
    if (s && *s > 120)
        sum += double(*s - 120) * 0.046;
    const std::optional<qint64> d = wholeNumberOf(tgjc.value(QStringLiteral("shuzy")));
    if (d && *d > 80)
        sum += double(*d - 80) * 0.061;
    if (is(mqzk.value(QStringLiteral("guanxb")), QStringLiteral("冠心病")))
        sum += 2.0;
    if (is(mqzk.value(QStringLiteral("erxtnb")), QStringLiteral("2型糖尿病")))
        sum += 2.7;
    if (is(mqzk.value(QStringLiteral("naocx")), QStringLiteral("脑出血")))
        sum += 13.0;
    if (is(shfs.value(QStringLiteral("shifxy")), QStringLiteral("是")))
        sum += 2.3;
    if (is(shfs.value(QStringLiteral("shifyj")), QStringLiteral("是"))) {
        const QVariant ml = shfs.value(QStringLiteral("meirjl"));
        // A drinker who left the daily amount empty has no amount to judge.
        if (!isBlank(ml)) {
            bool ok = true;
            const std::optional<double> amount = numberOf(ml, &ok);
            if (!ok) {
                if (error)
                    *error = QStringLiteral("每日平均饮酒量“%1”不是数字，无法计算脑卒中指数。")
                                 .arg(ml.toString());
                return std::nullopt;
            }
            if (amount && *amount > 60)
                sum += 0.67;
        }
    }
    if (hasFamilyHistory(mqzk.value(QStringLiteral("jiazs_nzz"))))
        sum += 5.0;
    return sum;
}

double diabetesTerms(const QVariantMap& tgjc, const QVariantMap& mqzk, const QVariantMap& shfs)
{
    double sum = 0;
    const QVariant job = tgjc.value(QStringLiteral("zhiy"));
    if (!job.isNull()) {
        const QString j = job.toString();
        sum += (j == QStringLiteral("体力劳动") || j == QStringLiteral("工人") ||
                j == QStringLiteral("农民"))
                   ? -0.77
                   : 2.18;
    }
    if (hasFamilyHistory(mqzk.value(QStringLiteral("jiazs_2tnb"))))
        sum += 6.3;
    const QVariant smoke = shfs.value(QStringLiteral("shifxy"));
    if (!smoke.isNull())
        sum += is(smoke, QStringLiteral("是")) ? 1.68 : -0.37;
    return sum;
}

// ---- diet grades ---------------------------------------------------------------------------

const QList<DietQuestion>& dietQuestions()
{
    static const QList<DietQuestion> q{
        {"zufsbl", "主食"}, {"douzpsrl", "豆类"},  {"naizpsrl", "奶类"}, {"meitsc", "蔬菜"},
        {"meitsg", "水果"}, {"meitzyr", "猪肉"},   {"meityxb", "鱼肉"},  {"meitjye", "鸡鸭"},
        {"meitgr", "果仁"}, {"meitjl", "菌类"},    {"meitbj", "白酒"},   {"meitgj", "果酒"},
        {"meitjd", "蛋类"}, {"meitzwy", "植物油"}, {"meitsy", "食盐"},   {"meitjcfp", "餐量分配"},
    };
    return q;
}

int dietGrade(const QString& column, const QVariant& answer)
{
    using Grades = QList<QPair<QString, int>>;
    static const QHash<QString, Grades> rules{
        // "主食为辅" is offered by the questionnaire and sits beside "主副食各半".
        {"zufsbl", {{"主食为主", 3}, {"主副食各半", 2}, {"主食为辅", 2}, {"副食为主", 1}}},
        {"douzpsrl", {{"每天吃", 3}, {"经常吃", 3}, {"偶尔吃", 2}, {"不吃", 1}}},
        {"naizpsrl", {{"每天吃", 3}, {"经常吃", 3}, {"偶尔吃", 2}, {"不吃", 1}}},
        {"meitsc", {{"≥400克", 3}, {"250-350克", 2}, {"100-200克", 2}, {"<100克", 1}}},
        {"meitsg", {{"≥250克", 3}, {"150-200克", 2}, {"≤100克", 2}, {"不吃", 1}}},
        {"meitzyr", {{"≥400克", 5}, {"200-350克", 4}, {"50-100克", 3}, {"≤50克", 2}}},
        {"meityxb", {{"<50克", 2}, {"50-100克", 3}, {"150-300克", 4}, {">300克", 5}}},
        {"meitjye", {{"不吃", 1}, {"100-150克", 3}, {"200-500克", 4}, {">500克", 5}}},
        {"meitgr", {{"≤50克", 2}, {"50-75克", 3}, {">100克", 4}}},
        {"meitjl", {{"不吃", 1}, {"1-2次", 3}, {">3次", 4}}},
        {"meitbj", {{"不喝", 3}, {"100克左右", 3}, {"100-250克", 4}, {">250克", 5}}},
        {"meitgj", {{"≤100克", 2}, {"100-150克", 3}, {"200-300克", 4}, {">300克", 5}}},
        {"meitjd", {{"≥3个", 5}, {"2个", 4}, {"1个", 3}, {"<1个", 2}}},
        {"meitzwy", {{"≤25克", 3}, {"25-50克", 4}, {">50克", 5}}},
        {"meitsy", {{"≤5克", 3}, {"6-12克", 4}, {">12克", 5}}},
        {"meitjcfp", {{"不吃早餐", 1}, {"偶尔吃早餐", 2}, {"3(早):4(中):3(晚)", 3}}},
    };
    if (isBlank(answer))
        return 0;
    const QString text = answer.toString();
    for (const auto& [option, grade] : rules.value(column)) {
        if (option == text)
            return grade;
    }
    return 0;
}

// ---- exercise prescription -----------------------------------------------------------------

double activityFactor(const QVariant& duanlfs)
{
    if (is(duanlfs, QStringLiteral("散步,一般家务,乘车")))
        return 0.2;
    if (is(duanlfs, QStringLiteral("太极拳,上楼梯")))
        return 0.3;
    if (is(duanlfs, QStringLiteral("打网球,骑自行车")))
        return 0.4;
    if (is(duanlfs, QStringLiteral("打篮球,快跑")))
        return 0.5;
    return 0;
}

double energyFactor(const QString& sex, qint64 age)
{
    const bool man = sex == QStringLiteral("男");
    const bool woman = sex == QStringLiteral("女");
    if (!man && !woman)
        return 1.0;
    if (age >= 18 && age <= 30)
        return man ? 15.2 : 14.6;
    if (age >= 31 && age <= 60)
        return man ? 11.5 : 8.6;
    if (age >= 61 && age <= 100)
        return man ? 13.4 : 10.4;
    return 1.0;
}

HeartRate effectiveHeartRate(const QString& sex, qint64 age)
{
    const qint64 base = sex == QStringLiteral("女") ? 230 : 220;
    return {(base - age) * 6 / 10, (base - age) * 7 / 10};
}

namespace {
struct Activity
{
    const char* name;
    int perMille; // minutes per kilocalorie x 1000
};
const Activity kActivities[] = {
    {"散步", 550}, {"健身操/跳舞/打桌球", 200}, {"慢跑", 92},    {"自行车", 326}, {"爬楼梯", 125},
    {"插花", 526}, {"有氧运动", 238},           {"打网球", 170},
};
} // namespace

QString exerciseForm(qint64 e)
{
    if (e > 0 && e < 100)
        return QStringLiteral("驾驶、打字、玩牌等同等强度的运动方式。");
    if (e >= 100 && e < 200)
        return QStringLiteral("散步、打扫房间、打高尔夫等同等强度的运动方式。");
    if (e >= 200 && e <= 300)
        return QStringLiteral("羽毛球、跳舞、重的家务活等同等强度的运动方式。");
    if (e > 300)
        return QStringLiteral("爬山、足球、爬山等同等强度的运动方式。");
    return QString();
}

ExercisePrescription prescribeExercise(const QString& sex, qint64 age, double weight, double ideal,
                                       double activity)
{
    ExercisePrescription p;
    const HeartRate hr = effectiveHeartRate(sex, age);
    p.yundqd = QStringLiteral("有效心率：%1-%2次/分").arg(hr.lower).arg(hr.upper);
    const QChar ideo(0x3000);
    const double excess = weight - ideal;
    if (excess > 0) {
        const double q = energyFactor(sex, age);
        // The small allowance keeps a product that is a whole number from losing one through
        // floating-point error (100 must not become 99).
        p.energy = qint64(std::floor((1 + activity) * 1.1 * q * excess + 1e-9));
        QStringList lines{QString(ideo) +
                          QStringLiteral("建议您的运动（或同等强度）类型和时间为：")};
        for (const Activity& a : kActivities) {
            const qint64 minutes = p.energy * a.perMille / 1000;
            p.minutes << minutes;
            lines << QString(ideo) + QString::fromUtf8(a.name) + QStringLiteral("：") +
                         QString::number(minutes) + QStringLiteral("分钟");
        }
        p.yundsj = lines.join(QLatin1Char('\n'));
        p.jianyydl = QString::number(p.energy) + QStringLiteral("千卡左右");
        p.yundfs = exerciseForm(p.energy);
    } else {
        p.jianyydl = QStringLiteral("您的体重偏瘦!");
        p.yundsj = QString(ideo) + QString(ideo) +
                   QStringLiteral("请您增加膳食营养，结合自身体质情况选择适当的运") +
                   QStringLiteral("\n\r") + QString(ideo) + QStringLiteral("动时间！");
        p.yundfs = QStringLiteral("请增加膳食营养，结合体力选择适当的运动方式。");
    }
    return p;
}

double heightInCentimetres(const QVariant& sheng)
{
    // The height is stored in metres with two decimals, so centimetres are a whole number up
    // to hundredths; rounding there removes the error of the multiplication (1.72 x 100).
    return std::round(numberOr0(sheng) * 10000.0) / 100.0;
}

// ---- examination judgement -----------------------------------------------------------------

const QList<ExamValue>& examValues()
{
    static const QList<ExamValue> v{
        {"tizzs", "pd_tizzs", "pd_tizzs"},         {"shousy", "pd_shousy", "pd_shousy"},
        {"shuzy", "pd_shuzy", "pd_shuzy"},         {"zongdgc", "pd_zongdgc", "总胆固醇"},
        {"ganysz", "pd_ganysz", "甘油三酯"},       {"gaomdzdb", "pd_gaomdzdb", "高密度脂蛋白"},
        {"dimdzdb", "pd_dimdzdb", "低密度脂蛋白"}, {"kongfxt", "pd_kongfxt", "空腹血糖"},
        {"canhexsxt", "pd_canhexsxt", "糖耐量"},   {"tanghxhdb", "pd_tanghxhdb", "糖化血红蛋白"},
        {"xuens", "pd_xuens", "血尿酸"},           {"yaow", "pd_yaow", QString()},
    };
    return v;
}

QString referenceName(const QString& column, const QString& sex)
{
    if (column == QLatin1String("yaow")) {
        if (sex == QStringLiteral("男"))
            return QStringLiteral("yaow_nan");
        if (sex == QStringLiteral("女"))
            return QStringLiteral("yaow_nv");
    }
    return column;
}

static std::optional<double> measured(const QVariant& value, QString* error)
{
    bool ok = true;
    const std::optional<double> v = numberOf(value, &ok);
    if (!ok && error)
        *error = QStringLiteral("检查值“%1”不是数字，无法判断。").arg(value.toString());
    return v;
}

QVariant judgeValue(const QVariant& value, const ReferenceRange& r, bool waist, QString* error)
{
    if (isBlank(value))
        return QStringLiteral("未测");
    const std::optional<double> v = measured(value, error);
    if (!v)
        return {};
    if (r.min && r.max) {
        if (*v < *r.min)
            return QStringLiteral("↓");
        if (*v > *r.max)
            return QStringLiteral("↑");
        return waist ? QStringLiteral("不超标") : QStringLiteral("正常");
    }
    if (r.min)
        return *v >= *r.min ? QStringLiteral("正常") : QStringLiteral("↓");
    if (r.max)
        return *v > *r.max ? QStringLiteral("↑") : QStringLiteral("正常");
    return {};
}

QVariant abnormalText(const QString& label, const QVariant& value, const ReferenceRange& r,
                      QString* error)
{
    if (isBlank(value))
        return QString();
    const std::optional<double> v = measured(value, error);
    if (!v)
        return {};
    const QString low = label + QStringLiteral("偏低");
    const QString high = label + QStringLiteral("偏高");
    if (r.min && r.max)
        return *v < *r.min ? low : *v > *r.max ? high : QString();
    if (r.min)
        return *v < *r.min ? low : QString();
    if (r.max)
        return *v > *r.max ? high : QString();
    return {};
}

// ---- metabolic disorder --------------------------------------------------------------------

int metabolicCount(const QVariantMap& t)
{
    const QString sex = t.value(QStringLiteral("xingb")).toString();
    int n = 0;
    if (numberOr0(t.value(QStringLiteral("tizzs"))) >= 25)
        ++n;
    if (numberOr0(t.value(QStringLiteral("ganysz"))) >= 1.7)
        ++n;
    const double hdl = numberOr0(t.value(QStringLiteral("gaomdzdb")));
    if ((sex == QStringLiteral("男") && hdl < 0.9) || (sex == QStringLiteral("女") && hdl < 1.1))
        ++n;
    if (numberOr0(t.value(QStringLiteral("shousy"))) >= 130 ||
        numberOr0(t.value(QStringLiteral("shuzy"))) >= 85)
        ++n;
    if (numberOr0(t.value(QStringLiteral("kongfxt"))) >= 5.6)
        ++n;
    return n;
}

QString metabolicLevel(int count)
{
    if (count <= 2)
        return QStringLiteral("目前没有代谢紊乱现象");
    if (count == 3)
        return QStringLiteral("危险");
    if (count == 4)
        return QStringLiteral("I高度危险");
    return QStringLiteral("II高度危险");
}

// ---- lifestyle risk factors ----------------------------------------------------------------

const QList<LifestyleItem>& lifestyleItems()
{
    static const QList<LifestyleItem> items{
        {"TC", "您的TC是：", "zongdgc", "pd_zongdgc", "zongdgc", "TC", "TCTS"},
        {"TG", "您的TG是：", "ganysz", "pd_ganysz", "ganysz", "TG", "TGTS"},
        {"HDL-C", "您的HDL-C是：", "gaomdzdb", "pd_gaomdzdb", "gaomdzdb", "HDL", "HDLTS"},
        {"LDL-C", "您的LDL-C是：", "dimdzdb", "pd_dimdzdb", "dimdzdb", "LDL", "LDLTS"},
        {"TZZS", "您的体重指数是：", "tizzs", "pd_tizzs", "tizzs", "TZZS", "TZZSTS"},
        {"YAOW", "您的腰围是：", "yaow", "pd_yaow", "yaow_nan", "YAOW", "YAOWTS"},
        {"ZIFG", "您的脂肪肝：", "zhifg_bc", "zhifg_bc", QString(), "ZIFG", "ZIFGTS"},
    };
    return items;
}

QString lifestyleText(const LifestyleItem& item, const QVariant& value, const QString& unit)
{
    return item.lead + shortestText(value) + unit;
}

} // namespace ovantis::rules
