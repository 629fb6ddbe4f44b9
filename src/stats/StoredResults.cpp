/*
 * Computes each assessment's results with the Analyzer and keeps them as rows of qavo_pgjg, one
 * per assessment. Each row is stamped with a hash of the rules and tables it came from, so a row
 * made under other rules counts as stale. refreshStoredResults counts the stale rows and drops
 * rows of assessments that are gone. It then rewrites the stale ones in batches of 2000 by
 * assessment number, each batch in a write transaction, reporting progress after each batch. Each
 * row also keeps the category texts and one packed number holding every counted category in bit
 * fields, which grouped SQL reads through bpField, waistField and dietField. A writer installed
 * when the program starts recomputes the rows of one person or one assessment on request.
 */
#include "StoredResults.h"

#include "Dialect.h"
#include "Sql.h"
#include "StoredResultsUpkeep.h"
#include "WriteTransaction.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace ovantis::stats {

namespace {

// Raise when a change of the rules' code changes any stored result: every row is then computed
// again before the next count.
constexpr int kRulesVersion = 1;

// One text shared by the bmi, blood-pressure and waist lists. Its position, and so its packed
// value, differs in each list.
const QString kNotMeasured = QStringLiteral("未测");

// The columns of qavo_pgjg in the exact order storeResults binds its values by position. Adding a
// column here means adding its value at the same place there, or every later column shifts.
const QStringList& resultColumns()
{
    static const QStringList c = [] {
        QStringList out{QStringLiteral("qavo_id"), QStringLiteral("bianh"),
                        QStringLiteral("lurrq"),   QStringLiteral("xingb"),
                        QStringLiteral("nianl"),   QStringLiteral("gongzdw"),
                        QStringLiteral("banb"),    QStringLiteral("xueyfj")};
        // One judgement column per exam value, in examValues() order; storeResults walks the same
        // list in the same order.
        for (const rules::ExamValue& v : rules::examValues())
            out << v.judgementColumn;
        for (const char* n :
             {"daixs",  "daixjb", "shanspj", "shansdf", "gxb",     "gxb_tl",   "ncz",
              "ncz_tl", "tnb",    "tnb_tl",  "fl_xuey", "fl_yaow", "fl_tizzs", "fl_gxb",
              "fl_ncz", "fl_tnb", "tjdm",    "shifxy",  "shifyj",  "yundjg"})
            out << QString::fromLatin1(n);
        return out;
    }();
    return c;
}

// A typed null, so the driver binds a null double rather than an untyped value.
QVariant orNull(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double));
}

QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

} // namespace

const QStringList& ratioBands()
{
    static const QStringList b = {QStringLiteral("不高于同龄人"),
                                  QStringLiteral("高于同龄人，不到2倍"),
                                  QStringLiteral("同龄人的2至3倍"),
                                  QStringLiteral("同龄人的3倍及以上"), QStringLiteral("无法计算")};
    return b;
}

// Places an index against its peer base by their ratio. For example, base 2 and index 5 give 2.5,
// which is "2至3倍". A missing value or a base of zero or less gives "无法计算". The 1e-9 tolerance lets
// a ratio that should be exactly 1 still count as not higher.
QString ratioBand(std::optional<double> base, std::optional<double> index)
{
    if (!base || !index || *base <= 0)
        return ratioBands().at(4);
    const double r = *index / *base;
    if (r <= 1 + 1e-9)
        return ratioBands().at(0);
    if (r < 2)
        return ratioBands().at(1);
    if (r < 3)
        return ratioBands().at(2);
    return ratioBands().at(3);
}

const QStringList& bmiCategories()
{
    static const QStringList c = {QStringLiteral("偏瘦(<18.5)"), QStringLiteral("正常(18.5-23.9)"),
                                  QStringLiteral("超重(24-27.9)"), QStringLiteral("肥胖(≥28)"),
                                  kNotMeasured};
    return c;
}

