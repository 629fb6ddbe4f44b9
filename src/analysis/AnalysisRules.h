#pragma once
// The rules of the health risk analysis as plain functions: values in, results out. No database
// and no window here; the report data modules read an assessment, call these and write the
// result tables.
//
// Rows of the assessment are passed as field name -> value maps; a missing key reads as null.
// Stored answers are compared exactly as stored (no trimming, case as stored).

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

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

struct BloodPressureGrading
{
    QList<GradingRow> rows; // the reference row first, then grading and abnormal rows
    QString adviceLevel;    // "0级" ... "3级": jib of the advice row
};

// Grading of systolic s and diastolic d (mmHg). Either absent: only the reference row.
BloodPressureGrading gradeBloodPressure(std::optional<qint64> s, std::optional<qint64> d);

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
    qint64 energy = 0;     // kilocalories; 0 unless the weight is above the ideal weight
    QList<qint64> minutes; // per example activity; empty unless an energy was computed
};
// Form of exercise for a daily energy E (kcal): four intensity classes; empty for E = 0.
QString exerciseForm(qint64 energy);
// The lower limit of a normal body mass index: below it a person is thin.
constexpr double kThinBmi = 18.5;
// sex must be "男" or "女". The energy is computed only for a weight above the ideal weight;
// a body mass index below 18.5 gets the advice for a thin person, a normal one at or below the
// ideal weight the advice to keep the weight. Without a measured weight and body mass index
// (nullopt) only the heart-rate range is given. An ideal weight of 0 (no table cell) computes
// no energy.
ExercisePrescription prescribeExercise(const QString& sex, qint64 age, std::optional<double> weight,
                                       std::optional<double> bmi, double idealWeight,
                                       double activity);
// The same with a measured weight and a body mass index taken as normal (for the energy rules).
ExercisePrescription prescribeExercise(const QString& sex, qint64 age, double weight,
                                       double idealWeight, double activity);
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
// measured; a null result when the range has no limit at all. error is never set (kept for
// callers).
QVariant judgeValue(const QVariant& value, const ReferenceRange& range, bool waist, QString* error);
// label + "偏高" / "偏低", or the empty text (also for a value not measured); null when the range
// has no limit at all.
QVariant abnormalText(const QString& label, const QVariant& value, const ReferenceRange& range,
                      QString* error);
// The printed form of a normal range: "3.9～6.0mmol/L", "≥1.00mmol/L", "≤89.9cm" (a lower limit
// of 0 or less is no limit); both limits written with the same number of decimals, at least one
// for mmol/L and %. Empty for a range without limits.
QString rangeText(const ReferenceRange& range);

// ---- metabolic disorder --------------------------------------------------------------------

// The number of the five criteria met by measured values; a value that was not measured never
// counts.
int metabolicCount(const QVariantMap& tgjc);
QString metabolicLevel(int count);
// Names of the criteria that could not be judged because their values were not measured, in
// criterion order ("体重指数", "甘油三酯", "高密度脂蛋白胆固醇", "血压", "空腹血糖").
QStringList metabolicUnmeasured(const QVariantMap& tgjc);
// The sentence that names them, empty when all five were measured.
QString metabolicUnmeasuredText(const QVariantMap& tgjc);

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

} // namespace ovantis::rules
