/*
 * Imports a laboratory sheet into the qavo_tgjc rows of persons' assessments, in two stages.
 * planImport only reads: it matches each row to one person by record number or identity number,
 * and reads each mapped cell through readValue against unit rules, clinical windows and plausible
 * ranges. It then compares the cell with the latest open assessment and gives the row a status.
 * applyImport, in one write transaction, locks the persons in sorted order and rereads their
 * assessments, answering Outdated if anything moved since the plan. It then updates open
 * assessments or creates new ones, writes audit lines, stores statistics results and saves the
 * column mapping under a hash of the header.
 */
#include "LabImport.h"

#include "AuditTrail.h"
#include "Dialect.h"
#include "PlausibleRanges.h"
#include "QuestionnaireCatalogue.h"
#include "QuestionnaireData.h"
#include "QuestionnaireRules.h"
#include "Sql.h"
#include "Statistics.h"
#include "StoredResults.h"
#include "WriteTransaction.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace ovantis::import {

namespace {

// Turns a UTF-16 literal into a QString; the Chinese texts written as u"..." literals go through
// it.
QString s(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The table the import writes, the section whose questions become the import fields, and the table
// name under which plausible ranges are looked up.
const QString kTgjc = QStringLiteral("qavo_tgjc");

// A unit the file may give a value in, other than the program's. `guessFrom`..`guessTo` is
// where an unmarked value most likely is in that unit and not in the program's; a unit without
// such a window is recognised only when the value or its header names it.
struct OtherUnit
{
    // The unit's name as it appears in problem messages.
    QString name;
    QStringList spellings; // as normalised by unitKey
    // The defaults 0 and -1 make an empty window, which readValue skips because it requires
    // guessTo >= guessFrom.
    double guessFrom = 0;
    double guessTo = -1;
};

// How the values of a field are read: the spellings of the program's unit, the clinical window
// of a living person in that unit, and the units a laboratory may use instead.
struct UnitRule
{
    // Spellings already in unitKey form, so they compare directly with a folded unit.
    QStringList own;
    // The clinical window in the program's own unit; a value outside it is checked against the
    // other units' windows.
    double from = 0;
    double to = 0;
    QList<OtherUnit> others;
};

const QStringList kMmolL{QStringLiteral("mmol/l")};
// An mg/dL unit, also spelt "mg%", with its own guessing window; for example kMgDl(38, 800) is
// used for zongdgc.
const OtherUnit kMgDl(double from, double to)
{
    return {QStringLiteral("mg/dL"), {QStringLiteral("mg/dl"), QStringLiteral("mg%")}, from, to};
}

// Built once and keyed by field column. A column missing here gets a default UnitRule with no
// spellings, no other units and a 0..0 window, so readValue rejects any unit written for it.
const QHash<QString, UnitRule>& unitRules()
{
    // Waist and hip alike.
    static const UnitRule circumference{
        {QStringLiteral("cm"), s(u"厘米")},
        30,
        250,
        {{QStringLiteral("m"), {QStringLiteral("m"), s(u"米")}, 0.3, 2.5},
         {s(u"寸"), {s(u"寸"), s(u"市寸"), s(u"尺"), s(u"市尺")}},
         {QStringLiteral("inch"), {QStringLiteral("in"), QStringLiteral("inch"), s(u"英寸")}}}};
    // yaow and tunw share one rule. Units without a window, such as 寸 or mm, are recognised only
    // when the cell or the header names them.
    static const QHash<QString, UnitRule> rules{
        {QStringLiteral("sheng"),
         {{QStringLiteral("m"), s(u"米")},
          0.5,
          2.5,
          {{QStringLiteral("cm"), {QStringLiteral("cm"), s(u"厘米")}, 50, 250},
           {QStringLiteral("mm"), {QStringLiteral("mm"), s(u"毫米")}}}}},
        {QStringLiteral("tiz"),
         {{QStringLiteral("kg"), s(u"公斤"), s(u"千克")},
          2,
          300,
          {{s(u"斤"), {s(u"斤"), s(u"市斤")}},
           {QStringLiteral("g"), {QStringLiteral("g"), s(u"克")}},
           {QStringLiteral("lb"), {QStringLiteral("lb"), QStringLiteral("lbs"), s(u"磅")}}}}},
        {QStringLiteral("yaow"), circumference},
        {QStringLiteral("tunw"), circumference},
        {QStringLiteral("shousy"),
         {{QStringLiteral("mmhg"), s(u"毫米汞柱")},
          50,
          300,
          {{QStringLiteral("kPa"), {QStringLiteral("kpa"), s(u"千帕")}, 5, 40}}}},
        {QStringLiteral("shuzy"),
         {{QStringLiteral("mmhg"), s(u"毫米汞柱")},
          30,
          200,
          {{QStringLiteral("kPa"), {QStringLiteral("kpa"), s(u"千帕")}, 2.5, 26}}}},
        {QStringLiteral("zongdgc"), {kMmolL, 1, 20, {kMgDl(38, 800)}}},
        {QStringLiteral("ganysz"), {kMmolL, 0.1, 25, {kMgDl(26, 5000)}}},
        {QStringLiteral("gaomdzdb"), {kMmolL, 0.1, 5, {kMgDl(8, 200)}}},
        {QStringLiteral("dimdzdb"), {kMmolL, 0.1, 15, {kMgDl(16, 600)}}},
        {QStringLiteral("kongfxt"), {kMmolL, 1, 35, {kMgDl(36, 1000)}}},
        {QStringLiteral("canhexsxt"), {kMmolL, 1, 35, {kMgDl(36, 1000)}}},
        {QStringLiteral("tanghxhdb"),
         {{QStringLiteral("%")},
          3,
          20,
          {{QStringLiteral("mmol/mol"), {QStringLiteral("mmol/mol")}, 21, 200}}}},
        {QStringLiteral("xuens"),
         {{QStringLiteral("umol/l")},
          50,
          1500,
          {kMgDl(0.5, 30), {QStringLiteral("mmol/L"), kMmolL}}}},
    };
    return rules;
}

// A unit as it is compared: compatibility forms folded (full-width letters, µ), lower case,
// no blanks.
QString unitKey(QString unit)
{
    // The KC form folds full-width letters, digits and slashes and turns the micro sign into Greek
    // mu, so "ｍｍｏｌ／Ｌ" becomes "mmol/l" after lower-casing.
    unit = unit.normalized(QString::NormalizationForm_KC).toLower();
    // All blanks go, so "mmol / L" matches "mmol/l".
    unit.remove(QRegularExpression(QStringLiteral("\\s")));
    // Makes "µmol/L" read as "umol/l", the spelling the xuens rule lists.
    unit.replace(QChar(0x03BC), QLatin1Char('u')); // μ (µ folds to it)
    unit.replace(QChar(0xFF05), QLatin1Char('%'));
    return unit;
}

// "空腹血糖(mmol/L)" -> caption "空腹血糖", unit "mmol/L"; brackets of either width.
void splitHeader(const QString& cell, QString* caption, QString* unit)
{
    // The unit is the last bracketed part at the end of the text and may not contain brackets
    // itself; the caption is everything before it. For example "收缩压【mmHg】" gives "收缩压" and "mmHg".
    static const QRegularExpression withUnit(
        QStringLiteral("^(.*?)\\s*[(\\[（【]\\s*([^()\\[\\]（）【】]*)\\s*[)\\]）】]\\s*$"));
    QString text = cell.normalized(QString::NormalizationForm_KC).trimmed();
    // Every '*' is dropped before matching, so "*体重(kg)" reads as caption "体重" and unit "kg".
    text.remove(QLatin1Char('*'));
    const auto m = withUnit.match(text);
    if (m.hasMatch()) {
        *caption = m.captured(1).trimmed();
        *unit = m.captured(2).trimmed();
    } else {
        *caption = text.trimmed();
        // Without a trailing bracket the whole text is the caption; readValue then uses a unit
        // written in the cell, or none.
        unit->clear();
    }
}

// Texts a laboratory writes where it has no value.
bool isBlankValue(const QString& text)
{
    // Matched exactly after trimming: an empty cell is blank, but "未测量" is not and is then read as
    // a number and refused.
    static const QSet<QString> blanks{
        QString(),           QStringLiteral("-"), QStringLiteral("--"), s(u"—"),    s(u"——"),
        QStringLiteral("/"), s(u"未测"),          s(u"未查"),           s(u"未检"), s(u"无")};
    return blanks.contains(text.trimmed());
}

bool sameNumber(double a, double b)
{
    // A relative tolerance of 1e-9 of the larger magnitude, and an absolute one below 1. For
    // example, 5.1 and 5.1000000001 differ by 1e-10, which is within 5.1e-9, so they count as the
    // same.
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
}

bool sameValue(const QVariant& stored, const QVariant& value)
{
    // A null or invalid stored value never equals anything, so a value for an empty field always
    // counts as new.
    if (stored.isNull() || !stored.isValid())
        return false;
    bool okA = false, okB = false;
    const double a = stored.toDouble(&okA);
    const double b = value.toDouble(&okB);
    // When both sides convert to numbers, they are compared as numbers, so stored text "6.0"
    // equals the double 6; otherwise the trimmed texts are compared.
    if (okA && okB)
        return sameNumber(a, b);
    return stored.toString().trimmed() == value.toString().trimmed();
}

bool isSet(const QVariant& v)
{
    // A value holding only blanks counts as unset.
    return v.isValid() && !v.isNull() && !v.toString().trimmed().isEmpty();
}

QString numberText(double v)
{
    // Fifteen significant digits with 'g' drop trailing zeros: 6.20 becomes "6.2" and 120 stays
    // "120".
    return QString::number(v, 'g', 15);
}

// Reads one value of a field: its number and unit, the unit checked against the field's, the
// clinical window, then the plausible range. `headerUnit` is the unit the column's header
// names, if any.
CellValue readValue(const ImportField& field, const QString& text, const QString& headerUnit)
{
    // On any problem the cell's value stays invalid; callers check the problem text first.
    CellValue cell;
    cell.column = field.column;
    cell.text = text.trimmed();
    const QString caption = field.caption;
    // Choice fields need an exact match of the trimmed text against the answers, and get no unit
    // or range checks.
    if (!field.choices.isEmpty()) {
        if (field.choices.contains(cell.text))
            cell.value = cell.text;
        else
            cell.problem = QStringLiteral("%1“%2”不是可选的答案(%3)。")
                               .arg(caption, cell.text, field.choices.join(s(u"、")));
        return cell;
    }
    // A leading signed decimal number; the rest of the text is the unit. "5.6mmol/L" gives "5.6"
    // and "mmol/L", ".5" is accepted, and text before the number fails to match.
    static const QRegularExpression numberAndUnit(
        QStringLiteral("^([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))\\s*(.*)$"));
    // Full-width digits and points fold to ASCII, so "５．６" reads as 5.6.
    const QString folded = cell.text.normalized(QString::NormalizationForm_KC);
    const auto m = numberAndUnit.match(folded);
    if (!m.hasMatch()) {
        cell.problem = QStringLiteral("%1“%2”不是数值。").arg(caption, cell.text);
        return cell;
    }
    bool ok = false;
    double v = m.captured(1).toDouble(&ok);
    if (!ok || !std::isfinite(v)) {
        cell.problem = QStringLiteral("%1“%2”不是数值。").arg(caption, cell.text);
        return cell;
    }
    const UnitRule& rule = unitRules().value(field.column);
    // A unit in the cell wins over the header's. With header "…(kg)" and cell "120斤", the unit
    // checked is 斤.
    const QString unit = m.captured(2).trimmed().isEmpty() ? headerUnit : m.captured(2).trimmed();
    if (!unit.isEmpty()) {
        const QString key = unitKey(unit);
        // A unit that is not the program's is refused in every case: with a conversion message
        // when it is a known other unit, and as unrecognised otherwise. No value is ever
        // converted.
        if (!rule.own.contains(key)) {
            for (const OtherUnit& other : rule.others) {
                if (other.spellings.contains(key)) {
                    cell.problem = QStringLiteral("%1“%2”的单位是%3,本程序使用%4;"
                                                  "请让检验系统按%4导出,程序不会换算。")
                                       .arg(caption, cell.text, other.name, field.unit);
                    return cell;
                }
            }
            cell.problem = QStringLiteral("%1“%2”的单位“%3”无法识别,本程序使用%4。")
                               .arg(caption, cell.text, unit, field.unit);
            return cell;
        }
    }
    // This runs whether the program's unit was written or only implied. For example, shousy 12
    // lies outside 50..300 and inside the kPa window 5..40, so it is refused as kPa. A value
    // outside every window goes on to the plausible range check.
    if (v < rule.from || v > rule.to) {
        // In the program's unit (given or implied): a value outside what a person has in it,
        // and inside what a person has in another unit, was measured in that other unit.
        for (const OtherUnit& other : rule.others) {
            // Units without a window are skipped, and the first matching unit in list order is
            // named. For example, sheng 170 lies outside 0.5..2.5 and inside the cm window
            // 50..250.
            if (other.guessTo >= other.guessFrom && v >= other.guessFrom && v <= other.guessTo) {
                cell.problem =
                    QStringLiteral("%1“%2”不在以%3计的临床范围(%4-%5)内,看来是以%6为单位;"
                                   "请让检验系统按%3导出,程序不会换算。")
                        .arg(caption, cell.text, field.unit, numberText(rule.from),
                             numberText(rule.to), other.name);
                return cell;
            }
        }
    }
    // Fields with no decimals refuse fractions instead of rounding them: 120.4 is refused, while
    // 120.0000000001 passes as equal to 120.
    if (field.decimals == 0 && !sameNumber(v, std::round(v))) {
        cell.problem = QStringLiteral("%1“%2”须为整数。").arg(caption, cell.text);
        return cell;
    }
    if (field.decimals > 0) {
        const double scale = std::pow(10.0, field.decimals);
        // Rounds to the field's decimals, e.g. sheng 1.7349 becomes 1.73; the plausible range
        // below sees the rounded value.
        v = std::round(v * scale) / scale;
    }
    if (const records::PlausibleRange* range = records::plausibleRange(kTgjc, field.column)) {
        // A text box's range only warns in the window; a value read from a file is refused.
        const QString why = records::implausibleValueMessage(*range, numberText(v));
        if (!why.isEmpty()) {
            cell.problem = why;
            return cell;
        }
    }
    // The uric acid box holds text; the others hold numbers.
    cell.value = field.column == QLatin1String("xuens") ? QVariant(numberText(v)) : QVariant(v);
    return cell;
}

QString headerText(const QStringList& header)
{
    // The full header text, stored next to its hash so that storedMapping can tell two headers
    // with the same hash apart.
    return header.join(QLatin1Char('\t'));
}

QString headerKey(const QStringList& header)
{
    // The SHA-1 of the UTF-8 header text in hex, used as the key of qavo_drys.
    return QString::fromLatin1(
        QCryptographicHash::hash(headerText(header).toUtf8(), QCryptographicHash::Sha1).toHex());
}

// Runs `statement` (with one %1 for the placeholders) for the keys 500 at a time.
bool forChunks(const QSqlDatabase& db, const QString& statement, const QStringList& keys,
               const std::function<void(const QSqlQuery&)>& row, QString* error)
{
    // Bounds each IN list at 500 placeholders. With no keys no statement runs and the result is
    // true. The first failed chunk stops the loop, after earlier chunks' rows were already passed
    // to `row`.
    constexpr int kChunk = 500;
    for (int from = 0; from < keys.size(); from += kChunk) {
        const QStringList part = keys.mid(from, kChunk);
        QStringList marks;
        for (int i = 0; i < part.size(); ++i)
            marks << QStringLiteral(":k%1").arg(i);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(statement.arg(marks.join(QLatin1Char(','))));
        for (int i = 0; i < part.size(); ++i)
            q.bindValue(marks.at(i), part.at(i));
        if (!sql::exec(q)) {
            if (error)
                *error = sql::reason(q);
            return false;
        }
        while (q.next())
            row(q);
    }
    return true;
}

// A person found for a sheet row: record number and name.
struct Person
{
    QString bianh;
    QString name;
};

// The persons' latest assessments and the examination rows of the open ones, as the preview
// finds them and as the import checks them again under its locks.
struct Latest
{
    qint64 id = 0;
    QString state;

    // An id of 0 means no assessment was found; a finished assessment is not open.
    bool open() const { return id > 0 && state != records::kStateFinished; }
};
struct Assessments
{
    // Keyed upper-case, so a lookup ignores the case of the record number.
    QHash<QString, Latest> latest;   // upper-case record number
    QHash<qint64, QSqlRecord> exams; // open assessment -> its examination row
};

// The first pass keeps, for each person, the highest qavo_id and its state. The second pass reads
// the qavo_tgjc rows of the open ones only. An open assessment without such a row gets no exams
// entry, which applyImport reports as a failure.
bool readAssessments(const QSqlDatabase& db, const QStringList& numbers, Assessments* out,
                     QString* error)
{
    if (!forChunks(
            db, QStringLiteral("select bianh, qavo_id, zhuangt from qavo_id where bianh in (%1)"),
            numbers,
            [&](const QSqlQuery& q) {
                // operator[] creates an entry with id 0, so a person's first row replaces it and
                // later rows replace it only with a higher qavo_id.
                Latest& l = out->latest[q.value(0).toString().toUpper()];
                const qint64 id = q.value(1).toLongLong();
                if (id > l.id)
                    l = {id, q.value(2).toString()};
            },
            error))
        return false;
    QStringList open;
    for (const Latest& l : std::as_const(out->latest))
        if (l.open())
            open << QString::number(l.id);
    return forChunks(
        db, QStringLiteral("select * from qavo_tgjc where qavo_id in (%1)"), open,
        [&](const QSqlQuery& q) {
            out->exams.insert(q.value(QStringLiteral("qavo_id")).toLongLong(), q.record());
        },
        error);
}

} // namespace

const QList<ImportField>& importFields()
{
    // Built once, in the section's question order, which is the page order. The list is never
    // changed afterwards, so pointers into it stay valid and their order matches page order.
    static const QList<ImportField> fields = [] {
        QList<ImportField> out;
        const records::Section* sec = records::sectionOf(kTgjc);
        for (const records::Question& q : sec->questions) {
            if (q.readOnly)
                continue; // the body-mass index follows from height and weight
            ImportField f;
            f.column = q.column;
            f.caption = q.caption;
            if (const records::PlausibleRange* r = records::plausibleRange(kTgjc, q.column))
                f.unit = r->unit;
            if (q.kind == records::AnswerKind::DropDown ||
                q.kind == records::AnswerKind::ChoiceGroup)
                f.choices = q.answers;
            // Only these three columns get decimals set here; the others keep ImportField's
            // default.
            if (q.column == QLatin1String("sheng"))
                f.decimals = 2;
            else if (q.column == QLatin1String("shousy") || q.column == QLatin1String("shuzy"))
                f.decimals = 0;
            out << f;
        }
        return out;
    }();
    return fields;
}

// A pointer into the static list, so it stays valid for the program's lifetime; nullptr for an
// unknown column.
const ImportField* importField(const QString& column)
{
    for (const ImportField& f : importFields())
        if (f.column == column)
            return &f;
    return nullptr;
}

// The two key targets have fixed captions; an unknown target gives an empty text.
QString targetCaption(const QString& target)
{
    if (target == kTargetRecordNumber)
        return s(u"编号");
    if (target == kTargetIdentityNumber)
        return s(u"身份证号");
    if (const ImportField* f = importField(target))
        return f->caption;
    return {};
}

// Accepts a target's caption exactly or its column name in any case, so "KONGFXT" gives "kongfxt".
// The two key targets are tried first and the first match wins; empty or unknown names give an
// empty result.
QString targetNamed(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return {};
    QStringList targets{kTargetRecordNumber, kTargetIdentityNumber};
    for (const ImportField& f : importFields())
        targets << f.column;
    for (const QString& t : targets)
        if (n == targetCaption(t) || n.compare(t, Qt::CaseInsensitive) == 0)
            return t;
    return {};
}

// Header units play no part here, since planImport reads them later. When two columns name the
// same target, only the leftmost is mapped and the other stays unmapped.
Mapping automaticMapping(const QStringList& header)
{
    Mapping m;
    QSet<QString> taken;
    for (int i = 0; i < header.size(); ++i) {
        QString caption, unit;
        splitHeader(header.at(i), &caption, &unit);
        const QString target = targetNamed(caption);
        if (!target.isEmpty() && !taken.contains(target)) {
            m.insert(i, target);
            taken.insert(target);
        }
    }
    return m;
}

// The checks run in order: a key column first, then no target twice, then at least one result
// column. The first failing check's message is returned; empty means the mapping can be used.
QString mappingProblem(const Mapping& mapping)
{
    const QList<QString> targets = mapping.values();
    const bool byNumber = targets.contains(kTargetRecordNumber);
    const bool byIdentity = targets.contains(kTargetIdentityNumber);
    if (!byNumber && !byIdentity)
        return s(u"请指定哪一列是编号或身份证号。");
    QSet<QString> seen;
    int values = 0;
    for (const QString& t : targets) {
        if (seen.contains(t))
            return QStringLiteral("“%1”指定给了不止一列。").arg(targetCaption(t));
        seen.insert(t);
        if (importField(t))
            ++values;
    }
    if (values == 0)
        return s(u"请至少指定一列检查结果。");
    return {};
}

// Returns false only on a database error. When no mapping is stored, when the header text differs,
// or when the JSON no longer reads, it returns true with `out` empty.
bool storedMapping(const QSqlDatabase& db, const QStringList& header, std::optional<Mapping>* out,
                   QString* error)
{
    out->reset();
    const auto row =
        sql::firstRow(db, QStringLiteral("select biaot, yings from qavo_drys where biaotgy = :key"),
                      {{QStringLiteral("key"), headerKey(header)}}, error);
    if (!row)
        return false;
    // Two headers with the same hash are told apart by the full text stored beside it.
    if (row->isEmpty() || row->value(0).toString() != headerText(header))
        return true;
    QString ignored;
    // A stored mapping that no longer reads (a field the program dropped) is simply not offered.
    *out = mappingFromJson(header, row->value(1).toString().toUtf8(), &ignored);
    return true;
}

// Keyed by header text rather than column index; a mapping entry whose index lies outside the
// header is left out.
QByteArray mappingToJson(const QStringList& header, const Mapping& mapping)
{
    QJsonObject o;
    for (auto it = mapping.cbegin(); it != mapping.cend(); ++it)
        if (it.key() >= 0 && it.key() < header.size())
            o.insert(header.at(it.key()), it.value());
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Every key must be a header text and every value a target name (caption or column); one miss
// rejects the whole mapping. Duplicate targets are left for mappingProblem.
std::optional<Mapping> mappingFromJson(const QStringList& header, const QByteArray& json,
                                       QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (doc.isNull() || !doc.isObject()) {
        if (error)
            *error =
                QStringLiteral("对应关系不是有效的 JSON 对象:%1").arg(parseError.errorString());
        return std::nullopt;
    }
    Mapping m;
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const int column = header.indexOf(it.key());
        if (column < 0) {
            if (error)
                *error = QStringLiteral("文件中没有“%1”这一列。").arg(it.key());
            return std::nullopt;
        }
        const QString target = targetNamed(it.value().toString());
        if (target.isEmpty()) {
            if (error)
                *error = QStringLiteral("“%1”对应的“%2”不是可导入的项目。")
                             .arg(it.key(), it.value().toString());
            return std::nullopt;
        }
        m.insert(column, target);
    }
    return m;
}

// The two key columns, then the fields in page order, each with its unit in ASCII brackets so that
// splitHeader reads it back from a filled-in template.
QStringList templateHeader()
{
    QStringList h{targetCaption(kTargetRecordNumber), targetCaption(kTargetIdentityNumber)};
    for (const ImportField& f : importFields())
        h << (f.unit.isEmpty() ? f.caption : QStringLiteral("%1(%2)").arg(f.caption, f.unit));
    return h;
}

// True when some cell read without a problem, is not a conflict, and differs from the stored
// value, for example a value for a field that was empty.
bool PlanRow::keepsSomething() const
{
    for (const CellValue& v : values)
        if (v.value.isValid() && !v.differs && !sameValue(v.stored, v.value))
            return true;
    return false;
}

int ImportPlan::count(RowStatus status) const
{
    int n = 0;
    for (const PlanRow& r : rows)
        n += r.status == status ? 1 : 0;
    return n;
}

int ImportPlan::refusedCount() const
{
    int n = 0;
    for (const PlanRow& r : rows)
        n += r.refused() ? 1 : 0;
    return n;
}

// Chinese label for each status; an out-of-range value gives an empty text.
QString statusText(RowStatus status)
{
    switch (status) {
    case RowStatus::Ready:
        return s(u"可导入");
    case RowStatus::Conflict:
        return s(u"与已录入值不同");
    case RowStatus::Unchanged:
        return s(u"无新数值");
    case RowStatus::NoPerson:
        return s(u"找不到人员");
    case RowStatus::SeveralPersons:
        return s(u"对应多人");
    case RowStatus::BadValue:
        return s(u"数值有误");
    case RowStatus::Repeated:
        return s(u"重复");
    }
    return {};
}

// Reads and writes nothing to the database except queries. Progress runs to a quarter after the
// persons, to half after the assessments, and over the other half during the rows, checked every
// 256 rows. On a mapping problem, a database error or cancelling it returns false, with the rows
// only partly filled.
bool planImport(const QSqlDatabase& db, const SheetData& sheet, const Mapping& mapping,
                ImportPlan* plan, QString* error, const Progress& progress)
{
    // Header and mapping are kept even when planning fails; old rows are always cleared.
    plan->header = sheet.header;
    plan->mapping = mapping;
    plan->rows.clear();
    if (const QString problem = mappingProblem(mapping); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    int numberColumn = -1;
    int identityColumn = -1;
    QList<QPair<int, const ImportField*>> fieldColumns;
    QHash<int, QString> headerUnits;
    for (auto it = mapping.cbegin(); it != mapping.cend(); ++it) {
        if (it.value() == kTargetRecordNumber) {
            numberColumn = it.key();
        } else if (it.value() == kTargetIdentityNumber) {
            identityColumn = it.key();
        } else if (const ImportField* f = importField(it.value())) {
            fieldColumns << qMakePair(it.key(), f);
            QString caption, unit;
            splitHeader(sheet.header.value(it.key()), &caption, &unit);
            // The header's unit per column, used for cells that hold only a number.
            headerUnits.insert(it.key(), unit);
        }
    }
    // Page order, whatever the order of the file.
    std::sort(fieldColumns.begin(), fieldColumns.end(), [](const auto& a, const auto& b) {
        // Comparing pointers gives page order only because every pointer points into the same
        // static list.
        return a.second < b.second; // pointers into importFields(), in page order
    });

    const int total = int(sheet.rows.size());
    // A progress callback that returns false cancels the plan, with "已取消。" as the error.
    auto cancelled = [&](int done) {
        if (progress && !progress(done, total)) {
            if (error)
                *error = s(u"已取消。");
            return true;
        }
        return false;
    };

    // A row names its person by record number, or by identity number when it has none.
    auto keyOf = [&](const QStringList& cells, bool* byIdentity) {
        const QString number = numberColumn >= 0 ? cells.value(numberColumn).trimmed() : QString();
        *byIdentity = number.isEmpty() && identityColumn >= 0;
        return *byIdentity ? cells.value(identityColumn).trimmed() : number;
    };
    // The persons the rows name, found with a few statements for the whole file.
    QStringList numberKeys, identityKeys;
    QSet<QString> seenKeys;
    for (const QStringList& r : sheet.rows) {
        bool byIdentity = false;
        const QString k = keyOf(r, &byIdentity).toUpper();
        // The bool, as "0" or "1", keeps a record number and an identity number with the same text
        // apart; each key is queried once however many rows name it.
        if (k.isEmpty() || seenKeys.contains(QString::number(byIdentity) + k))
            continue;
        seenKeys.insert(QString::number(byIdentity) + k);
        (byIdentity ? identityKeys : numberKeys) << k;
    }
    QHash<QString, QList<Person>> byNumber, byIdentity; // upper-case key -> persons
    if (!forChunks(
            db,
            QStringLiteral("select bianh, xingm, upper(bianh) from qavo_jbxx where bianh in (%1)"),
            numberKeys,
            [&](const QSqlQuery& q) {
                byNumber[q.value(2).toString()].append(
                    {q.value(0).toString(), q.value(1).toString()});
            },
            error) ||
        !forChunks(
            db,
            QStringLiteral("select bianh, xingm, upper(shenfzh) from qavo_jbxx "
                           "where upper(shenfzh) in (%1)"),
            identityKeys,
            [&](const QSqlQuery& q) {
                byIdentity[q.value(2).toString()].append(
                    {q.value(0).toString(), q.value(1).toString()});
            },
            error))
        return false;
    if (cancelled(total / 4))
        return false;

    // Each person's latest assessment, and the examination row of those that are open.
    QStringList numbers;
    // Only persons found once are looked up; the persons behind a shared identity number are not.
    for (const auto* found : {&byNumber, &byIdentity})
        for (const auto& list : *found)
            if (list.size() == 1)
                numbers << list.first().bianh;
    Assessments assessments;
    if (!readAssessments(db, numbers, &assessments, error))
        return false;
    if (cancelled(total / 2))
        return false;

    // Keyed by upper-case record number, so a person named once by number and once by identity
    // number still counts as repeated.
    QHash<QString, int> firstLine; // record number -> line of its first row
    for (int i = 0; i < total; ++i) {
        const QStringList& cells = sheet.rows.at(i);
        PlanRow row;
        row.line = sheet.lines.value(i, i + 2);
        bool identity = false;
        row.key = keyOf(cells, &identity);
        const QList<Person> found = (identity ? byIdentity : byNumber).value(row.key.toUpper());
        const QString what = identity ? s(u"身份证号") : s(u"编号");
        // Rows without a single person still have their cells read below, but their message is
        // already set, so their status stays.
        if (row.key.isEmpty()) {
            row.status = RowStatus::NoPerson;
            row.message = s(u"没有编号或身份证号。");
        } else if (found.isEmpty()) {
            row.status = RowStatus::NoPerson;
            row.message = QStringLiteral("没有%1为“%2”的人员。").arg(what, row.key);
        } else if (found.size() > 1) {
            row.status = RowStatus::SeveralPersons;
            QStringList which;
            for (const Person& p : found)
                which << p.bianh;
            row.message = QStringLiteral("身份证号“%1”对应多个档案(%2),请改用编号。")
                              .arg(row.key, which.join(s(u"、")));
        } else {
            row.bianh = found.first().bianh;
            row.name = found.first().name;
        }
        if (!row.bianh.isEmpty()) {
            const QString upper = row.bianh.toUpper();
            const Latest l = assessments.latest.value(upper);
            if (l.open()) {
                row.qavoId = l.id;
                row.openState = QStringLiteral("%1号评估(未结束)").arg(l.id);
            } else {
                row.openState = s(u"新建评估");
            }
            // A repeated row keeps its person and assessment, so its values are still read and
            // shown; only the first row of a person can be imported.
            if (firstLine.contains(upper)) {
                row.status = RowStatus::Repeated;
                row.message = QStringLiteral("编号%1已在第%2行出现,同一人只能有一行。")
                                  .arg(row.bianh)
                                  .arg(firstLine.value(upper));
            } else {
                firstLine.insert(upper, row.line);
            }
        }
        // Only an open assessment has a stored row to compare against; for a new one every
        // readable value is new and none conflicts.
        const QSqlRecord exam = row.qavoId ? assessments.exams.value(*row.qavoId) : QSqlRecord();
        QStringList problems;
        bool differs = false;
        bool anyNew = false;
        for (const auto& [column, field] : fieldColumns) {
            const QString text = cells.value(column);
            // Blank cells are left out of the row's values entirely, so the stored value stays as
            // it is.
            if (isBlankValue(text))
                continue;
            CellValue cell = readValue(*field, text, headerUnits.value(column));
            if (!exam.isEmpty())
                cell.stored = exam.value(field->column);
            if (cell.problem.isEmpty()) {
                // A conflict needs a stored value that is set and different; filling an empty
                // field is new without being a conflict.
                cell.differs = isSet(cell.stored) && !sameValue(cell.stored, cell.value);
                differs = differs || cell.differs;
                anyNew = anyNew || !sameValue(cell.stored, cell.value);
            } else {
                problems << cell.problem;
            }
            row.values << cell;
        }
        // Precedence: person problems set above, then bad values, then conflicts, then nothing
        // new. A row passing all of these keeps the status PlanRow starts with.
        if (row.message.isEmpty()) {
            if (!problems.isEmpty()) {
                row.status = RowStatus::BadValue;
                row.message = problems.join(QLatin1Char(' '));
            } else if (differs) {
                row.status = RowStatus::Conflict;
                QStringList which;
                for (const CellValue& c : row.values)
                    if (c.differs)
                        which << QStringLiteral("%1 已录入%2,文件为%3")
                                     .arg(importField(c.column)->caption, c.stored.toString(),
                                          c.value.toString());
                // One part per conflicting field, giving the stored value and the file's value.
                row.message = which.join(s(u";"));
            } else if (!anyNew) {
                row.status = RowStatus::Unchanged;
                row.message =
                    row.values.isEmpty() ? s(u"这一行没有检查结果。") : s(u"数值与已录入的相同。");
            }
        }
        plan->rows << row;
        // For example, with 1000 rows, row 255 reports 500 + 127 = 627 of 1000.
        if ((i & 255) == 255 && cancelled(total / 2 + i / 2))
            return false;
    }
    return true;
}

namespace {

// The note starts with "文件" and the file name, then the captions, then flags for a new assessment
// and for replaced values.
QString auditNote(const QString& fileName, const QStringList& captions, bool created,
                  bool overwrote)
{
    QString tail = QStringLiteral(":%1").arg(captions.join(s(u"、")));
    if (created)
        tail += s(u";新评估");
    if (overwrote)
        tail += s(u";替换已录入值");
    // The trail keeps 200 characters: the file name gives way first.
    QString name = fileName;
    // The file name is shortened first, with an ellipsis. For a 50-character tail, room is 147, so
    // a 300-character name keeps 146 characters plus "…". The final left(200) cuts the tail itself
    // when it alone is too long.
    const int room = 200 - 3 - int(tail.size());
    if (name.size() > room)
        name = name.left(std::max(room - 1, 0)) + QChar(0x2026);
    return (s(u"文件") + name + tail).left(200);
}

} // namespace

// All or nothing: every failure after begin rolls back the whole file. Rows are written in plan
// order, each person's assessment checked against the plan under locks, and statistics and the
// mapping are stored before the commit.
ImportResult applyImport(const QSqlDatabase& database, const ImportPlan& plan,
                         const ImportOptions& options, ImportOutcome* outcome, QString* error,
                         const Progress& progress)
{
    *outcome = {};
    auto failed = [&](ImportResult r, const QString& why) {
        if (error)
            *error = why;
        return r;
    };
    const int refused = plan.refusedCount();
    // Refused rows stop the whole file unless skipRefused is set; then they are only counted as
    // skipped.
    if (refused > 0 && !options.skipRefused)
        return failed(ImportResult::Refused,
                      QStringLiteral("有%1行不能导入,整个文件未导入。").arg(refused));
    QList<const PlanRow*> rows;
    for (const PlanRow& r : plan.rows) {
        if (r.refused())
            continue;
        if (r.writes() || (r.status == RowStatus::Conflict && options.overwriteAll))
            rows << &r;
    }
    outcome->skipped = refused;
    if (rows.isEmpty())
        return failed(ImportResult::Nothing, s(u"文件中没有需要导入的新数值。"));

    QSqlDatabase db = database;
    WriteTransaction transaction(db);
    QString err;
    if (!transaction.begin(&err))
        return failed(ImportResult::Failed, err);
    // Clears the counts except `skipped`, so a rolled-back import reports nothing as written.
    auto fail = [&](ImportResult r, const QString& why) {
        transaction.rollback();
        *outcome = {};
        outcome->skipped = refused;
        return failed(r, why);
    };
    const Engine engine = engineOf(db);
    // The server's clock stamps every row of this import with one time, whichever workstation runs
    // it.
    const auto timeRow = sql::firstRow(db, dialect::serverTime(engine), {}, &err);
    if (!timeRow || timeRow->isEmpty())
        return fail(ImportResult::Failed, err);
    const QString now = dialect::storedDateTime(dialect::readDateTime(timeRow->value(0)));
    const QString outdated = s(u"预览之后,其他工作站修改了这些人员的评估;请重新预览后再导入。");
    // 0 means the numbers have not been locked and read yet.
    qint64 nextNumber = 0; // taken once, then counted up
    QList<qint64> written;
    // The statistics' stored results of every assessment written, computed at the end with one
    // reading of the rules' tables.
    const std::optional<stats::Analyzer> analyzer = stats::Analyzer::load(db, &err);
    if (!analyzer)
        return fail(ImportResult::Failed, err);
    const QSqlRecord examShape = db.record(kTgjc);

    // Every person of the file is held until the end, so that a record-number change or a delete
    // on another workstation waits for this import, or this import for it; they are taken in the
    // order of their numbers, before the assessment numbers, so that two imports, or an import
    // and a save, wait for each other instead of deadlocking. Their ages, latest assessments and
    // examination rows are read with them: a few statements for the whole file.
    QStringList numbers;
    {
        QSet<QString> seen;
        for (const PlanRow* r : rows)
            if (!seen.contains(r->bianh.toUpper())) {
                seen.insert(r->bianh.toUpper());
                numbers << r->bianh;
            }
        // Sorted so that concurrent imports and saves lock persons in the same order.
        std::sort(numbers.begin(), numbers.end());
    }
    QHash<QString, QVariant> ages; // upper-case record number -> age now
    Assessments held;              // as they are now, under the locks
    // Only the Postgres statement locks rows itself, sorted in the database as well.
    const QString lockPersons =
        engine == Engine::Postgres
            ? QStringLiteral("select bianh, nianl from qavo_jbxx where bianh in (%1) order by "
                             "bianh for update")
            : QStringLiteral("select bianh, nianl from qavo_jbxx where bianh in (%1)");
    if (!forChunks(
            db, lockPersons, numbers,
            [&](const QSqlQuery& q) { ages.insert(q.value(0).toString().toUpper(), q.value(1)); },
            &err) ||
        !readAssessments(db, numbers, &held, &err))
        return fail(ImportResult::Failed, err);

    for (int i = 0; i < rows.size(); ++i) {
        const PlanRow& r = *rows.at(i);
        const bool overwrite = r.overwrite || options.overwriteAll;
        const QString key = r.bianh.toUpper();
        // The person must still be there, and the assessment the preview found still the
        // person's latest open one.
        if (!ages.contains(key))
            return fail(ImportResult::Outdated, outdated);
        const QVariant age = ages.value(key);
        const Latest last = held.latest.value(key);
        // Plan and database must agree: both with no open assessment, or both the same open id.
        // For example, if the plan found open assessment 12 and it has since been finished, the
        // import is Outdated.
        if (last.open() != r.qavoId.has_value() || (last.open() && last.id != *r.qavoId))
            return fail(ImportResult::Outdated, outdated);

        QStringList captions;
        qint64 number = 0;
        if (r.qavoId) {
            number = *r.qavoId;
            const auto exam = held.exams.constFind(number);
            if (exam == held.exams.cend())
                return fail(
                    ImportResult::Failed,
                    QStringLiteral("编号%1的%2号评估缺少体格检查记录,请在问卷中打开并保存一次。")
                        .arg(r.bianh)
                        .arg(number));
            // The whole stored row is copied, changed and written back.
            QSqlRecord row = *exam;
            for (const CellValue& c : r.values) {
                const QVariant current = row.value(c.column);
                // Each planned cell's stored value must be unchanged since the preview; both unset
                // counts as unchanged.
                const bool unchangedSincePlan = isSet(current) == isSet(c.stored) &&
                                                (!isSet(current) || sameValue(current, c.stored));
                if (!unchangedSincePlan)
                    return fail(ImportResult::Outdated, outdated);
                // Values already stored are skipped, and so are conflicts unless the row or the
                // options allow overwriting.
                if (sameValue(current, c.value) || (c.differs && !overwrite))
                    continue;
                row.setValue(c.column, c.value);
                captions << importField(c.column)->caption;
            }
            // An assessment with nothing to change gets no update, audit or count.
            if (captions.isEmpty())
                continue;
            // Recomputed from the changed row; when it gives no valid result, tizzs keeps its
            // stored value.
            const QVariant bmi = records::bodyMassIndex(row.value(QStringLiteral("sheng")),
                                                        row.value(QStringLiteral("tiz")));
            if (bmi.isValid())
                row.setValue(QStringLiteral("tizzs"), bmi);
            QStringList assignments;
            sql::Params params{{QStringLiteral("k_bh"), r.bianh}, {QStringLiteral("k_id"), number}};
            // Every column is written back except the key columns, lurrq and tgjc_id, so the
            // qavo_tgjc row's own date is left as it was.
            for (int f = 0; f < row.count(); ++f) {
                const QString name = row.fieldName(f);
                if (name == QLatin1String("qavo_id") || name == QLatin1String("bianh") ||
                    name == QLatin1String("lurrq") || name == QLatin1String("tgjc_id"))
                    continue;
                assignments << name + QStringLiteral("=:") + name;
                params.insert(name, row.value(f));
            }
            QSqlQuery q(db);
            if (!sql::exec(q,
                           QStringLiteral("update qavo_tgjc set %1 where bianh=:k_bh and "
                                          "qavo_id=:k_id")
                               .arg(assignments.join(QLatin1Char(','))),
                           params, &err))
                return fail(ImportResult::Failed, err);
            // As a save of the questionnaire: the assessment's date is renewed and it is made
            // at the person's age now.
            if (!sql::exec(q,
                           QStringLiteral("update qavo_id set lurrq=:now, nianl=:age "
                                          "where bianh=:bh and qavo_id=:id"),
                           {{QStringLiteral("now"), now},
                            {QStringLiteral("age"), age},
                            {QStringLiteral("bh"), r.bianh},
                            {QStringLiteral("id"), number}},
                           &err))
                return fail(ImportResult::Failed, err);
        } else {
            // The first new assessment locks the numbers and reads the maximum once; later ones
            // count up from it, and an empty table starts at 1.
            if (nextNumber == 0) {
                // Saves of new assessments on other workstations take their numbers after us.
                QSqlQuery q(db);
                // An engine with no lock statement only reads the maximum.
                if (!dialect::lockNewAssessmentNumbers(engine).isEmpty() &&
                    !sql::exec(q, dialect::lockNewAssessmentNumbers(engine)))
                    return fail(ImportResult::Failed, sql::reason(q));
                const auto max =
                    sql::firstRow(db, QStringLiteral("select max(qavo_id) from qavo_id"), {}, &err);
                if (!max)
                    return fail(ImportResult::Failed, err);
                nextNumber =
                    max->isEmpty() || max->value(0).isNull() ? 1 : max->value(0).toLongLong() + 1;
            }
            number = nextNumber++;
            QSqlRecord record = db.record(QStringLiteral("qavo_id"));
            record.setValue(QStringLiteral("qavo_id"), number);
            record.setValue(QStringLiteral("bianh"), r.bianh);
            record.setValue(QStringLiteral("id"), r.bianh);
            record.setValue(QStringLiteral("zhuangt"), records::kStateOpen);
            record.setValue(QStringLiteral("lurrq"), now);
            // nianl is written only where the table has that column.
            if (record.indexOf(QStringLiteral("nianl")) >= 0)
                record.setValue(QStringLiteral("nianl"), age);
            if (!sql::insertRecord(db, QStringLiteral("qavo_id"), record, &err))
                return fail(ImportResult::Failed, err);
            // A new assessment gets a row in every section table, with their defaults; only
            // qavo_tgjc gets the imported values and their captions.
            for (const QString& table : records::sectionTables()) {
                QSqlRecord row = table == kTgjc ? examShape : db.record(table);
                records::applyNewRowDefaults(table, row);
                row.setValue(QStringLiteral("qavo_id"), number);
                row.setValue(QStringLiteral("bianh"), r.bianh);
                row.setValue(QStringLiteral("lurrq"), now);
                if (table == QLatin1String("qavo_mqzk"))
                    row.setValue(QStringLiteral("mqzk_id"), QStringLiteral("qavo_mqzk"));
                if (table == kTgjc) {
                    for (const CellValue& c : r.values) {
                        row.setValue(c.column, c.value);
                        captions << importField(c.column)->caption;
                    }
                    const QVariant bmi = records::bodyMassIndex(row.value(QStringLiteral("sheng")),
                                                                row.value(QStringLiteral("tiz")));
                    if (bmi.isValid())
                        row.setValue(QStringLiteral("tizzs"), bmi);
                }
                if (!sql::insertRecord(db, table, row, &err))
                    return fail(ImportResult::Failed, err);
            }
            ++outcome->created;
        }
        written << number;
        // One audit line per assessment written; "replaced" is noted only for a conflict row
        // written with overwriting.
        if (!writeAudit(db,
                        {kImportAction, r.bianh, number,
                         auditNote(plan.fileName, captions, !r.qavoId,
                                   overwrite && r.status == RowStatus::Conflict)},
                        &err))
            return fail(ImportResult::Failed, err);
        ++outcome->changed;
        outcome->values += int(captions.size());
        // Cancelling here rolls back every row already written.
        if (progress && !progress(i + 1, int(rows.size())))
            return fail(ImportResult::Cancelled, s(u"已取消,没有导入任何数据。"));
    }
    // Every row turned out unchanged under the locks, so nothing is committed.
    if (outcome->changed == 0)
        return fail(ImportResult::Nothing, s(u"文件中没有需要导入的新数值。"));
    constexpr int kChunk = 500;
    // Stored results are computed for the written assessments 500 ids at a time, through a filter
    // on alias i with :q placeholders.
    for (int from = 0; from < written.size(); from += kChunk) {
        stats::Filter f;
        QStringList marks;
        const QList<qint64> part = written.mid(from, kChunk);
        for (int k = 0; k < part.size(); ++k) {
            marks << QStringLiteral(":q%1").arg(k);
            f.params.insert(QStringLiteral("q%1").arg(k), part.at(k));
        }
        f.where = QStringLiteral("i.qavo_id in (%1)").arg(marks.join(QLatin1Char(',')));
        if (!stats::storeResults(db, *analyzer, f, &err))
            return fail(ImportResult::Failed, err);
    }

    // The centre's mapping for this header, for the next file of the same kind.
    {
        QSqlQuery q(db);
        const QString key = headerKey(plan.header);
        // The mapping is replaced under the header's key, together with the header text that
        // storedMapping checks, and is committed only with the imported values.
        if (!sql::exec(q, QStringLiteral("delete from qavo_drys where biaotgy = :key"),
                       {{QStringLiteral("key"), key}}, &err) ||
            !sql::exec(q,
                       QStringLiteral("insert into qavo_drys (biaotgy, biaot, yings, lurrq) "
                                      "values (:key, :header, :map, :now)"),
                       {{QStringLiteral("key"), key},
                        {QStringLiteral("header"), headerText(plan.header)},
                        {QStringLiteral("map"),
                         QString::fromUtf8(mappingToJson(plan.header, plan.mapping))},
                        {QStringLiteral("now"), now}},
                       &err))
            return fail(ImportResult::Failed, err);
    }
    // Nothing written so far becomes visible to other workstations before this commit.
    if (!transaction.commit(&err))
        return fail(ImportResult::Failed, err);
    return ImportResult::Imported;
}

} // namespace ovantis::import