QString bmiCategory(const QVariant& bmi)
{
    bool ok = false;
    // A null value skips the conversion and leaves ok false, so null, text that is not a number,
    // and zero or less are all "未测". For example, 23.95 falls below 24 and so is "正常".
    const double v = bmi.isNull() ? 0 : bmi.toDouble(&ok);
    if (!ok || v <= 0)
        return kNotMeasured;
    if (v < 18.5)
        return bmiCategories().at(0);
    if (v < 24)
        return bmiCategories().at(1);
    if (v < 28)
        return bmiCategories().at(2);
    return bmiCategories().at(3);
}

// Maps the waist judgement arrows to words; an empty judgement is "未测", and any other text is kept
// as it is.
QString waistCategory(const QString& w)
{
    return w == QStringLiteral("↑")   ? QStringLiteral("超标")
           : w == QStringLiteral("↓") ? QStringLiteral("低于参考范围")
           : w.isEmpty()              ? kNotMeasured
                                      : w;
}

const QStringList& bpCategories()
{
    static const QStringList c = {QString::fromUtf8(rules::kBpNormal),
                                  QStringLiteral("1级"),
                                  QStringLiteral("2级"),
                                  QStringLiteral("3级"),
                                  QString::fromUtf8(rules::kBpDiastolicHigh),
                                  QString::fromUtf8(rules::kBpLow),
                                  QString::fromUtf8(rules::kBpOther),
                                  kNotMeasured};
    return c;
}

const QStringList& waistCategories()
{
    static const QStringList c = {QStringLiteral("不超标"), QStringLiteral("超标"),
                                  QStringLiteral("低于参考范围"), kNotMeasured,
                                  QStringLiteral("正常")};
    return c;
}

const QStringList& dietCategories()
{
    static const QStringList c = {QStringLiteral("合理"), QStringLiteral("不合理"),
                                  QStringLiteral("很不合理"), QStringLiteral("未填写")};
    return c;
}

const QStringList& flaggedColumns()
{
    static const QStringList c = {QStringLiteral("zongdgc"),  QStringLiteral("ganysz"),
                                  QStringLiteral("gaomdzdb"), QStringLiteral("dimdzdb"),
                                  QStringLiteral("kongfxt"),  QStringLiteral("canhexsxt"),
                                  QStringLiteral("tanghxhdb")};
    return c;
}

namespace {

// Fields of the packed number from the lowest: width in bits.
enum Field
{
    Sex,
    Band,
    Bp,
    Waist,
    Bmi,
    Metabolic,
    Diet,
    Gxb,
    Ncz,
    Tnb,
    Flag0
};
// Widths of Sex through Tnb, followed by seven 2-bit flags, 49 bits in all. Each width holds its
// list's positions: blood pressure has 8 categories plus 0 for none, so it needs 4 bits.
constexpr int kWidth[] = {2, 8, 4, 3, 3, 3, 3, 3, 3, 3};
constexpr int kFlagWidth = 2;

// Sums the widths below the field. Sex and Band take 10 bits, so Bp starts at bit 10; a flag i
// starts at bit 35 + 2·i.
int shiftOf(int field)
{
    int shift = 0;
    for (int f = 0; f < field; ++f)
        shift += f < Flag0 ? kWidth[f] : kFlagWidth;
    return shift;
}

int widthOf(int field)
{
    return field < Flag0 ? kWidth[field] : kFlagWidth;
}

} // namespace

// Each value is clamped into its field, so a value too large for its width saturates rather than
// spilling into the next field.
qint64 CountedCategories::pack() const
{
    const int values[] = {sex, band, bp, waist, bmi, metabolicCount, diet, gxb, ncz, tnb};
    qint64 code = 0;
    auto put = [&](int field, int v) {
        const qint64 max = (qint64(1) << widthOf(field)) - 1;
        code |= std::clamp<qint64>(v, 0, max) << shiftOf(field);
    };
    for (int f = 0; f < Flag0; ++f)
        put(f, values[f]);
    for (int i = 0; i < 7; ++i)
        put(Flag0 + i, flags[i]);
    return code;
}

