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

// Stroke: sum of the terms; nothing (and *error) when a drinker's daily amount is not a number.
std::optional<double> strokeTerms(const QVariantMap& tgjc, const QVariantMap& mqzk,
                                  const QVariantMap& shfs, QString* error);

// Diabetes: sum of occupation, family and smoking terms (the BMI points are looked up apart).
double diabetesTerms(const QVariantMap& tgjc, const QVariantMap& mqzk, const QVariantMap& shfs);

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
    qint64 energy = 0;     // kilocalories, 0 for a thin person
    QList<qint64> minutes; // per example activity, empty for a thin person
};
// Form of exercise for a daily energy E (kcal): four intensity classes; empty for E = 0.
QString exerciseForm(qint64 energy);
// sex must be "男" or "女".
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

// "↑", "↓", "正常" ("不超标" for a waist within both limits) or "未测"; a null result when
// the range has no limit at all. *error is set and a null result returned when the value does
// not read as a number.
QVariant judgeValue(const QVariant& value, const ReferenceRange& range, bool waist, QString* error);
// label + "偏高" / "偏低", or the empty text; null when the range has no limit at all.
QVariant abnormalText(const QString& label, const QVariant& value, const ReferenceRange& range,
                      QString* error);

// ---- metabolic disorder --------------------------------------------------------------------

int metabolicCount(const QVariantMap& tgjc);
QString metabolicLevel(int count);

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
QString lifestyleText(const LifestyleItem& item, const QVariant& value, const QString& unit);

} // namespace ovantis::rules
