#pragma once
// The rules of the health risk analysis as plain functions: values in, results out. No database
// and no window here; the report data modules read an assessment, call these and write the
// result tables.
//
// Rows of the assessment are passed as field name -> value maps; a missing key reads as null.
// Stored answers are compared exactly as stored (no trimming, case as stored).

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <array>
#include <optional>

namespace ovantis::rules {

// ---- shared helpers ------------------------------------------------------------------------

// A number from a database value: null gives nothing; text is read as a number (surrounding
// blanks ignored); *ok is false for a text that does not read as a number.
std::optional<double> numberOf(const QVariant& v, bool* ok = nullptr);
// A null value reads as 0.
double numberOr0(const QVariant& v);
// Whole number of a stored whole-number column (rounded to the nearest, for engines that hand
// decimals back as floating point).
std::optional<qint64> wholeNumberOf(const QVariant& v);
// Null or a text that is blank after trimming.
bool isBlank(const QVariant& v);
// Shortest decimal form of a stored value (5.2 -> "5.2", 85 -> "85"); text as stored; null "".
QString shortestText(const QVariant& v);
// How a measured value is printed everywhere (and so judged): laboratory values in mmol/L and
// HbA1c as entered with at least one decimal (5.0, 5.19), the body mass index with two
// decimals (23.99), others in their shortest form.
QString displayValue(const QString& column, double v);
// Decimal text of an index with up to 15 significant digits, as written into the result tables.
QString indexText(double v);
// Round to the nearest whole number, a half to the even neighbour (5.5 -> 6, 6.5 -> 6).
double roundHalfEven(double v);

// ---- band tables ---------------------------------------------------------------------------

// One band table: rows of (inclusive upper bound, value for a man, value for a woman).
struct BandRow
{
    double bound = 0;
    double nan = 0;
    double nv = 0;
};

// The first row whose bound is >= the number (rows are sorted by bound); its nan for "男",
// nv for "女"; 0 for any other sex or when the number is above every bound.
double bandValue(const QList<BandRow>& rows, double number, const QString& sex);

// Ideal-weight table: age bands as rows, heights in centimetres as columns.
struct IdealWeightTable
{
    QList<double> heights;        // column numbers, left to right
    QList<double> ageBounds;      // row bounds, ascending
    QList<QList<double>> weights; // weights[row][column]
};
// First row whose bound >= age, then first column whose height >= heightCm; 0 when none.
double idealWeight(const IdealWeightTable& table, double age, double heightCm);

// ---- blood pressure ------------------------------------------------------------------------

struct GradingRow
{
    QString text;
    qint64 value = 0;
};

// The situations of a pressure that gets no grade, each with advice of its own (jib of the
// advice rows, and the statistics' categories beside "0级" ... "3级").
inline constexpr const char* kBpNormal = "0级";
inline constexpr const char* kBpDiastolicHigh = "舒张压升高"; // systolic normal, diastolic > 90
inline constexpr const char* kBpLow = "血压偏低";             // systolic < 90 or diastolic < 60
inline constexpr const char* kBpOther = "血压异常";           // a pair to measure again
inline constexpr const char* kBpUnmeasured = "血压未测";

struct BloodPressureGrading
{
    QList<GradingRow> rows; // the reference row first, then grading and abnormal rows
    QString adviceLevel;    // "0级" ... "3级" or one of the situations above: jib of the advice
};

// Grading of systolic s and diastolic d (mmHg). Either absent: only the reference row.
BloodPressureGrading gradeBloodPressure(std::optional<qint64> s, std::optional<qint64> d);

// For a person who ticked hypertension or a stroke in the questionnaire: the known disease, the
// treatment target (below 140/90 mmHg, below 130/80 after a stroke or with diabetes) and
// whether today's pressure meets it. It takes the place of the grade's advice, which is written
// for a person without a diagnosis. Empty for everyone else.
QString knownHypertensionAdvice(const QVariantMap& mqzk, std::optional<qint64> s,
                                std::optional<qint64> d);
// Ticked in the questionnaire: hypertension; a stroke (haemorrhage or thrombosis); diabetes
// (type 1 or 2).
bool hasKnownHypertension(const QVariantMap& mqzk);
bool hasHadStroke(const QVariantMap& mqzk);
bool hasKnownDiabetes(const QVariantMap& mqzk);

// ---- diet judgement and lifestyle texts ------------------------------------------------------

// Names of the ten calculated fields of the diet dataset, in field order.
const QStringList& dietJudgementFields();

struct DietJudgement
{
    QVariantMap fields; // douzp_pd ... zongh_pd; unset fields are empty texts
    int score = 0;      // 0 to 13
};
DietJudgement judgeDiet(const QVariantMap& diet);

QString smokingText(const QVariant& shifxy);  // xiy_pd
QString drinkingText(const QVariant& shifyj); // yinj_pd

// Every value that is the text "0" (an unchecked disease) becomes the empty text.
void blankUnchecked(QVariantList& row);

// ---- disease risk indices ------------------------------------------------------------------

// Sex and age as the band lookups use them; an absent age is -10000 (the youngest band).
struct PersonKey
{
    QString sex;
    double age = -10000;
};
PersonKey personKey(const QVariantMap& tgjc);

// Coronary heart disease: the lookup values and the terms outside the point tables.
struct CoronaryFactors
{
    double sbp = 0, dbp = 0, tc = 0, bmi = 0; // looked up in the point tables
    double triglyceride = 0, diabetes = 0, smoking = 0;
};
CoronaryFactors coronaryFactors(const QVariantMap& tgjc, const QVariantMap& mqzk,
                                const QVariantMap& shfs);
double triglycerideTerm(const QVariant& ganysz);
double coronarySmokingTerm(const QVariant& shifxy, const QVariant& xiyzs);
// (1 + points + terms) x base
double coronaryIndex(double base, double points, const CoronaryFactors& f);

// Stroke: sum of the terms. A drinker's daily amount that is not a number counts as not
// measured (no drinking term); error is kept for callers and never set.
std::optional<double> strokeTerms(const QVariantMap& tgjc, const QVariantMap& mqzk,
                                  const QVariantMap& shfs, QString* error);

// Diabetes: sum of occupation, family and smoking terms (the BMI points are looked up apart).
double diabetesTerms(const QVariantMap& tgjc, const QVariantMap& mqzk, const QVariantMap& shfs);

// ---- answers -------------------------------------------------------------------------------

// An answer a rule compares stored values against: the table and column it is stored in and the
// text as the questionnaire (or, for the occupation, the person form) offers it.
struct ComparedAnswer
{
    QString table;
    QString column;
    QString text;
};
// Every answer the rules compare against.
QList<ComparedAnswer> comparedAnswers();

// ---- diet grades ---------------------------------------------------------------------------

struct DietQuestion
{
    QString column;
    QString label; // mingc of the result row
};
// The sixteen diet questions in question order.
const QList<DietQuestion>& dietQuestions();
// Grade 1 to 5 of one answer; 0 for a null, blank or unknown answer.
int dietGrade(const QString& column, const QVariant& answer);

// ---- exercise prescription -----------------------------------------------------------------

double activityFactor(const QVariant& duanlfs);
double energyFactor(const QString& sex, qint64 age);

struct HeartRate
{
    qint64 lower = 0;
    qint64 upper = 0;
};
// 60 % and 70 % of (220 - age) for men, (230 - age) for women, computed exactly.
HeartRate effectiveHeartRate(const QString& sex, qint64 age);

struct ExercisePrescription
{
    QString jianyydl, yundfs, yundsj, yundqd;
    qint64 energy = 0;        // the daily target in kilocalories; 0 without a weight to lose
    qint64 formulaEnergy = 0; // the energy the excess weight gives, before the limits
    QList<qint64> minutes;    // per example activity; empty unless an energy was computed
};
// Form of exercise for a daily energy E (kcal): intensity classes of real exercise; empty for
// E = 0.
QString exerciseForm(qint64 energy);
// The lower limit of a normal body mass index: below it a person is thin.
constexpr double kThinBmi = 18.5;
// From it a person is overweight (WS/T 428-2013): only then is weight to be lost.
constexpr double kOverweightBmi = 24.0;
// The daily exercise target of a person who is to lose weight: at least the weekly 150
// minutes of moderate exercise, at most what fits losing 1 to 2 kg a month.
constexpr qint64 kMinExerciseEnergy = 150;
constexpr qint64 kMaxExerciseEnergy = 300;
// sex must be "男" or "女". A body mass index below 18.5 gets the advice for a thin person, a
// normal one (below 24) the advice to keep the weight and exercise 150 minutes a week. From 24
// with a weight above the ideal weight the excess gives the daily energy, kept between 150 and
// 300 kcal. Without a measured weight and body mass index (nullopt) only the heart-rate range is
// given. An ideal weight of 0 (no table cell) computes no energy. light: a frail person or one
// after a stroke, who gets light activities only and the lower heart rates.
ExercisePrescription prescribeExercise(const QString& sex, qint64 age, std::optional<double> weight,
                                       std::optional<double> bmi, double idealWeight,
                                       double activity, bool light = false);
// The same for an overweight person (the body mass index is taken as 26).
ExercisePrescription prescribeExercise(const QString& sex, qint64 age, double weight,
                                       double idealWeight, double activity);
// Whether a person gets the light prescription: after a stroke, or from 80 years of age.
bool needsLightExercise(const QVariantMap& mqzk, qint64 age);
// Height in centimetres from the stored height in metres (two decimals), free of
// floating-point error.
double heightInCentimetres(const QVariant& sheng);

// ---- examination judgement -----------------------------------------------------------------

struct ReferenceRange
{
    std::optional<double> min;
    std::optional<double> max;
    QString unit;
};

struct ExamValue
{
    QString column;          // in ADODS_ckzpd and the dictionary
    QString judgementColumn; // pd_...
    QString label;           // label in the abnormal-indicator list
};
// The twelve examination values in judgement-column order (waist last).
const QList<ExamValue>& examValues();
// Dictionary name of a value: the waist is "yaow_nan" / "yaow_nv" by sex.
QString referenceName(const QString& column, const QString& sex);

// A value counts as measured when it reads as a number: null, blank and any text that is no
// number (a uric acid typed as "未查") are not measured.
std::optional<double> measuredValue(const QVariant& value);
// "↑", "↓", "正常" ("不超标" for a waist within both limits) or "未测" for a value that was not
// measured; a null result when the range has no limit at all.
QVariant judgeValue(const QVariant& value, const ReferenceRange& range, bool waist);
// label + "偏高" / "偏低", or the empty text (also for a value not measured); null when the range
// has no limit at all.
QVariant abnormalText(const QString& label, const QVariant& value, const ReferenceRange& range);
// The decimals a range is written with: those of its limits, at least one for mmol/L and %.
int rangeDecimals(const ReferenceRange& range);
// A value is judged at the precision its range is written with: above an upper limit M with k
// decimals means at or above M + one step at k decimals (max 6.0: normal below 6.1); below a
// lower limit means below it.
bool aboveRange(double value, const ReferenceRange& range);
bool belowRange(double value, const ReferenceRange& range);
// The printed form of a normal range: "3.9～6.0mmol/L", "≥1.00mmol/L", "≤89.9cm" (a lower limit
// of 0 or less is no limit); both limits written with the same number of decimals, at least one
// for mmol/L and %. Empty for a range without limits.
QString rangeText(const ReferenceRange& range);

// ---- metabolic disorder --------------------------------------------------------------------

// The number of the five screening criteria met by measured values; a value that was not
// measured never counts. Hypertension or diabetes ticked in the questionnaire (mqzk) meets the
// blood-pressure or the glucose criterion: the questionnaire has no answer on treatment, and a
// treated value may lie below the cut-off.
int metabolicCount(const QVariantMap& tgjc, const QVariantMap& mqzk = {});
QString metabolicLevel(int count);
// Names of the criteria that could not be judged because their values were not measured, in
// criterion order ("体重指数", "甘油三酯", "高密度脂蛋白胆固醇", "血压", "空腹血糖").
QStringList metabolicUnmeasured(const QVariantMap& tgjc, const QVariantMap& mqzk = {});
// The sentence that names them, empty when all five were measured.
QString metabolicUnmeasuredText(const QVariantMap& tgjc, const QVariantMap& mqzk = {});
// What the count was made of: the five criteria with their cut-offs, why they differ from the
// normal ranges of the examination table, and the items the person met with their values (a
// known disease named as such).
QString metabolicCriteriaText(const QVariantMap& tgjc, const QVariantMap& mqzk = {});

// ---- diseases the person already has ---------------------------------------------------------

// For the diabetes, coronary and stroke pages: a plain statement when the questionnaire records
// the disease (or, for diabetes, a measured glucose or HbA1c meets the diagnostic cut-points),
// with the advice to follow it up; empty otherwise.
QString diabetesStatement(const QVariantMap& mqzk, const QVariantMap& tgjc);
QString coronaryStatement(const QVariantMap& mqzk);
QString strokeStatement(const QVariantMap& mqzk);

// ---- lifestyle risk factors ----------------------------------------------------------------

struct LifestyleItem
{
    QString code;                     // xiangm of the advice row
    QString lead;                     // "您的TC是："
    QString valueColumn;              // in ADODS_ckzpd, or zhifg_bc of the examination row
    QString stateColumn;              // pd_... of ADODS_ckzpd_pd, or zhifg_bc
    QString unitName;                 // dictionary name of the unit, empty for none
    QString textColumn, adviceColumn; // in qavo_shfs_wxys
};
// The seven items in the order they are written.
const QList<LifestyleItem>& lifestyleItems();
// lead + value + unit; lead + "未测" for a value not measured (a number item whose value is no
// number, or an empty answer).
QString lifestyleText(const LifestyleItem& item, const QVariant& value, const QString& unit);

// ---- attainable risk -----------------------------------------------------------------------

enum class RiskIndexKind
{
    Coronary,
    Stroke,
    Diabetes
};

// The three rows an index reads: examination (joined with the person), current status and
// lifestyle.
struct IndexInputs
{
    QVariantMap tgjc, mqzk, shfs;
};

// Smoking now ("是" or "偶吸").
bool smokesNow(const QVariant& shifxy);
// 0 for a non-smoker or former smoker, 1 for an occasional smoker, 2 for a smoker; -1 for no
// answer.
int smokingRank(const QVariant& shifxy);

// The typical person of an age band and sex (qavo_tlr_dxz): the values a peer value is
// computed from. Measured values are the band's typical ones; the answers enter with the share
// of the band that gives them.
struct TypicalPerson
{
    double ageBound = 0; // inclusive upper bound of the age band
    QString sex;
    double sbp = 0, dbp = 0, tc = 0, tg = 0, bmi = 0;
    double smokers = 0;      // current smokers
    double heavySmokers = 0; // more than 20 a day (part of the smokers)
    double manual = 0;       // manual occupations
    double heavyDrinkers = 0;
    double familyDiabetes = 0, familyStroke = 0;
};

// The band tables of the three indices.
struct IndexBands
{
    QList<BandRow> ageCoronary, ageStroke, ageDiabetes; // the formula's base by age
    QList<BandRow> sbp, dbp, tc, bmiCoronary;           // coronary points
    QList<BandRow> bmiDiabetes;                         // diabetes points
    QList<TypicalPerson> typical;                       // by age bound, both sexes
    // The multipliers (1 + terms) of each typical person for the coronary, stroke and
    // diabetes index, worked out once by preparePeers(); computed on demand when missing.
    QList<std::array<double, 3>> typicalMultipliers;
};
// Works out the multipliers of the typical persons (after the tables were read).
void preparePeers(IndexBands& bands);

struct IndexResult
{
    // The peer value: the index of the typical person of the same age band and sex under the
    // same formula (the base when there is no typical person for the band).
    double sameAge = 0;
    double index = 0; // (1 + terms) x base, never below 0
    double base = 0;  // the formula's base of the age band
};

// One index of the given rows: the one place that puts its terms and band values together,
// for the report, the attainable indices, the comparison across visits and the statistics.
// Nothing only when the stroke terms cannot be computed.
std::optional<IndexResult> riskIndex(RiskIndexKind kind, const IndexInputs& in,
                                     const IndexBands& bands);

// A factor of an index that the person can change, with the values it takes at its target.
struct ModifiableFactor
{
    QString name;     // "血压"
    QString target;   // "<140/90mmHg", "不吸烟"
    QVariantMap tgjc; // replaced values of the examination row
    QVariantMap shfs; // replaced values of the lifestyle row
};

// The factors of the index that are off target, in a fixed order: blood pressure above the
// guideline's treatment target (below 140/90 mmHg, below 130/80 with diabetes or after a stroke),
// total cholesterol, triglycerides and body mass index at the upper limit of their normal range
// in ranges (dictionary names as the judgement uses them), smoking ("是", "偶吸") stopped, a daily
// drinking amount above 60 ml cut to the dietary guideline's 15 g of alcohol. A value not
// measured, one at or below its target, a range without an upper limit and a former smoker give
// no factor.
QList<ModifiableFactor> modifiableFactors(RiskIndexKind kind, const IndexInputs& in,
                                          const QHash<QString, ReferenceRange>& ranges);
// The inputs with the values of the factors put in.
IndexInputs withFactors(IndexInputs in, const QList<ModifiableFactor>& factors);

struct FactorGain
{
    QString name;
    QString target;
    double index = 0; // the index with this factor alone at its target
};

struct AttainableRisk
{
    double sameAge = 0; // the same-age normal index
    double current = 0;
    double attainable = 0;     // every factor at its target
    QList<FactorGain> factors; // largest gain first; factors that gain nothing are left out
};
// Orders the factors by gain (ties in their given order) and drops those that gain nothing.
void orderByGain(AttainableRisk& risk);
// "目前 12.18 → 可达到 2.9；单项达标时降低最多的依次是：吸烟（不吸烟，降到 5.22）、…"
QString attainableText(const AttainableRisk& risk);
// The factors of that sentence alone: "吸烟（不吸烟，降到 5.22）、…", or that all are on target.
QString attainableFactorsText(const AttainableRisk& risk);
// An index as printed beside the bars: up to two decimals, trailing zeros removed.
QString indexShortText(double v);

} // namespace ovantis::rules