CountedCategories CountedCategories::unpack(qint64 code)
{
    auto get = [&](int field) {
        return int((code >> shiftOf(field)) & ((qint64(1) << widthOf(field)) - 1));
    };
    CountedCategories c;
    c.sex = get(Sex);
    c.band = get(Band);
    c.bp = get(Bp);
    c.waist = get(Waist);
    c.bmi = get(Bmi);
    c.metabolicCount = get(Metabolic);
    c.diet = get(Diet);
    c.gxb = get(Gxb);
    c.ncz = get(Ncz);
    c.tnb = get(Tnb);
    for (int i = 0; i < 7; ++i)
        c.flags[i] = get(Flag0 + i);
    return c;
}

// Returns the field's lowest bit value and the number of values it can hold, so SQL can read the
// field as code / first % second. For Bp that is 1024 and 16.
static CodeField fieldOf(int field)
{
    return {qint64(1) << shiftOf(field), qint64(1) << widthOf(field)};
}

CodeField bpField()
{
    return fieldOf(Bp);
}

CodeField waistField()
{
    return fieldOf(Waist);
}

CodeField dietField()
{
    return fieldOf(Diet);
}

namespace {

// Turns one assessment's results into the positions the packed number stores. In every list, 0
// means a text outside the list.
CountedCategories categoriesOf(const QVariant& sex, const QVariant& age, const AssessmentResults& r,
                               const QVariant& bmi)
{
    CountedCategories c;
    const QString s = sex.toString().trimmed();
    c.sex = s == QStringLiteral("男") ? 1 : s == QStringLiteral("女") ? 2 : 0;
    // The ten-year band as "cast(age as integer) / 10" gives it in SQL.
    bool ok = false;
    const double a = age.isNull() ? 0 : age.toDouble(&ok);
    if (ok) {
        // An age of 35 gives band 3 and so a stored 5. A negative band is stored as 1, no usable
        // age leaves 0, and bands above 253 all store as 255, the most 8 bits hold.
        const qint64 band = qint64(std::trunc(a)) / 10;
        c.band = band < 0 ? 1 : int(std::min<qint64>(band, 253)) + 2;
    }
    auto position = [](const QStringList& list, const QString& v) {
        return int(list.indexOf(v)) + 1; // 0 when it is none of them
    };
    c.bp = position(bpCategories(), r.bpLevel.isEmpty() ? kNotMeasured : r.bpLevel);
    c.waist =
        position(waistCategories(), waistCategory(r.judgements.value(QStringLiteral("yaow"))));
    c.bmi = position(bmiCategories(), bmiCategory(bmi));
    c.metabolicCount = std::clamp(r.metabolicCount, 0, 7);
    // A blank diet is stored as 5; a non-blank text that is not in the list gives 0.
    c.diet = r.diet.trimmed().isEmpty() ? 5 : position(dietCategories(), r.diet);
    c.gxb = position(ratioBands(), ratioBand(r.gxbBase, r.gxb));
    c.ncz = position(ratioBands(), ratioBand(r.nczBase, r.ncz));
    c.tnb = position(ratioBands(), ratioBand(r.tnbBase, r.tnb));
    for (int i = 0; i < 7; ++i) {
        const QString j = r.judgements.value(flaggedColumns().at(i));
        // 1 for a high judgement, 2 for a low one, 0 for anything else, including none.
        c.flags[i] = j == QStringLiteral("↑") ? 1 : j == QStringLiteral("↓") ? 2 : 0;
    }
    return c;
}

} // namespace

