#include "AnalysisRules.h"

#include <QLocale>

#include <algorithm>

#include <cfenv>
#include <cmath>

namespace ovantis::rules {

// ---- the answers the rules compare against -------------------------------------------------

namespace {

// Each with the column it is stored in; comparedAnswers() lists them for the test that checks
// them against what the questionnaire and the person form offer.
const ComparedAnswer kStapleMostly{"qavo_ssyy", "zufsbl", "主食为主"};
const ComparedAnswer kPork400{"qavo_ssyy", "meitzyr", "≥400克"};
const ComparedAnswer kPork50to100{"qavo_ssyy", "meitzyr", "50-100克"};
const ComparedAnswer kPoultryOver500{"qavo_ssyy", "meitjye", ">500克"};
const ComparedAnswer kPoultry100to150{"qavo_ssyy", "meitjye", "100-150克"};
const ComparedAnswer kFishOver300{"qavo_ssyy", "meityxb", ">300克"};
const ComparedAnswer kFish50to100{"qavo_ssyy", "meityxb", "50-100克"};
const ComparedAnswer kNoSpirits{"qavo_ssyy", "meitbj", "不喝"};
const ComparedAnswer kSmokes{"qavo_shfs", "shifxy", "是"};
const ComparedAnswer kSmokesSometimes{"qavo_shfs", "shifxy", "偶吸"};
const ComparedAnswer kNonSmoker{"qavo_shfs", "shifxy", "否"};
const ComparedAnswer kQuitSmoking{"qavo_shfs", "shifxy", "已戒"};
const ComparedAnswer kOver20Cigarettes{"qavo_shfs", "xiyzs", "20支以上"};
const ComparedAnswer kDrinks{"qavo_shfs", "shifyj", "是"};
const ComparedAnswer kDrinksRarely{"qavo_shfs", "shifyj", "很少"};
const ComparedAnswer kNonDrinker{"qavo_shfs", "shifyj", "否"};
const ComparedAnswer kQuitDrinking{"qavo_shfs", "shifyj", "已戒"};
const ComparedAnswer kType1Diabetes{"qavo_mqzk", "yixtnb", "1型糖尿病"};
const ComparedAnswer kType2Diabetes{"qavo_mqzk", "erxtnb", "2型糖尿病"};
const ComparedAnswer kCoronaryDisease{"qavo_mqzk", "guanxb", "冠心病"};
const ComparedAnswer kCerebralHaemorrhage{"qavo_mqzk", "naocx", "脑出血"};
const ComparedAnswer kCerebralThrombosis{"qavo_mqzk", "naoxs", "脑血栓"};
const ComparedAnswer kManualLabour{"qavo_jbxx", "zhiy", "体力劳动"};
const ComparedAnswer kWorker{"qavo_jbxx", "zhiy", "工人"};
const ComparedAnswer kFarmer{"qavo_jbxx", "zhiy", "农民"};
const ComparedAnswer kActivityLight{"qavo_ydfs", "duanlfs", "散步,一般家务,乘车"};
const ComparedAnswer kActivityModerate{"qavo_ydfs", "duanlfs", "太极拳,上楼梯"};
const ComparedAnswer kActivityBrisk{"qavo_ydfs", "duanlfs", "打网球,骑自行车"};
const ComparedAnswer kActivityVigorous{"qavo_ydfs", "duanlfs", "打篮球,快跑"};

bool operator==(const QString& stored, const ComparedAnswer& answer)
{
    return stored == answer.text;
}

} // namespace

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

// Answers with the judgement each gives and the answers that earn a point.
struct DietRule
{
    const char* column;
    const char* field;
    QList<QPair<QString, QString>> texts; // answer -> judgement
    QStringList pointAnswers;
};
static const QList<DietRule>& dietRules()
{
    static const QList<DietRule> table{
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
    return table;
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

    point(a("zufsbl") == kStapleMostly);

    for (const DietRule& r : dietRules()) {
        const QString answer = a(r.column);
        for (const auto& [text, judgement] : r.texts) {
            if (answer == text)
                j.fields.insert(QString::fromLatin1(r.field), judgement);
        }
        point(r.pointAnswers.contains(answer));
    }

    if (a("meitzyr") == kPork400 || a("meitjye") == kPoultryOver500 || a("meityxb") == kFishOver300)
        set("zhif_pd", "脂肪摄入量过多");
    point(a("meitzyr") == kPork50to100);
    point(a("meitjye") == kPoultry100to150);
    point(a("meityxb") == kFish50to100);
    point(a("meitbj") == kNoSpirits);

    // A diet section left unanswered says nothing about the diet: no verdict is given.
    bool answered = false;
    for (const DietQuestion& q : dietQuestions())
        answered = answered || !isBlank(diet.value(q.column));
    if (!answered)
        set("zongh_pd", "未填写");
    else if (j.score < 9)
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
    if (s == kSmokes || s == kSmokesSometimes)
        return QStringLiteral("主动吸烟");
    if (s == kNonSmoker)
        return QStringLiteral("您不吸烟");
    if (s == kQuitSmoking)
        return QStringLiteral("您已戒烟");
    return QString();
}

QString drinkingText(const QVariant& shifyj)
{
    const QString s = shifyj.isNull() ? QString() : shifyj.toString();
    if (s == kDrinks || s == kDrinksRarely)
        return QStringLiteral("您喝酒");
    if (s == kNonDrinker)
        return QStringLiteral("您不喝酒");
    if (s == kQuitDrinking)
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
static bool is(const QVariant& v, const ComparedAnswer& answer)
{
    return !v.isNull() && v.toString() == answer.text;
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
    if (shifxy.isNull() || is(shifxy, kNonSmoker))
        return 0;
    if (is(shifxy, kSmokes) && is(xiyzs, kOver20Cigarettes))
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
    f.diabetes = is(mqzk.value(QStringLiteral("erxtnb")), kType2Diabetes) ? 3.0 : 0.0;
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
                                  const QVariantMap& shfs, QString* /*error*/)
{
    double sum = 0;
    const std::optional<qint64> s = wholeNumberOf(tgjc.value(QStringLiteral("shousy")));
    if (s && *s > 120)
        sum += double(*s - 120) * 0.046;
    const std::optional<qint64> d = wholeNumberOf(tgjc.value(QStringLiteral("shuzy")));
    if (d && *d > 80)
        sum += double(*d - 80) * 0.061;
    if (is(mqzk.value(QStringLiteral("guanxb")), kCoronaryDisease))
        sum += 2.0;
    if (is(mqzk.value(QStringLiteral("erxtnb")), kType2Diabetes))
        sum += 2.7;
    if (is(mqzk.value(QStringLiteral("naocx")), kCerebralHaemorrhage))
        sum += 13.0;
    if (is(shfs.value(QStringLiteral("shifxy")), kSmokes))
        sum += 2.3;
    if (is(shfs.value(QStringLiteral("shifyj")), kDrinks)) {
        // A daily amount left empty or typed as words ("二两") was not measured: no term.
        const std::optional<double> amount = measuredValue(shfs.value(QStringLiteral("meirjl")));
        if (amount && *amount > 60)
            sum += 0.67;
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
        sum += (j == kManualLabour || j == kWorker || j == kFarmer) ? -0.77 : 2.18;
    }
    if (hasFamilyHistory(mqzk.value(QStringLiteral("jiazs_2tnb"))))
        sum += 6.3;
    const QVariant smoke = shfs.value(QStringLiteral("shifxy"));
    if (!smoke.isNull())
        sum += is(smoke, kSmokes) ? 1.68 : -0.37;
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

// Each diet question's answers with their grade.
static const QHash<QString, QList<QPair<QString, int>>>& dietGradeRules()
{
    static const QHash<QString, QList<QPair<QString, int>>> rules{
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
    return rules;
}

int dietGrade(const QString& column, const QVariant& answer)
{
    if (isBlank(answer))
        return 0;
    const QString text = answer.toString();
    for (const auto& [option, grade] : dietGradeRules().value(column)) {
        if (option == text)
            return grade;
    }
    return 0;
}

// ---- exercise prescription -----------------------------------------------------------------

double activityFactor(const QVariant& duanlfs)
{
    if (is(duanlfs, kActivityLight))
        return 0.2;
    if (is(duanlfs, kActivityModerate))
        return 0.3;
    if (is(duanlfs, kActivityBrisk))
        return 0.4;
    if (is(duanlfs, kActivityVigorous))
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

ExercisePrescription prescribeExercise(const QString& sex, qint64 age, std::optional<double> weight,
                                       std::optional<double> bmi, double ideal, double activity)
{
    ExercisePrescription p;
    const HeartRate hr = effectiveHeartRate(sex, age);
    p.yundqd = QStringLiteral("有效心率：%1-%2次/分").arg(hr.lower).arg(hr.upper);
    const QChar ideo(0x3000);
    if (!weight || !bmi) {
        p.jianyydl = QStringLiteral("身高体重未测");
        p.yundsj = QString(ideo) + QString(ideo) +
                   QStringLiteral("本次没有测量身高或体重，无法计算您每天需要的运动量。请补测身高"
                                  "体重后重新评估；在此之前，建议每周至少运动5天，每天累计30分钟"
                                  "左右的中等强度运动，运动时心率保持在下面的有效心率范围内。");
        p.yundfs = QStringLiteral("快走、骑自行车、游泳、跳舞等中等强度的运动方式。");
        return p;
    }
    if (*bmi < kThinBmi) {
        p.jianyydl = QStringLiteral("您的体重偏瘦!");
        p.yundsj = QString(ideo) + QString(ideo) +
                   QStringLiteral("请您增加膳食营养，结合自身体质情况选择适当的运") +
                   QStringLiteral("\n\r") + QString(ideo) + QStringLiteral("动时间！");
        p.yundfs = QStringLiteral("请增加膳食营养，结合体力选择适当的运动方式。");
        return p;
    }
    const double excess = *weight - ideal;
    if (ideal > 0 && excess > 0) {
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
        return p;
    }
    // A normal weight at or below the ideal weight: keep it.
    p.jianyydl = QStringLiteral("保持现有体重");
    p.yundsj = QString(ideo) + QString(ideo) +
               QStringLiteral("您的体重在正常范围内，不需要为减重而增加运动量。请保持现有体重，"
                              "每周至少运动5天，每天累计30分钟左右的中等强度运动，运动时心率保持"
                              "在下面的有效心率范围内；饮食做到吃动平衡，每月称一次体重。");
    p.yundfs = QStringLiteral("快走、骑自行车、游泳、跳舞等中等强度的运动方式。");
    return p;
}

ExercisePrescription prescribeExercise(const QString& sex, qint64 age, double weight, double ideal,
                                       double activity)
{
    return prescribeExercise(sex, age, weight, 22.0, ideal, activity);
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

std::optional<double> measuredValue(const QVariant& value)
{
    if (isBlank(value))
        return std::nullopt;
    bool ok = true;
    const std::optional<double> v = numberOf(value, &ok);
    return ok ? v : std::nullopt;
}

QVariant judgeValue(const QVariant& value, const ReferenceRange& r, bool waist, QString*)
{
    const std::optional<double> v = measuredValue(value);
    if (!v)
        return QStringLiteral("未测");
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
                      QString*)
{
    const std::optional<double> v = measuredValue(value);
    if (!v)
        return QString();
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

// Decimals a limit needs in its shortest form (6 -> 0, 0.56 -> 2).
static int decimalsOf(double v)
{
    const QString t = QString::number(v, 'g', QLocale::FloatingPointShortest);
    const int dot = t.indexOf(QLatin1Char('.'));
    return dot < 0 || t.contains(QLatin1Char('e')) ? 0 : int(t.size()) - dot - 1;
}

QString rangeText(const ReferenceRange& r)
{
    const std::optional<double> lo = r.min && *r.min > 0 ? r.min : std::nullopt;
    const std::optional<double> hi = r.max;
    // Laboratory values in mmol/L and percent are written with at least one decimal (1.0, 6.0).
    int decimals = r.unit == QLatin1String("mmol/L") || r.unit == QLatin1String("%") ? 1 : 0;
    if (lo)
        decimals = std::max(decimals, decimalsOf(*lo));
    if (hi)
        decimals = std::max(decimals, decimalsOf(*hi));
    auto n = [&](double v) { return QString::number(v, 'f', decimals); };
    if (lo && hi)
        return n(*lo) + QStringLiteral("～") + n(*hi) + r.unit;
    if (lo)
        return QStringLiteral("≥") + n(*lo) + r.unit;
    if (hi)
        return QStringLiteral("≤") + n(*hi) + r.unit;
    return QString();
}

// ---- metabolic disorder --------------------------------------------------------------------

namespace {
// The five criteria with what the measured values say: met, not met, or not measured.
struct MetabolicCriteria
{
    QList<std::optional<bool>> met; // in criterion order; nullopt = not measured
};

MetabolicCriteria metabolicCriteria(const QVariantMap& t)
{
    const QString sex = t.value(QStringLiteral("xingb")).toString();
    MetabolicCriteria c;
    auto atLeast = [&](const char* column, double limit) -> std::optional<bool> {
        const std::optional<double> v = measuredValue(t.value(QString::fromLatin1(column)));
        if (!v)
            return std::nullopt;
        return *v >= limit;
    };
    c.met << atLeast("tizzs", 25) << atLeast("ganysz", 1.7);
    const std::optional<double> hdl = measuredValue(t.value(QStringLiteral("gaomdzdb")));
    if (!hdl)
        c.met << std::nullopt;
    else
        c.met << ((sex == QStringLiteral("男") && *hdl < 0.9) ||
                  (sex == QStringLiteral("女") && *hdl < 1.1));
    // Either pressure at its limit meets the criterion; only when neither does and one of
    // them is missing the criterion cannot be judged.
    const std::optional<bool> s = atLeast("shousy", 130);
    const std::optional<bool> d = atLeast("shuzy", 85);
    if ((s && *s) || (d && *d))
        c.met << true;
    else if (!s || !d)
        c.met << std::nullopt;
    else
        c.met << false;
    c.met << atLeast("kongfxt", 5.6);
    return c;
}

const char* const kMetabolicNames[] = {"体重指数", "甘油三酯", "高密度脂蛋白胆固醇", "血压",
                                       "空腹血糖"};
} // namespace

int metabolicCount(const QVariantMap& t)
{
    int n = 0;
    for (const std::optional<bool>& m : metabolicCriteria(t).met)
        if (m && *m)
            ++n;
    return n;
}

QStringList metabolicUnmeasured(const QVariantMap& t)
{
    QStringList out;
    const MetabolicCriteria c = metabolicCriteria(t);
    for (int i = 0; i < c.met.size(); ++i)
        if (!c.met.at(i))
            out << QString::fromUtf8(kMetabolicNames[i]);
    return out;
}

QString metabolicUnmeasuredText(const QVariantMap& t)
{
    const QStringList missing = metabolicUnmeasured(t);
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("本次未测：%1。以上判断只依据已测的%2项指标，未测的项目没有计为异常，"
                          "但也不能排除异常，请补测后重新评估。")
        .arg(missing.join(QStringLiteral("、")))
        .arg(5 - missing.size());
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
    if (isBlank(value))
        return item.lead + QStringLiteral("未测");
    if (item.unitName.isEmpty()) // an answer (fatty liver), printed as given
        return item.lead + value.toString();
    if (!measuredValue(value))
        return item.lead + QStringLiteral("未测");
    return item.lead + shortestText(value) + unit;
}

// ---- diseases the person already has ---------------------------------------------------------

QString diabetesStatement(const QVariantMap& mqzk, const QVariantMap& tgjc)
{
    QStringList reported;
    if (is(mqzk.value(QStringLiteral("yixtnb")), kType1Diabetes))
        reported << QStringLiteral("1型糖尿病");
    if (is(mqzk.value(QStringLiteral("erxtnb")), kType2Diabetes))
        reported << QStringLiteral("2型糖尿病");
    const QString notRisk = QStringLiteral("图中的指数只反映您身上糖尿病危险因素的多少，"
                                           "不表示您今后患糖尿病的可能性。");
    if (!reported.isEmpty())
        return QStringLiteral("您在问卷中填写已患有%1。%2请坚持在医院内分泌科定期随诊，按医嘱"
                              "用药和控制饮食，一般每3个月检查一次糖化血红蛋白，每年检查眼底、"
                              "尿微量白蛋白、肾功能和足部。")
            .arg(reported.join(QStringLiteral("、")), notRisk);
    QStringList met;
    const std::optional<double> fpg = measuredValue(tgjc.value(QStringLiteral("kongfxt")));
    if (fpg && *fpg >= 7.0)
        met << QStringLiteral("空腹血糖%1mmol/L（≥7.0）").arg(shortestText(*fpg));
    const std::optional<double> pg2 = measuredValue(tgjc.value(QStringLiteral("canhexsxt")));
    if (pg2 && *pg2 >= 11.1)
        met << QStringLiteral("餐后2小时血糖%1mmol/L（≥11.1）").arg(shortestText(*pg2));
    const std::optional<double> a1c = measuredValue(tgjc.value(QStringLiteral("tanghxhdb")));
    if (a1c && *a1c >= 6.5)
        met << QStringLiteral("糖化血红蛋白%1%（≥6.5%）").arg(shortestText(*a1c));
    if (met.isEmpty())
        return QString();
    return QStringLiteral("您本次的%1已达到糖尿病的诊断切点，提示您可能已患糖尿病，而不只是有患病的"
                          "危险。请尽快到内分泌科复查确诊（无典型症状者需另日复查），并按医嘱治疗和"
                          "随诊。图中的指数不表示您今后患糖尿病的可能性。")
        .arg(met.join(QStringLiteral("、")));
}

QString coronaryStatement(const QVariantMap& mqzk)
{
    if (!is(mqzk.value(QStringLiteral("guanxb")), kCoronaryDisease))
        return QString();
    return QStringLiteral("您在问卷中填写已患有冠心病。图中的指数只反映您身上冠心病危险因素的多少，"
                          "不表示您今后患冠心病的可能性。请坚持在心内科定期随诊，按医嘱长期服药，"
                          "不要自行停药；把低密度脂蛋白胆固醇、血压和血糖控制在医生要求的目标以内。"
                          "胸痛持续15分钟以上不缓解时，请立即拨打120。");
}

QString strokeStatement(const QVariantMap& mqzk)
{
    QStringList had;
    if (is(mqzk.value(QStringLiteral("naocx")), kCerebralHaemorrhage))
        had << QStringLiteral("脑出血");
    if (is(mqzk.value(QStringLiteral("naoxs")), kCerebralThrombosis))
        had << QStringLiteral("脑血栓");
    if (had.isEmpty())
        return QString();
    return QStringLiteral("您在问卷中填写曾患%1。图中的指数只反映您身上脑卒中危险因素的多少，"
                          "不表示您今后发生脑卒中的可能性；患过脑卒中的人再次发生的危险较高。请在"
                          "神经内科定期随诊，按医嘱服药，严格控制血压。出现口角歪斜、一侧肢体无力"
                          "或言语不清时，请立即拨打120。")
        .arg(had.join(QStringLiteral("、")));
}

QList<ComparedAnswer> comparedAnswers()
{
    QList<ComparedAnswer> out{
        kStapleMostly,
        kPork400,
        kPork50to100,
        kPoultryOver500,
        kPoultry100to150,
        kFishOver300,
        kFish50to100,
        kNoSpirits,
        kSmokes,
        kSmokesSometimes,
        kNonSmoker,
        kQuitSmoking,
        kOver20Cigarettes,
        kDrinks,
        kDrinksRarely,
        kNonDrinker,
        kQuitDrinking,
        kType1Diabetes,
        kType2Diabetes,
        kCoronaryDisease,
        kCerebralHaemorrhage,
        kCerebralThrombosis,
        kManualLabour,
        kWorker,
        kFarmer,
        kActivityLight,
        kActivityModerate,
        kActivityBrisk,
        kActivityVigorous,
    };
    const QString diet = QStringLiteral("qavo_ssyy");
    for (const DietRule& r : dietRules()) {
        for (const auto& [text, judgement] : r.texts)
            out.append({diet, QString::fromLatin1(r.column), text});
        for (const QString& text : r.pointAnswers)
            out.append({diet, QString::fromLatin1(r.column), text});
    }
    for (auto it = dietGradeRules().cbegin(); it != dietGradeRules().cend(); ++it)
        for (const auto& [text, grade] : it.value())
            out.append({diet, it.key(), text});
    return out;
}

} // namespace ovantis::rules
