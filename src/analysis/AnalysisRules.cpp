#include "AnalysisRules.h"

#include <QLocale>

#include <algorithm>
#include <functional>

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
const ComparedAnswer kHypertension{"qavo_mqzk", "gaoxy", "高血压"};
const ComparedAnswer kManualLabour{"qavo_jbxx", "zhiy", "体力劳动"};
const ComparedAnswer kWorker{"qavo_jbxx", "zhiy", "工人"};
const ComparedAnswer kOffice{"qavo_jbxx", "zhiy", "公司职员"};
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

// Exact comparison of a stored text; null never matches.
static bool is(const QVariant& v, const ComparedAnswer& answer)
{
    return !v.isNull() && v.toString() == answer.text;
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

QString displayValue(const QString& column, double v)
{
    static const QStringList laboratory{"zongdgc", "ganysz",    "gaomdzdb", "dimdzdb",
                                        "kongfxt", "canhexsxt", "tanghxhdb"};
    // A decimal half stored in binary rounds away from zero, as the report engine rounds it.
    const double nudged = v * (1 + 1e-12);
    if (column == QLatin1String("tizzs"))
        return QString::number(nudged, 'f', 2);
    if (laboratory.contains(column)) {
        QString t = QString::number(nudged, 'f', 2);
        if (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        return t;
    }
    return shortestText(v);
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
    g.adviceLevel = QString::fromUtf8(kBpNormal);
    g.rows << GradingRow{QStringLiteral("正常人的级别"), 0};
    if (!s || !d) {
        g.adviceLevel = QString::fromUtf8(kBpUnmeasured);
        return g;
    }
    if (*s < 0 || *s > 800 || *d < 0 || *d > 800) {
        g.adviceLevel = QString::fromUtf8(kBpOther);
        return g;
    }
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
    // Without a grade, each abnormal situation has advice of its own: a diastolic pressure above
    // its range with a normal systolic one, a low pressure, or a pair that contradicts itself.
    if (level < 0) {
        if (!sysAbnormal && dv > 90)
            g.adviceLevel = QString::fromUtf8(kBpDiastolicHigh);
        else if (dv > 90)
            g.adviceLevel = QString::fromUtf8(kBpOther);
        else
            g.adviceLevel = QString::fromUtf8(kBpLow);
    }
    if (sysAbnormal)
        g.rows << GradingRow{systolic, sv};
    if (diaAbnormal)
        g.rows << GradingRow{diastolic, dv};
    return g;
}

bool hasKnownHypertension(const QVariantMap& mqzk)
{
    return is(mqzk.value(QStringLiteral("gaoxy")), kHypertension);
}

bool hasHadStroke(const QVariantMap& mqzk)
{
    return is(mqzk.value(QStringLiteral("naocx")), kCerebralHaemorrhage) ||
           is(mqzk.value(QStringLiteral("naoxs")), kCerebralThrombosis);
}

bool hasKnownDiabetes(const QVariantMap& mqzk)
{
    return is(mqzk.value(QStringLiteral("yixtnb")), kType1Diabetes) ||
           is(mqzk.value(QStringLiteral("erxtnb")), kType2Diabetes);
}

QString knownHypertensionAdvice(const QVariantMap& mqzk, std::optional<qint64> s,
                                std::optional<qint64> d)
{
    const bool hypertension = hasKnownHypertension(mqzk);
    const bool stroke = hasHadStroke(mqzk);
    if (!hypertension && !stroke)
        return QString();
    const bool diabetes = hasKnownDiabetes(mqzk);
    QStringList has, known;
    if (hypertension)
        has << QStringLiteral("高血压");
    if (diabetes)
        has << QStringLiteral("糖尿病");
    if (!has.isEmpty())
        known << QStringLiteral("已患有") + has.join(QStringLiteral("和"));
    if (stroke)
        known << QStringLiteral("曾患脑卒中");
    // The Chinese hypertension guideline: below 140/90 mmHg for most, below 130/80 mmHg after a
    // stroke or with diabetes.
    const bool strict = stroke || diabetes;
    const int ts = strict ? 130 : 140, td = strict ? 80 : 90;
    QString text = QStringLiteral("您在问卷中填写%1。").arg(known.join(QStringLiteral("，")));
    text += strict ? QStringLiteral("按《中国高血压防治指南》，%1的人血压应控制在130/80mmHg以下。")
                         .arg(stroke ? QStringLiteral("患过脑卒中或患有糖尿病")
                                     : QStringLiteral("患有糖尿病"))
                   : QStringLiteral("按《中国高血压防治指南》，高血压患者的血压一般应控制在"
                                    "140/90mmHg以下。");
    if (!s || !d) {
        text += QStringLiteral("本次没有测量血压，请在家中或医院测量并记录，复诊时带给医生。");
    } else {
        const QString now = QStringLiteral("%1/%2mmHg").arg(*s).arg(*d);
        if (*s < ts && *d < td)
            text += QStringLiteral("您本次测得的血压为%1，已在这一目标以内。请继续按医嘱坚持治疗，"
                                   "不要因为血压正常就自行停药或减量，在家定期自测血压，按时复诊。")
                        .arg(now);
        else if (*s >= 180 || *d >= 110)
            text +=
                QStringLiteral("您本次测得的血压为%1，明显高于目标。请今天就到医院就诊；如同时"
                               "有剧烈头痛、胸痛、气短、一侧肢体无力或说话不清，请立即拨打120。")
                    .arg(now);
        else
            text +=
                QStringLiteral("您本次测得的血压为%1，高于这一目标。请带上近期的家庭自测血压记录"
                               "到心内科%2复诊，由医生调整治疗；不要自行加减药物。")
                    .arg(now, stroke ? QStringLiteral("或神经内科") : QString());
    }
    text += QStringLiteral("平时每日食盐不超过5克，控制体重，戒烟限酒，规律运动。");
    return text;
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
    bool light;   // also for a frail person or after a stroke
};
// Activities that are exercise: sitting ones (flower arranging, cards) are not listed.
const Activity kActivities[] = {
    {"散步", 550, true},    {"健身操/跳舞/打桌球", 200, false},
    {"慢跑", 92, false},    {"自行车", 326, false},
    {"爬楼梯", 125, false}, {"有氧运动", 238, false},
    {"打网球", 170, false},
};
const QChar kIdeo(0x3000);
} // namespace

QString exerciseForm(qint64 e)
{
    if (e > 0 && e < 200)
        return QStringLiteral("快走、打太极拳、做广播操、打扫房间等同等强度的运动方式。");
    if (e >= 200 && e <= 300)
        return QStringLiteral("快走、骑自行车、羽毛球、跳舞等同等强度的运动方式。");
    if (e > 300)
        return QStringLiteral("慢跑、游泳、爬山、打球等同等强度的运动方式。");
    return QString();
}

namespace {
// The heart-rate text; a light prescription stays at the lower end of the range.
QString intensityText(const QString& sex, qint64 age, bool light)
{
    const HeartRate hr = effectiveHeartRate(sex, age);
    if (light)
        return QStringLiteral(
                   "有效心率：%1-%2次/分；以运动时能正常说话、不气喘为度，心率不超过%2次/分")
            .arg(hr.lower)
            .arg(hr.lower + (hr.upper - hr.lower) / 2);
    return QStringLiteral("有效心率：%1-%2次/分").arg(hr.lower).arg(hr.upper);
}

QString lightForm()
{
    return QStringLiteral("散步、打太极拳、做简单的家务等低强度活动，最好有家人陪同，量力而行。");
}
} // namespace

ExercisePrescription prescribeExercise(const QString& sex, qint64 age, std::optional<double> weight,
                                       std::optional<double> bmi, double ideal, double activity,
                                       bool light)
{
    ExercisePrescription p;
    p.yundqd = intensityText(sex, age, light);
    const QString ideo2 = QString(kIdeo) + QString(kIdeo);
    const QString weekly =
        light
            ? QStringLiteral("每周活动5天以上，每天累计30分钟左右，可分成几次进行，每次10～15分钟；"
                             "开始运动或加大运动量前请先征求医生意见，运动中如有胸闷、头晕、"
                             "肢体无力，应立即停止并就医。")
            : QStringLiteral("每周至少运动5天，累计至少150分钟的中等强度运动（每天30分钟左右），"
                             "运动时心率保持在下面的有效心率范围内。");
    if (!weight || !bmi) {
        p.jianyydl = QStringLiteral("身高体重未测");
        p.yundsj = ideo2 +
                   QStringLiteral("本次没有测量身高或体重，无法计算您每天需要的运动量。请补测身高"
                                  "体重后重新评估；在此之前，建议") +
                   weekly;
        p.yundfs = light ? lightForm()
                         : QStringLiteral("快走、骑自行车、游泳、跳舞等中等强度的运动方式。");
        return p;
    }
    if (*bmi < kThinBmi) {
        p.jianyydl = QStringLiteral("您的体重偏瘦!");
        p.yundsj = ideo2 + QStringLiteral("请您增加膳食营养，结合自身体质情况选择适当的运") +
                   QStringLiteral("\n\r") + QString(kIdeo) + QStringLiteral("动时间！");
        p.yundfs = QStringLiteral("请增加膳食营养，结合体力选择适当的运动方式。");
        return p;
    }
    const double excess = *weight - ideal;
    if (*bmi >= kOverweightBmi && ideal > 0 && excess > 0) {
        const double q = energyFactor(sex, age);
        // The small allowance keeps a product that is a whole number from losing one through
        // floating-point error (100 must not become 99).
        p.formulaEnergy = qint64(std::floor((1 + activity) * 1.1 * q * excess + 1e-9));
        // A daily target that a person can keep: at least the weekly 150 minutes, at most what
        // agrees with losing 1 to 2 kg a month together with eating a little less (300 kcal a
        // day is about 1.2 kg of body weight a month on its own).
        p.energy = std::clamp<qint64>(p.formulaEnergy, kMinExerciseEnergy,
                                      light ? kMinExerciseEnergy : kMaxExerciseEnergy);
        QStringList lines{QString(kIdeo) +
                          QStringLiteral("建议您的运动（或同等强度）类型和时间为：")};
        for (const Activity& a : kActivities) {
            if (light && !a.light)
                continue;
            const qint64 minutes = p.energy * a.perMille / 1000;
            p.minutes << minutes;
            lines << QString(kIdeo) + QString::fromUtf8(a.name) + QStringLiteral("：") +
                         QString::number(minutes) + QStringLiteral("分钟");
        }
        lines << QString(kIdeo) +
                     QStringLiteral(
                         "以上任选一项或几项组合，可分几次完成。每天通过运动多消耗约%1千卡，"
                         "再配合饮食少吃一些，体重以每月下降1～2公斤为宜。")
                         .arg(p.energy);
        p.yundsj = lines.join(QLatin1Char('\n'));
        p.jianyydl = QString::number(p.energy) + QStringLiteral("千卡左右");
        p.yundfs = light ? lightForm() : exerciseForm(p.energy);
        return p;
    }
    // A normal weight (or no excess over the ideal weight): keep it.
    p.jianyydl = QStringLiteral("保持现有体重");
    p.yundsj = ideo2 +
               QStringLiteral("您的体重在正常范围内，不需要为减重而增加运动量。请保持现有体重，") +
               weekly + QStringLiteral("饮食做到吃动平衡，每月称一次体重。");
    p.yundfs =
        light ? lightForm() : QStringLiteral("快走、骑自行车、游泳、跳舞等中等强度的运动方式。");
    return p;
}

ExercisePrescription prescribeExercise(const QString& sex, qint64 age, double weight, double ideal,
                                       double activity)
{
    return prescribeExercise(sex, age, weight, 26.0, ideal, activity);
}

bool needsLightExercise(const QVariantMap& mqzk, qint64 age)
{
    return hasHadStroke(mqzk) || age >= 80;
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

// Decimals a limit needs in its shortest form (6 -> 0, 0.56 -> 2).
static int decimalsOf(double v)
{
    const QString t = QString::number(v, 'g', QLocale::FloatingPointShortest);
    const int dot = t.indexOf(QLatin1Char('.'));
    return dot < 0 || t.contains(QLatin1Char('e')) ? 0 : int(t.size()) - dot - 1;
}

int rangeDecimals(const ReferenceRange& r)
{
    // Laboratory values in mmol/L and percent are written with at least one decimal (1.0, 6.0).
    int decimals = r.unit == QLatin1String("mmol/L") || r.unit == QLatin1String("%") ? 1 : 0;
    if (r.min && *r.min > 0)
        decimals = std::max(decimals, decimalsOf(*r.min));
    if (r.max)
        decimals = std::max(decimals, decimalsOf(*r.max));
    return decimals;
}

bool aboveRange(double v, const ReferenceRange& r)
{
    if (!r.max)
        return false;
    // An upper limit written with k decimals covers every value below the next step at k
    // decimals: 6.0 covers 6.05, 5.19 covers 5.195, 23.99 covers 23.999.
    const double step = std::pow(10.0, -rangeDecimals(r));
    return v >= *r.max + step - 1e-9;
}

bool belowRange(double v, const ReferenceRange& r)
{
    // A lower limit covers every value from itself up: a value cut to the limit's decimals is
    // below it exactly when the value is.
    return r.min && v < *r.min - 1e-9;
}

QVariant judgeValue(const QVariant& value, const ReferenceRange& r, bool waist)
{
    const std::optional<double> v = measuredValue(value);
    if (!v)
        return QStringLiteral("未测");
    if (r.min && r.max) {
        if (belowRange(*v, r))
            return QStringLiteral("↓");
        if (aboveRange(*v, r))
            return QStringLiteral("↑");
        return waist ? QStringLiteral("不超标") : QStringLiteral("正常");
    }
    if (r.min)
        return belowRange(*v, r) ? QStringLiteral("↓") : QStringLiteral("正常");
    if (r.max)
        return aboveRange(*v, r) ? QStringLiteral("↑") : QStringLiteral("正常");
    return {};
}

QVariant abnormalText(const QString& label, const QVariant& value, const ReferenceRange& r)
{
    const std::optional<double> v = measuredValue(value);
    if (!v)
        return QString();
    const QString low = label + QStringLiteral("偏低");
    const QString high = label + QStringLiteral("偏高");
    if (r.min && r.max)
        return belowRange(*v, r) ? low : aboveRange(*v, r) ? high : QString();
    if (r.min)
        return belowRange(*v, r) ? low : QString();
    if (r.max)
        return aboveRange(*v, r) ? high : QString();
    return {};
}

QString rangeText(const ReferenceRange& r)
{
    const std::optional<double> lo = r.min && *r.min > 0 ? r.min : std::nullopt;
    const std::optional<double> hi = r.max;
    const int decimals = rangeDecimals(r);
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

MetabolicCriteria metabolicCriteria(const QVariantMap& t, const QVariantMap& mqzk)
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
    // them is missing the criterion cannot be judged. Known hypertension meets it.
    const std::optional<bool> s = atLeast("shousy", 130);
    const std::optional<bool> d = atLeast("shuzy", 85);
    if ((s && *s) || (d && *d) || hasKnownHypertension(mqzk))
        c.met << true;
    else if (!s || !d)
        c.met << std::nullopt;
    else
        c.met << false;
    if (hasKnownDiabetes(mqzk))
        c.met << true;
    else
        c.met << atLeast("kongfxt", 5.6);
    return c;
}

const char* const kMetabolicNames[] = {"体重指数", "甘油三酯", "高密度脂蛋白胆固醇", "血压",
                                       "空腹血糖"};
} // namespace

int metabolicCount(const QVariantMap& t, const QVariantMap& mqzk)
{
    int n = 0;
    for (const std::optional<bool>& m : metabolicCriteria(t, mqzk).met)
        if (m && *m)
            ++n;
    return n;
}

QStringList metabolicUnmeasured(const QVariantMap& t, const QVariantMap& mqzk)
{
    QStringList out;
    const MetabolicCriteria c = metabolicCriteria(t, mqzk);
    for (int i = 0; i < c.met.size(); ++i)
        if (!c.met.at(i))
            out << QString::fromUtf8(kMetabolicNames[i]);
    return out;
}

QString metabolicUnmeasuredText(const QVariantMap& t, const QVariantMap& mqzk)
{
    const QStringList missing = metabolicUnmeasured(t, mqzk);
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("本次未测：%1。以上判断只依据已测的%2项指标，未测的项目没有计为异常，"
                          "但也不能排除异常，请补测后重新评估。")
        .arg(missing.join(QStringLiteral("、")))
        .arg(5 - missing.size());
}

QString metabolicCriteriaText(const QVariantMap& t, const QVariantMap& mqzk)
{
    QString text = QStringLiteral(
        "注：本页的五项切点（见本页开头）是筛查代谢紊乱（代谢综合征）用的，与第一部分判断单项"
        "指标的正常范围不同（例如高密度脂蛋白在第一部分低于1.0mmol/L即标“↓”，本页男性低于0.9、"
        "女性低于1.1mmol/L才计入），所以同一数值在两处的结论可能不同。");
    const MetabolicCriteria c = metabolicCriteria(t, mqzk);
    QStringList met;
    auto value = [&](const char* column) {
        const auto v = measuredValue(t.value(QString::fromLatin1(column)));
        return v ? displayValue(QString::fromLatin1(column), *v) : QString();
    };
    if (c.met.value(0).value_or(false))
        met << QStringLiteral("体重指数%1").arg(value("tizzs"));
    if (c.met.value(1).value_or(false))
        met << QStringLiteral("甘油三酯%1mmol/L").arg(value("ganysz"));
    if (c.met.value(2).value_or(false))
        met << QStringLiteral("高密度脂蛋白胆固醇%1mmol/L").arg(value("gaomdzdb"));
    if (c.met.value(3).value_or(false)) {
        const auto s = measuredValue(t.value(QStringLiteral("shousy")));
        const auto d = measuredValue(t.value(QStringLiteral("shuzy")));
        const QString bp = s && d
                               ? QStringLiteral("%1/%2mmHg").arg(shortestText(*s), shortestText(*d))
                               : QString();
        const bool high = (s && *s >= 130) || (d && *d >= 85);
        met << (high ? QStringLiteral("血压%1").arg(bp)
                     : QStringLiteral("血压（已患高血压%1）")
                           .arg(bp.isEmpty() ? QString() : QStringLiteral("，本次") + bp));
    }
    if (c.met.value(4).value_or(false)) {
        const auto g = measuredValue(t.value(QStringLiteral("kongfxt")));
        const bool high = g && *g >= 5.6;
        met << (high && !hasKnownDiabetes(mqzk)
                    ? QStringLiteral("空腹血糖%1mmol/L")
                          .arg(displayValue(QStringLiteral("kongfxt"), *g))
                    : QStringLiteral("空腹血糖（已患糖尿病%1）")
                          .arg(g ? QStringLiteral("，本次") +
                                       displayValue(QStringLiteral("kongfxt"), *g) +
                                       QStringLiteral("mmol/L")
                                 : QString()));
    }
    text += met.isEmpty()
                ? QStringLiteral("您没有达到切点的项目。")
                : QStringLiteral("您达到切点的项目：%1。").arg(met.join(QStringLiteral("、")));
    QStringList known;
    if (hasKnownHypertension(mqzk))
        known << QStringLiteral("高血压");
    if (hasKnownDiabetes(mqzk))
        known << QStringLiteral("糖尿病");
    if (!known.isEmpty())
        text += QStringLiteral("您在问卷中填写已患有%1，请按医嘱坚持治疗、定期复诊；本页只是筛查，"
                               "不代替专科医生的评估。")
                    .arg(known.join(QStringLiteral("和")));
    return text;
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
    return item.lead + displayValue(item.valueColumn, *measuredValue(value)) + unit;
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
        met << QStringLiteral("空腹血糖%1mmol/L（≥7.0）")
                   .arg(displayValue(QStringLiteral("kongfxt"), *fpg));
    const std::optional<double> pg2 = measuredValue(tgjc.value(QStringLiteral("canhexsxt")));
    if (pg2 && *pg2 >= 11.1)
        met << QStringLiteral("餐后2小时血糖%1mmol/L（≥11.1）")
                   .arg(displayValue(QStringLiteral("canhexsxt"), *pg2));
    const std::optional<double> a1c = measuredValue(tgjc.value(QStringLiteral("tanghxhdb")));
    if (a1c && *a1c >= 6.5)
        met << QStringLiteral("糖化血红蛋白%1%（≥6.5%）")
                   .arg(displayValue(QStringLiteral("tanghxhdb"), *a1c));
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

// ---- attainable risk -----------------------------------------------------------------------

namespace {
// The target of a value: the upper limit of its normal range, when the measured value is
// above it.
std::optional<double> aboveLimit(const QVariantMap& row, const QString& column,
                                 const ReferenceRange& range)
{
    const std::optional<double> v = measuredValue(row.value(column));
    if (!v || !range.max || !aboveRange(*v, range))
        return std::nullopt;
    return range.max;
}

QString limitText(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}
} // namespace

bool smokesNow(const QVariant& shifxy)
{
    return is(shifxy, kSmokes) || is(shifxy, kSmokesSometimes);
}

int smokingRank(const QVariant& shifxy)
{
    if (is(shifxy, kNonSmoker) || is(shifxy, kQuitSmoking))
        return 0;
    if (is(shifxy, kSmokesSometimes))
        return 1;
    if (is(shifxy, kSmokes))
        return 2;
    return -1;
}

namespace {
// The factor the formula multiplies the age band's base with: 1 + the person's points and terms
// (summed in the order the formulas write them). Nothing when the stroke terms cannot be
// computed.
std::optional<double> indexMultiplier(RiskIndexKind kind, const IndexInputs& in,
                                      const IndexBands& b, const QString& sex)
{
    switch (kind) {
    case RiskIndexKind::Coronary: {
        const CoronaryFactors f = coronaryFactors(in.tgjc, in.mqzk, in.shfs);
        const double points = bandValue(b.sbp, f.sbp, sex) + bandValue(b.dbp, f.dbp, sex) +
                              bandValue(b.tc, f.tc, sex) + bandValue(b.bmiCoronary, f.bmi, sex);
        return 1 + points + f.triglyceride + f.diabetes + f.smoking;
    }
    case RiskIndexKind::Stroke: {
        const auto terms = strokeTerms(in.tgjc, in.mqzk, in.shfs, nullptr);
        if (!terms)
            return std::nullopt;
        return 1 + *terms;
    }
    case RiskIndexKind::Diabetes: {
        const double terms = diabetesTerms(in.tgjc, in.mqzk, in.shfs);
        const double points =
            bandValue(b.bmiDiabetes, numberOr0(in.tgjc.value(QStringLiteral("tizzs"))), sex);
        return 1 + terms + points;
    }
    }
    return std::nullopt;
}

double baseOf(RiskIndexKind kind, const IndexBands& b, const PersonKey& person)
{
    const QList<BandRow>& rows = kind == RiskIndexKind::Coronary ? b.ageCoronary
                                 : kind == RiskIndexKind::Stroke ? b.ageStroke
                                                                 : b.ageDiabetes;
    return bandValue(rows, person.age, person.sex);
}

int typicalRowOf(const IndexBands& b, const QString& sex, double age)
{
    for (int i = 0; i < b.typical.size(); ++i)
        if (b.typical.at(i).sex == sex && b.typical.at(i).ageBound >= age)
            return i;
    return -1;
}

// The typical person's multiplier: the formula is a sum of terms, so a share of the band
// with an answer adds that share of the answer's term.
double typicalMultiplier(RiskIndexKind kind, const TypicalPerson& t, const IndexBands& b)
{
    const QString no = QStringLiteral("0");
    IndexInputs ref;
    ref.tgjc = {{QStringLiteral("xingb"), t.sex},      {QStringLiteral("shousy"), t.sbp},
                {QStringLiteral("shuzy"), t.dbp},      {QStringLiteral("zongdgc"), t.tc},
                {QStringLiteral("ganysz"), t.tg},      {QStringLiteral("tizzs"), t.bmi},
                {QStringLiteral("zhiy"), kOffice.text}};
    ref.mqzk = {{QStringLiteral("erxtnb"), no},
                {QStringLiteral("guanxb"), no},
                {QStringLiteral("naocx"), no},
                {QStringLiteral("jiazs_nzz"), no},
                {QStringLiteral("jiazs_2tnb"), no}};
    ref.shfs = {{QStringLiteral("shifxy"), kNonSmoker.text},
                {QStringLiteral("shifyj"), kNonDrinker.text}};
    const double m0 = indexMultiplier(kind, ref, b, t.sex).value_or(1.0);
    double m = m0;
    auto add = [&](double share, const std::function<void(IndexInputs&)>& change) {
        if (share <= 0)
            return;
        IndexInputs v = ref;
        change(v);
        m += share * (indexMultiplier(kind, v, b, t.sex).value_or(m0) - m0);
    };
    add(t.manual, [](IndexInputs& v) { v.tgjc.insert(QStringLiteral("zhiy"), kWorker.text); });
    add(std::max(0.0, t.smokers - t.heavySmokers),
        [](IndexInputs& v) { v.shfs.insert(QStringLiteral("shifxy"), kSmokes.text); });
    add(t.heavySmokers, [](IndexInputs& v) {
        v.shfs.insert(QStringLiteral("shifxy"), kSmokes.text);
        v.shfs.insert(QStringLiteral("xiyzs"), kOver20Cigarettes.text);
    });
    add(t.heavyDrinkers, [](IndexInputs& v) {
        v.shfs.insert(QStringLiteral("shifyj"), kDrinks.text);
        v.shfs.insert(QStringLiteral("meirjl"), QStringLiteral("100"));
    });
    add(t.familyDiabetes, [](IndexInputs& v) {
        v.mqzk.insert(QStringLiteral("jiazs_2tnb"), QStringLiteral("父亲"));
    });
    add(t.familyStroke,
        [](IndexInputs& v) { v.mqzk.insert(QStringLiteral("jiazs_nzz"), QStringLiteral("父亲")); });
    return m;
}
} // namespace

void preparePeers(IndexBands& bands)
{
    bands.typicalMultipliers.clear();
    for (const TypicalPerson& t : bands.typical)
        bands.typicalMultipliers << std::array<double, 3>{
            typicalMultiplier(RiskIndexKind::Coronary, t, bands),
            typicalMultiplier(RiskIndexKind::Stroke, t, bands),
            typicalMultiplier(RiskIndexKind::Diabetes, t, bands)};
}

std::optional<IndexResult> riskIndex(RiskIndexKind kind, const IndexInputs& in, const IndexBands& b)
{
    const PersonKey person = personKey(in.tgjc);
    const auto multiplier = indexMultiplier(kind, in, b, person.sex);
    if (!multiplier)
        return std::nullopt;
    IndexResult r;
    r.base = baseOf(kind, b, person);
    // The diabetes terms can sum below -1 (a manual worker who does not smoke: 1 - 0.77 - 0.37):
    // an index is never printed below 0.
    r.index = std::max(0.0, *multiplier) * r.base;
    // The peer: the base times the typical person's multiplier.
    double peer = 1.0;
    if (const int row = typicalRowOf(b, person.sex, person.age); row >= 0) {
        peer = b.typicalMultipliers.size() == b.typical.size()
                   ? b.typicalMultipliers.at(row).at(size_t(kind))
                   : typicalMultiplier(kind, b.typical.at(row), b);
    }
    r.sameAge = peer * r.base;
    return r;
}

QList<ModifiableFactor> modifiableFactors(RiskIndexKind kind, const IndexInputs& in,
                                          const QHash<QString, ReferenceRange>& ranges)
{
    QList<ModifiableFactor> out;
    const bool coronary = kind == RiskIndexKind::Coronary;
    const bool stroke = kind == RiskIndexKind::Stroke;
    if (coronary || stroke) {
        // The treatment target of the Chinese hypertension guideline: below 140/90 mmHg, below
        // 130/80 mmHg with diabetes or after a stroke (whole mmHg: at most 139/89 or 129/79).
        const bool strict = hasKnownDiabetes(in.mqzk) || hasHadStroke(in.mqzk);
        const ReferenceRange s{std::nullopt, strict ? 129.0 : 139.0, QStringLiteral("mmHg")};
        const ReferenceRange d{std::nullopt, strict ? 79.0 : 89.0, QStringLiteral("mmHg")};
        const auto sTarget = aboveLimit(in.tgjc, QStringLiteral("shousy"), s);
        const auto dTarget = aboveLimit(in.tgjc, QStringLiteral("shuzy"), d);
        if (sTarget || dTarget) {
            ModifiableFactor f;
            f.name = QStringLiteral("血压");
            if (sTarget)
                f.tgjc.insert(QStringLiteral("shousy"), *sTarget);
            if (dTarget)
                f.tgjc.insert(QStringLiteral("shuzy"), *dTarget);
            f.target = strict ? QStringLiteral("<130/80mmHg") : QStringLiteral("<140/90mmHg");
            out << f;
        }
    }
    struct Limited
    {
        const char* column;
        const char* name;
        bool coronary, stroke, diabetes;
    };
    const Limited limited[] = {
        {"zongdgc", "总胆固醇", true, false, false},
        {"ganysz", "甘油三酯", true, false, false},
        {"tizzs", "体重指数", true, false, true},
    };
    for (const Limited& l : limited) {
        const bool uses = (coronary && l.coronary) || (stroke && l.stroke) ||
                          (kind == RiskIndexKind::Diabetes && l.diabetes);
        if (!uses)
            continue;
        const QString column = QString::fromLatin1(l.column);
        const ReferenceRange r = ranges.value(column);
        if (const auto t = aboveLimit(in.tgjc, column, r)) {
            ModifiableFactor f;
            f.name = QString::fromUtf8(l.name);
            f.tgjc.insert(column, *t);
            f.target = QStringLiteral("≤%1%2").arg(limitText(*t), r.unit);
            out << f;
        }
    }
    const QVariant smoking = in.shfs.value(QStringLiteral("shifxy"));
    if (smokesNow(smoking)) {
        ModifiableFactor f;
        f.name = QStringLiteral("吸烟");
        f.target = QStringLiteral("不吸烟");
        f.shfs.insert(QStringLiteral("shifxy"), kNonSmoker.text);
        f.shfs.insert(QStringLiteral("xiyzs"), QVariant(QMetaType(QMetaType::QString)));
        out << f;
    }
    if (stroke && is(in.shfs.value(QStringLiteral("shifyj")), kDrinks)) {
        // The index counts a daily amount above 60 ml.
        const std::optional<double> amount = measuredValue(in.shfs.value(QStringLiteral("meirjl")));
        if (amount && *amount > 60) {
            // The dietary guideline: no more than 15 g of alcohol a day, about 37 ml of spirits.
            ModifiableFactor f;
            f.name = QStringLiteral("饮酒");
            f.target = QStringLiteral("每日酒精≤15克");
            f.shfs.insert(QStringLiteral("meirjl"), QStringLiteral("37"));
            out << f;
        }
    }
    return out;
}

IndexInputs withFactors(IndexInputs in, const QList<ModifiableFactor>& factors)
{
    for (const ModifiableFactor& f : factors) {
        for (auto it = f.tgjc.cbegin(); it != f.tgjc.cend(); ++it)
            in.tgjc.insert(it.key(), it.value());
        for (auto it = f.shfs.cbegin(); it != f.shfs.cend(); ++it)
            in.shfs.insert(it.key(), it.value());
    }
    return in;
}

void orderByGain(AttainableRisk& risk)
{
    QList<FactorGain> kept;
    for (const FactorGain& g : risk.factors)
        if (risk.current - g.index > 1e-9)
            kept << g;
    std::stable_sort(kept.begin(), kept.end(),
                     [](const FactorGain& a, const FactorGain& b) { return a.index < b.index; });
    risk.factors = kept;
}

QString indexShortText(double v)
{
    // A decimal half stored in binary rounds away from zero, as the charts round it.
    QString t = QString::number(v * (1 + 1e-12), 'f', 2);
    while (t.contains(QLatin1Char('.')) &&
           (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
        t.chop(1);
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

QString attainableFactorsText(const AttainableRisk& risk)
{
    if (risk.factors.isEmpty())
        return QStringLiteral("能改变的危险因素都已在目标之内。");
    QStringList parts;
    for (const FactorGain& g : risk.factors)
        parts << QStringLiteral("%1（%2，降到 %3）").arg(g.name, g.target, indexShortText(g.index));
    return parts.join(QStringLiteral("、"));
}

QString attainableText(const AttainableRisk& risk)
{
    const QString head = QStringLiteral("目前 %1 → 可达到 %2")
                             .arg(indexShortText(risk.current), indexShortText(risk.attainable));
    if (risk.factors.isEmpty())
        return head + QStringLiteral("。") + attainableFactorsText(risk);
    return head + QStringLiteral("；单项达标时降低最多的依次是：") + attainableFactorsText(risk) +
           QStringLiteral("。");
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
        kHypertension,
        kManualLabour,
        kWorker,
        kOffice,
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