// Hashes the rules version, every band table, the typical persons and the reference ranges into a
// SHA-1 hex stamp. Any change to these gives a new stamp and so makes every stored row stale.
QString resultsStamp(const Analyzer& a)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kRulesVersion;
    const rules::IndexBands& b = a.bands();
    for (const QList<rules::BandRow>* rows : {&b.ageCoronary, &b.ageStroke, &b.ageDiabetes, &b.sbp,
                                              &b.dbp, &b.tc, &b.bmiCoronary, &b.bmiDiabetes}) {
        out << qint32(rows->size());
        for (const rules::BandRow& r : *rows)
            out << r.bound << r.nan << r.nv;
    }
    out << qint32(b.typical.size());
    for (const rules::TypicalPerson& t : b.typical)
        out << t.ageBound << t.sex << t.sbp << t.dbp << t.tc << t.tg << t.bmi << t.smokers
            << t.heavySmokers << t.manual << t.heavyDrinkers << t.familyDiabetes << t.familyStroke;
    // Ranges in the order of their names, so the stamp does not depend on hashing.
    const auto& ranges = a.ranges();
    QStringList names = ranges.keys();
    names.sort();
    for (const QString& n : names) {
        const rules::ReferenceRange& r = ranges.value(n);
        out << n << bool(r.min) << r.min.value_or(0) << bool(r.max) << r.max.value_or(0) << r.unit;
    }
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

bool storeResults(QSqlDatabase db, const Analyzer& analyzer, const Filter& filter, QString* error)
{
    const QString stamp = resultsStamp(analyzer);
    // cols and the values built below must stay in the same order, because values are bound by
    // position.
    const QStringList cols = resultColumns();
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    // Written over any row of the assessment: two workstations bringing the same rows up to
    // date, or a save meeting a count on another workstation, both succeed.
    QStringList assignments;
    // Every column except the key is overwritten on conflict, so writing the same assessment twice
    // leaves the later result.
    for (const QString& c : cols)
        if (c != QLatin1String("qavo_id"))
            assignments << QStringLiteral("%1 = excluded.%1").arg(c);
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("insert into qavo_pgjg (%1) values (%2) on conflict "
                                       "(qavo_id) do update set %3")
                            .arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')),
                                 assignments.join(QStringLiteral(", "))))) {
        if (error)
            *error = sql::reason(insert);
        return false;
    }
    auto fail = [&](QSqlQuery& q) {
        if (error)
            *error = sql::reason(q);
        return false;
    };
    bool ok = true;
    // The callback returns false after a failed write, with ok cleared. The function succeeds only
    // when the reading and every write succeeded.
    const bool read = forEachAssessment(
        db, filter,
        [&](const AssessmentRow& row) {
            const AssessmentResults r = analyzer.compute(row);
            const QVariant id = row.assessment.value(QStringLiteral("qavo_id"));
            QVariantList v;
            v.reserve(cols.size());
            // The age at the assessment, as the grouped counts take it.
            const QVariant age = row.assessment.value(QStringLiteral("nianl")).isNull()
                                     ? row.person.value(QStringLiteral("nianl"))
                                     : row.assessment.value(QStringLiteral("nianl"));
            // The values follow resultColumns() in order: identity and person fields, the stamp,
            // the blood-pressure level, the judgements, then the computed results. After those
            // come the category texts, the packed number and the three lifestyle answers.
            v << id << row.assessment.value(QStringLiteral("bianh"))
              << row.assessment.value(QStringLiteral("lurrq"))
              << row.person.value(QStringLiteral("xingb")) << age
              << row.person.value(QStringLiteral("gongzdw")) << stamp << textOrNull(r.bpLevel);
            for (const rules::ExamValue& e : rules::examValues())
                v << textOrNull(r.judgements.value(e.column));
            v << r.metabolicCount << textOrNull(r.metabolicLevel) << textOrNull(r.diet)
              << r.dietScore << orNull(r.gxb) << orNull(r.gxbBase) << orNull(r.ncz)
              << orNull(r.nczBase) << orNull(r.tnb) << orNull(r.tnbBase)
              << (r.bpLevel.isEmpty() ? kNotMeasured : r.bpLevel)
              << waistCategory(r.judgements.value(QStringLiteral("yaow")))
              << bmiCategory(row.tgjc.value(QStringLiteral("tizzs"))) << ratioBand(r.gxbBase, r.gxb)
              << ratioBand(r.nczBase, r.ncz) << ratioBand(r.tnbBase, r.tnb)
              << categoriesOf(row.person.value(QStringLiteral("xingb")), age, r,
                              row.tgjc.value(QStringLiteral("tizzs")))
                     .pack()
              << row.shfs.value(QStringLiteral("shifxy"))
              << row.shfs.value(QStringLiteral("shifyj"))
              << row.ydfs.value(QStringLiteral("yundjg"));
            for (int i = 0; i < v.size(); ++i)
                insert.bindValue(i, v.at(i));
            if (!insert.exec()) {
                ok = fail(insert);
                return false;
            }
            return true;
        },
        error);
    return read && ok;
}

// Returns how many assessments that have a person lack a row with this stamp; 0 means no refresh
// is needed.
std::optional<qint64> staleResultCount(QSqlDatabase db, const QString& stamp, QString* error)
{
    // Every write keeps the rows of its assessments and drops those of assessments it removes,
    // so as many current rows as assessments means all are current: two counts from indexes.
    // Otherwise (rows from another stamp, assessments written by something else, an assessment
    // without its person) each assessment is looked up.
    QSqlQuery q(db);
    if (!sql::exec(q,
                   QStringLiteral("select (select count(*) from qavo_id), (select count(*) "
                                  "from qavo_pgjg), (select count(*) from (select 1 from "
                                  "qavo_pgjg where banb < :stamp or banb > :stamp2 limit 1) o)"),
                   {{"stamp", stamp}, {"stamp2", stamp}}, error) ||
        !q.next())
        return std::nullopt;
    // The last count looks for one row of another stamp in the index on the stamps.
    if (q.value(0).toLongLong() == q.value(1).toLongLong() && q.value(2).toLongLong() == 0)
        return 0;
    // The first result must be finished before the same query object runs the full count.
    q.finish();
    if (!sql::exec(q,
                   QStringLiteral("select count(*) from qavo_id i inner join qavo_jbxx j on "
                                  "j.bianh = i.bianh where not exists (select 1 from qavo_pgjg "
                                  "r where r.qavo_id = i.qavo_id and r.banb = :stamp)"),
                   {{"stamp", stamp}}, error) ||
        !q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

RefreshOutcome refreshStoredResults(QSqlDatabase db, const Progress& progress)
{
    RefreshOutcome out;
    QString why;
    const auto analyzer = Analyzer::load(db, &why);
    if (!analyzer) {
        out.error = QStringLiteral("读取参考值与指数表失败：%1").arg(why);
        return out;
    }
    const QString stamp = resultsStamp(*analyzer);
    const auto stale = staleResultCount(db, stamp, &why);
    if (!stale) {
        out.error = QStringLiteral("读取评估结果失败：%1").arg(why);
        return out;
    }
    if (*stale == 0) {
        out.ok = true;
        return out;
    }
    // Progress starts at 0 of the stale count; a false return stops before anything is written.
    if (progress && !progress(0, *stale)) {
        out.cancelled = true;
        return out;
    }
    // Rows of assessments that are gone (or whose person is gone) would be counted otherwise.
    {
        WriteTransaction t(db);
        QSqlQuery q(db);
        if (!t.begin(&why) ||
            !sql::exec(q,
                       QStringLiteral("delete from qavo_pgjg where not exists (select 1 from "
                                      "qavo_id i inner join qavo_jbxx j on j.bianh = i.bianh "
                                      "where i.qavo_id = qavo_pgjg.qavo_id)"),
                       {}, &why) ||
            !t.commit(&why)) {
            out.error = QStringLiteral("整理评估结果失败：%1").arg(why);
            return out;
        }
    }
    // One batch at a time: the stale rows after the last one done, in number order.
    constexpr int kBatch = 2000;
    // Starts below any int-sized number, so the first batch begins at the lowest stale assessment.
    qint64 after = std::numeric_limits<int>::min();
    for (;;) {
        // The last number of this batch, read before it is written.
        QSqlQuery last(db);
        // Reads the highest number and the size of the next batch of up to 2000 stale assessments.
        // The bounds are taken before writing, because the written rows stop being stale and would
        // shift a query run afterwards.
        if (!sql::exec(last,
                       QStringLiteral("select max(qavo_id), count(*) from (select s.qavo_id from "
                                      "qavo_id s where s.qavo_id > :after and not exists (select "
                                      "1 from qavo_pgjg r where r.qavo_id = s.qavo_id and "
                                      "r.banb = :stamp) order by s.qavo_id limit %1) b")
                           .arg(kBatch),
                       {{"after", after}, {"stamp", stamp}}, &why) ||
            !last.next()) {
            out.error = QStringLiteral("读取评估结果失败：%1").arg(why);
            return out;
        }
        if (last.value(1).toLongLong() == 0)
            break;
        const qint64 batchLast = last.value(0).toLongLong();
        const qint64 inBatch = last.value(1).toLongLong();
        last.finish();
        // This batch by its bounds, so that it stays this batch while it is being written.
        Filter f;
        f.where = QStringLiteral("i.qavo_id > :after and i.qavo_id <= :last and not exists "
                                 "(select 1 from qavo_pgjg r where r.qavo_id = i.qavo_id and "
                                 "r.banb = :stamp)");
        f.params = {{QStringLiteral("after"), after},
                    {QStringLiteral("last"), batchLast},
                    {QStringLiteral("stamp"), stamp}};
        WriteTransaction t(db);
        // On PostgreSQL the batch's persons and assessments are held while they are read and
        // written, so that a save or a change of a person on another workstation comes before
        // (and is read) or after (and writes its own rows last). Persons first, as those writes
        // take them. SQLite's write transaction holds the whole database already.
        bool held = t.begin(&why);
        // Takes shared locks on the batch's persons, then on its assessments, inside the
        // transaction before storeResults reads them. A failure here fails the batch like a failed
        // write.
        if (held && engineOf(db) == Engine::Postgres) {
            const sql::Params range{{"after", after}, {"last", batchLast}};
            QSqlQuery hold(db);
            held = sql::exec(hold,
                             QStringLiteral("select j.bianh from qavo_jbxx j where j.bianh in "
                                            "(select i.bianh from qavo_id i where i.qavo_id > "
                                            ":after and i.qavo_id <= :last) for share"),
                             range, &why);
            hold.finish();
            held = held && sql::exec(hold,
                                     QStringLiteral("select i.qavo_id from qavo_id i where "
                                                    "i.qavo_id > :after and i.qavo_id <= :last "
                                                    "for share"),
                                     range, &why);
            hold.finish();
        }
        // Any failure ends the refresh with the batch's transaction left uncommitted; batches
        // already committed stay written.
        if (!held || !storeResults(db, *analyzer, f, &why) || !t.commit(&why)) {
            out.error = QStringLiteral("计算评估结果失败：%1").arg(why);
            return out;
        }
        after = batchLast;
        out.computed += inBatch;
        // The reported count is capped at the stale total, because the batches can add up to more
        // than the count taken at the start.
        if (progress && !progress(std::min(out.computed, *stale), *stale)) {
            out.cancelled = true;
            return out;
        }
        // A batch smaller than 2000 was the last one, which saves a final empty query.
        if (inBatch < kBatch)
            break;
    }
    out.ok = true;
    return out;
}

namespace {

// Loads the rules afresh on each call, then writes the rows of every assessment of the person.
// When qavoId is given, it writes only that assessment's row.
bool writePersonResults(QSqlDatabase db, const QString& bianh, std::optional<qint64> qavoId,
                        QString* error)
{
    const auto analyzer = Analyzer::load(db, error);
    if (!analyzer)
        return false;
    Filter f;
    f.where = QStringLiteral("i.bianh = :bh");
    f.params.insert(QStringLiteral("bh"), bianh);
    if (qavoId) {
        f.where += QStringLiteral(" and i.qavo_id = :id");
        f.params.insert(QStringLiteral("id"), *qavoId);
    }
    return storeResults(db, *analyzer, f, error);
}

} // namespace

void installResultsWriter()
{
    storedresults::setWriter(&writePersonResults);
}

namespace {
// Every program that links the statistics keeps the stored results with its saves.
const bool g_installed = (installResultsWriter(), true);
} // namespace

} // namespace ovantis::stats
