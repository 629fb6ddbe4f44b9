/*
 * Second report data module. It reads lookup tables (value and age bands, units, reference ranges,
 * ideal weights) and builds the computed report datasets from the datasets of TRpDM and the
 * questionnaire rows it holds by reference. These cover judgements, abnormal texts, printed
 * ranges, the three risk indices, diet grades, the exercise prescription, the metabolic level and
 * the lifestyle factors. Most follow one order: close the dataset, let a BeforeOpen step delete
 * and refill a scratch table, then read it back. The attainable result of each index kind is
 * cached for lastAttainable.
 */
#include "TRpDM2.h"

#include "Sql.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace ovantis {

namespace {
// Label of the peer row: it is written first by writeIndex, sorted first, and never renamed by
// addDiseaseStatement.
const QString kSameAge = QStringLiteral("同龄人正常指数");

// Names of lookup tables and columns go into statement text; they are the program's own and
// must look like plain identifiers.
bool plainName(const QString& name, QString* error)
{
    // Lower-case ASCII letters, digits and underscores, not starting with a digit: qavo_nl_gxb
    // passes, "Qavo" or "a b" fail.
    static const QRegularExpression re(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    if (re.match(name).hasMatch())
        return true;
    if (error)
        *error = QStringLiteral("not a table or column name: %1").arg(name);
    return false;
}

// The field names of qavo_shfs_wxys as the report reads them (PostgreSQL folds them to lower
// case).
const QStringList kShfsWxysFields{"id",    "TZZS", "TZZSTS", "TC",    "TCTS",
                                  "TG",    "TGTS", "HDL",    "HDLTS", "LDL",
                                  "LDLTS", "YAOW", "YAOWTS", "ZIFG",  "ZIFGTS"};
} // namespace

TRpDM2::TRpDM2(const QString& connectionName, TRpDM& rp, const QuestionnaireRows& questionnaire)
    : ReportDatasets(connectionName), m_rp(rp), m_questionnaire(questionnaire)
{
}

bool TRpDM2::exec(const QString& sql, const QVariantMap& params, QString* error)
{
    QSqlQuery q(connection());
    return sql::exec(q, sql, params, error);
}

// ---- lookups ---------------------------------------------------------------------------------

std::optional<QList<rules::BandRow>> TRpDM2::bandRows(const QString& table,
                                                      const QString& boundColumn, QString* error)
{
    // Both names are checked before they go into the text, because table and column names cannot
    // be bound as parameters.
    if (!plainName(table, error) || !plainName(boundColumn, error))
        return std::nullopt;
    QSqlQuery q(connection());
    // %1 is the table and %2 the bound column. Rows come back in ascending order of the bound, and
    // bandValue receives them in that order.
    if (!sql::exec(q,
                   QStringLiteral("select %2, nan, nv from %1 order by %2").arg(table, boundColumn),
                   {}, error))
        return std::nullopt;
    QList<rules::BandRow> rows;
    while (q.next()) {
        rows << rules::BandRow{rules::numberOr0(q.value(0)), rules::numberOr0(q.value(1)),
                               rules::numberOr0(q.value(2))};
    }
    return rows;
}

std::optional<double> TRpDM2::AgeBandValue(const QString& table, const QString& sex, double age,
                                           QString* error)
{
    const auto rows = bandRows(table, QStringLiteral("nianl"), error);
    if (!rows)
        return std::nullopt;
    // Both AgeBandValue and BandValue reread the whole table on every call.
    return rules::bandValue(*rows, age, sex);
}

std::optional<double> TRpDM2::BandValue(const QString& table, const QString& boundColumn,
                                        double value, const QString& sex, QString* error)
{
    const auto rows = bandRows(table, boundColumn, error);
    if (!rows)
        return std::nullopt;
    return rules::bandValue(*rows, value, sex);
}

std::optional<QString> TRpDM2::ReferenceUnit(const QString& column, const QString& table,
                                             QString* error)
{
    QSqlQuery q(connection());
    if (!sql::exec(q, QStringLiteral("select danw from qavo_sjzd where duiyzd=:zd and biaomc=:bm"),
                   {{"zd", column}, {"bm", table}}, error))
        return std::nullopt;
    // No row, or a null unit, gives an empty text rather than a failure; only a refused statement
    // gives nullopt.
    if (!q.next() || q.value(0).isNull())
        return QString();
    return q.value(0).toString();
}

std::optional<QHash<QString, rules::ReferenceRange>> TRpDM2::referenceRanges(QString* error)
{
    QSqlQuery q(connection());
    if (!sql::exec(q,
                   QStringLiteral("select duiyzd, min_value, max_value, danw from qavo_sjzd "
                                  "where biaomc='qavo_tgjc'"),
                   {}, error))
        return std::nullopt;
    QHash<QString, rules::ReferenceRange> out;
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (out.contains(name))
            continue; // the first row of a name counts
        out.insert(name, rules::ReferenceRange{rules::numberOf(q.value(1)),
                                               rules::numberOf(q.value(2)), q.value(3).toString()});
    }
    return out;
}

std::optional<rules::IdealWeightTable>
TRpDM2::idealWeightTable(const QString& table, QString* error, std::optional<double> forAge)
{
    if (!plainName(table, error))
        return std::nullopt;
    QSqlQuery q(connection());
    // With forAge only the first row whose bound is at least the age is read. Bounds 30, 40, 50
    // with age 42 read the 50 row, and an age above every bound reads no rows.
    const bool read =
        forAge
            ? sql::exec(q,
                        QStringLiteral("select * from %1 where nianl >= :age "
                                       "order by nianl limit 1")
                            .arg(table),
                        {{QStringLiteral("age"), *forAge}}, error)
            : sql::exec(q, QStringLiteral("select * from %1 order by nianl").arg(table), {}, error);
    if (!read)
        return std::nullopt;
    // Columns are taken in order of their height, whatever their order in the table (an
    // upgrade may have added heights at its end).
    const QSqlRecord rec = q.record();
    QList<QPair<double, int>> columns; // height, column index
    // Column 0 is the age bound. Every other column name must parse as a height, such as "160" or
    // "165.5", or the whole table is refused.
    for (int c = 1; c < rec.count(); ++c) {
        bool ok = false;
        const double h = rec.fieldName(c).toDouble(&ok);
        if (!ok) {
            if (error)
                *error = QStringLiteral("理想体重表 %1 的列名“%2”不是身高数字。")
                             .arg(table, rec.fieldName(c));
            return std::nullopt;
        }
        columns << qMakePair(h, c);
    }
    // Heights are sorted ascending. Each weight row is filled in that sorted order, so
    // weights[r][k] belongs to heights[k].
    std::stable_sort(columns.begin(), columns.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    rules::IdealWeightTable t;
    for (const auto& col : columns)
        t.heights << col.first;
    while (q.next()) {
        t.ageBounds << rules::numberOr0(q.value(0));
        QList<double> w;
        for (const auto& col : columns)
            w << rules::numberOr0(q.value(col.second));
        t.weights << w;
    }
    return t;
}

// ---- assessment data -------------------------------------------------------------------------

bool TRpDM2::openCkzpd(qint64 qavoid, QString* error)
{
    // The examination values of the assessment; the inner join drops an examination that has no
    // person row.
    close(ADODS_ckzpd);
    return read(
        ADODS_ckzpd, QStringLiteral("ADODS_ckzpd"),
        QStringLiteral("select t.tizzs, t.shousy, t.shuzy, t.zongdgc, t.ganysz, t.gaomdzdb, "
                       "t.dimdzdb, t.kongfxt, t.canhexsxt, t.tanghxhdb, t.xuens, t.yaow "
                       "from qavo_tgjc t inner join qavo_jbxx j on j.bianh = t.bianh "
                       "where t.qavo_id = :qavoid"),
        {{"qavoid", qavoid}}, error);
}

// ---- printed normal ranges -----------------------------------------------------------------

bool TRpDM2::openCkfw(QString* error)
{
    close(ADODS_ckfw);
    // The dataset is closed before the ranges are read, so a failure leaves it empty.
    const auto ranges = referenceRanges(error);
    if (!ranges)
        return false;
    // Built in memory from one row, not read from a table, so markOpen is needed to count it as
    // open.
    ReportTable t;
    t.name = QStringLiteral("ADODS_ckfw");
    QVariantList row;
    for (const rules::ExamValue& ev : rules::examValues()) {
        if (ev.column == QLatin1String("yaow"))
            continue;
        t.fields << ev.column;
        row << rules::rangeText(ranges->value(ev.column));
    }
    const QString man = rules::rangeText(ranges->value(QStringLiteral("yaow_nan")));
    const QString woman = rules::rangeText(ranges->value(QStringLiteral("yaow_nv")));
    // The waist field follows the sex of ADODS_jbxx: the man's or the woman's range, or both when
    // the sex is neither.
    const QString sex = m_rp.ADODS_jbxx.first(QStringLiteral("xingb")).toString();
    t.fields << QStringLiteral("yaow_nan") << QStringLiteral("yaow_nv") << QStringLiteral("yaow");
    row << man << woman
        << (sex == QStringLiteral("男")   ? man
            : sex == QStringLiteral("女") ? woman
                                          : QStringLiteral("男%1 女%2").arg(man, woman));
    // Blood pressure as one range: "90～139/60～90mmHg".
    const rules::ReferenceRange s = ranges->value(QStringLiteral("shousy"));
    const rules::ReferenceRange d = ranges->value(QStringLiteral("shuzy"));
    // The systolic range is written without its unit so the unit shows once, after the diastolic
    // range. With no systolic text the field is empty even when a diastolic range exists.
    const QString sText = rules::rangeText(rules::ReferenceRange{s.min, s.max, QString()});
    t.fields << QStringLiteral("xueya");
    row << (sText.isEmpty() ? QString() : sText + QLatin1Char('/') + rules::rangeText(d));
    t.rows << row;
    ADODS_ckfw = t;
    markOpen(ADODS_ckfw);
    return true;
}

// ---- examination judgement -------------------------------------------------------------------

bool TRpDM2::ADODS_ckzpd_pdBeforeOpen(QString* error)
{
    // qavo_tgjc_pd holds one row after this: it is emptied here, then one row is inserted.
    if (!exec(QStringLiteral("delete from qavo_tgjc_pd"), {}, error))
        return false;
    const QString sex = m_rp.ADODS_jbxx_tgjc.first(QStringLiteral("xingb")).toString();
    const auto ranges = referenceRanges(error);
    if (!ranges)
        return false;
    QStringList columns, holders;
    QVariantMap params;
    int i = 0;
    for (const rules::ExamValue& ev : rules::examValues()) {
        const QString name = rules::referenceName(ev.column, sex);
        const rules::ReferenceRange range = ranges->value(name);
        const bool waist = name == QLatin1String("yaow_nan") || name == QLatin1String("yaow_nv");
        const QVariant value = ADODS_ckzpd.first(ev.column);
        QVariant judgement = rules::judgeValue(value, range, waist);
        // A null judgement is replaced by a null of string type, so every bound value is typed
        // even when it is empty.
        if (judgement.isNull())
            judgement = QVariant(QMetaType(QMetaType::QString));
        // Placeholders are v0, v1 and so on, one per exam value; columns and holders are filled in
        // the same order, so they line up.
        const QString holder = QStringLiteral("v%1").arg(i++);
        columns << ev.judgementColumn;
        holders << QLatin1Char(':') + holder;
        params.insert(holder, judgement);
    }
    return exec(QStringLiteral("insert into qavo_tgjc_pd(%1) values(%2)")
                    .arg(columns.join(QStringLiteral(", ")), holders.join(QStringLiteral(", "))),
                params, error);
}

bool TRpDM2::openCkzpdPd(QString* error)
{
    close(ADODS_ckzpd_pd);
    if (!ADODS_ckzpd_pdBeforeOpen(error))
        return false;
    QStringList columns;
    for (const rules::ExamValue& ev : rules::examValues())
        columns << ev.judgementColumn;
    // Selects only the judgement columns, in the order of examValues.
    return read(
        ADODS_ckzpd_pd, QStringLiteral("ADODS_ckzpd_pd"),
        QStringLiteral("select %1 from qavo_tgjc_pd").arg(columns.join(QStringLiteral(", "))), {},
        error);
}

bool TRpDM2::openYczbPd(QString* error)
{
    // Worked out from the loaded examination values every time, so a text of an earlier
    // report never stays behind.
    close(ADODS_yczb_pd);
    // Closed before the ranges are read, so a failure leaves the dataset empty; the row is rebuilt
    // from ADODS_ckzpd every time.
    ReportTable t;
    t.name = QStringLiteral("ADODS_yczb_pd");
    const auto ranges = referenceRanges(error);
    if (!ranges)
        return false;
    QVariantList row;
    for (const rules::ExamValue& ev : rules::examValues()) {
        // The waist is skipped here, as in openCkfw; its range name is sex-specific, and the
        // judgement step handles it.
        if (ev.column == QLatin1String("yaow"))
            continue;
        const rules::ReferenceRange range = ranges->value(ev.column);
        const QVariant text = rules::abnormalText(ev.label, ADODS_ckzpd.first(ev.column), range);
        t.fields << ev.judgementColumn;
        row << text;
    }
    // Always one row, even when ADODS_ckzpd is empty; the texts then come from null values.
    t.rows << row;
    ADODS_yczb_pd = t;
    markOpen(ADODS_yczb_pd);
    return true;
}

// ---- disease risk indices ----

namespace {
// The statement for a person who already has the disease goes beside the index rows (field
// yhjb), and the person's bar is then named for what it shows: the risk factors, not the risk
// of getting the disease.
void addDiseaseStatement(ReportTable& t, const QString& idField, const QString& statement)
{
    // With a statement, the rows are peer, the person's label and attainable, and only the
    // person's row is renamed. Without a statement no row is renamed. Every row gets the yhjb
    // value either way.
    const int id = t.fieldIndex(idField);
    t.fields << QStringLiteral("yhjb");
    for (QVariantList& row : t.rows) {
        if (!statement.isEmpty() && id >= 0 && row.value(id).toString() != kSameAge &&
            row.value(id).toString() != QStringLiteral("可达到的指数"))
            row[id] = QStringLiteral("您的危险因素指数");
        row << statement;
    }
}
} // namespace

// --------------------------------------------------------------------

bool TRpDM2::writeIndex(const QString& table, const QString& idColumn, const QString& valueColumn,
                        const QString& label, double base, double index, QString* error)
{
    // The table is rewritten with exactly two rows: the peer base index, then the person's index,
    // both as text from indexText.
    if (!exec(QStringLiteral("delete from %1").arg(table), {}, error))
        return false;
    const QString insert =
        QStringLiteral("insert into %1(%2, %3) values(:id, :zs)").arg(table, idColumn, valueColumn);
    return exec(insert, {{"id", kSameAge}, {"zs", rules::indexText(base)}}, error) &&
           exec(insert, {{"id", label}, {"zs", rules::indexText(index)}}, error);
}

rules::IndexInputs TRpDM2::loadedInputs() const
{
    // Only the first row of each dataset counts; an empty dataset gives an empty map.
    return {m_rp.ADODS_jbxx_tgjc.rowMap(0), m_rp.ADODS_jbxx_mqzk.rowMap(0),
            m_rp.ADODS_jbxx_shfs.rowMap(0)};
}

std::optional<rules::IndexBands> TRpDM2::indexBands(QString* error)
{
    struct Source
    {
        const char* table;
        const char* bound;
        QList<rules::BandRow> rules::IndexBands::*target;
    };
    // Each entry reads one band table into one member of IndexBands through a pointer-to-member,
    // bounded by its own column.
    const Source sources[] = {
        {"qavo_nl_gxb", "nianl", &rules::IndexBands::ageCoronary},
        {"qavo_nl_ncz", "nianl", &rules::IndexBands::ageStroke},
        {"qavo_nl_tnb", "nianl", &rules::IndexBands::ageDiabetes},
        {"qavo_sbp_gxb", "sbp_zs", &rules::IndexBands::sbp},
        {"qavo_dbp_gxb", "dbp_zs", &rules::IndexBands::dbp},
        {"qavo_tc_gxb", "tc_zs", &rules::IndexBands::tc},
        {"qavo_tzzs_gxb", "tzzs_zs", &rules::IndexBands::bmiCoronary},
        {"qavo_tzzs_tnb", "tzzs_zs", &rules::IndexBands::bmiDiabetes},
    };
    rules::IndexBands bands;
    for (const Source& s : sources) {
        const auto rows =
            bandRows(QString::fromLatin1(s.table), QString::fromLatin1(s.bound), error);
        if (!rows)
            return std::nullopt;
        bands.*(s.target) = *rows;
    }
    // The typical person of each age band and sex, for the peer values.
    QSqlQuery q(connection());
    if (!sql::exec(q,
                   QStringLiteral("select nianl, xingb, shousy, shuzy, zongdgc, ganysz, tizzs, "
                                  "xiyl, dxyl, tllz, yjl, jzs_tnb, jzs_nzz from qavo_tlr_dxz "
                                  "order by nianl"),
                   {}, error))
        return std::nullopt;
    while (q.next()) {
        rules::TypicalPerson t;
        t.ageBound = rules::numberOr0(q.value(0));
        t.sex = q.value(1).toString();
        // The order must match the select from column 2 on. For example, values[4] (bmi) reads
        // column 6, tizzs; the 11 pointers cover columns 2 to 12.
        double* values[] = {&t.sbp,
                            &t.dbp,
                            &t.tc,
                            &t.tg,
                            &t.bmi,
                            &t.smokers,
                            &t.heavySmokers,
                            &t.manual,
                            &t.heavyDrinkers,
                            &t.familyDiabetes,
                            &t.familyStroke};
        for (int i = 0; i < int(std::size(values)); ++i)
            *values[i] = rules::numberOr0(q.value(i + 2));
        bands.typical << t;
    }
    // Called only after every typical-person row is in bands.
    rules::preparePeers(bands);
    return bands;
}

std::optional<rules::IndexResult> TRpDM2::riskIndex(rules::RiskIndexKind kind,
                                                    const rules::IndexInputs& in, QString* error)
{
    // All band tables are reread on each call.
    const auto bands = indexBands(error);
    if (!bands)
        return std::nullopt;
    const auto r = rules::riskIndex(kind, in, *bands);
    if (!r && error)
        *error = QStringLiteral("指数无法计算");
    return r;
}

std::optional<rules::AttainableRisk>
TRpDM2::attainableRisk(rules::RiskIndexKind kind, const rules::IndexInputs& in, QString* error)
{
    // The ranges and bands are read once; every variant goes through the same index rules.
    const auto ranges = referenceRanges(error);
    // When the ranges fail, the bands are not read, and the error from the ranges stays in *error.
    const auto bands = ranges ? indexBands(error) : std::nullopt;
    if (!bands)
        return std::nullopt;
    const QList<rules::ModifiableFactor> factors = rules::modifiableFactors(kind, in, *ranges);
    const auto now = rules::riskIndex(kind, in, *bands);
    // The first result uses the inputs as they are; the second has every modifiable factor at its
    // target.
    const auto all = rules::riskIndex(kind, rules::withFactors(in, factors), *bands);
    rules::AttainableRisk risk;
    bool computed = now && all;
    if (computed) {
        risk.sameAge = now->sameAge;
        risk.current = now->index;
        risk.attainable = all->index;
    }
    for (const rules::ModifiableFactor& f : factors) {
        const auto alone = rules::riskIndex(kind, rules::withFactors(in, {f}), *bands);
        // One failing variant fails the whole result, but the loop still runs, and only factors
        // that computed are collected.
        computed = computed && alone;
        if (alone)
            risk.factors << rules::FactorGain{f.name, f.target, alone->index};
    }
    if (!computed) {
        if (error)
            *error = QStringLiteral("指数无法计算");
        return std::nullopt;
    }
    rules::orderByGain(risk);
    return risk;
}

std::optional<rules::AttainableRisk> TRpDM2::lastAttainable(rules::RiskIndexKind kind) const
{
    // Holds the last successful openIndex of this kind; nothing for diabetes when the person
    // already has it.
    const auto it = m_attainable.constFind(int(kind));
    if (it == m_attainable.cend())
        return std::nullopt;
    return *it;
}

namespace {
const QString kAttainable = QStringLiteral("可达到的指数");
}

bool TRpDM2::openIndex(rules::RiskIndexKind kind, ReportTable& dataset, const QString& name,
                       const QString& table, const QString& idColumn, const QString& valueColumn,
                       const QString& label, const QString& statement, QString* error)
{
    close(dataset);
    // Removed first, so a failed opening, or a diabetes opening for a person who has diabetes,
    // leaves no earlier result behind.
    m_attainable.remove(int(kind));
    const rules::IndexInputs in = loadedInputs();
    // The person's index comes with the attainable one, from the same bands.
    const auto attainable = attainableRisk(kind, in, error);
    if (!attainable)
        return false;
    // The dataset is read back from the table just written, so it shows this person's two rows.
    if (!writeIndex(table, idColumn, valueColumn, label, attainable->sameAge, attainable->current,
                    error) ||
        !read(dataset, name, QStringLiteral("select * from %1").arg(table), {}, error))
        return false;
    // Peer row first, then the person's.
    sortByLabel(dataset, idColumn, {kSameAge, label});
    // A person who has diabetes cannot lower the risk of getting it: no attainable index.
    const bool hasDisease =
        kind == rules::RiskIndexKind::Diabetes && rules::hasKnownDiabetes(in.mqzk);
    // The third bar: the index with every modifiable factor at its target.
    const int id = dataset.fieldIndex(idColumn), value = dataset.fieldIndex(valueColumn);
    // The attainable row is added only when both fields exist and the disease case does not apply;
    // its other fields stay null.
    if (id >= 0 && value >= 0 && !hasDisease) {
        QVariantList row(dataset.fields.size());
        row[id] = kAttainable;
        row[value] = attainable->attainable;
        dataset.rows << row;
    }
    // Runs after the attainable row is added, so that row also gets yhjb and is kept from renaming
    // by its label.
    addDiseaseStatement(dataset, idColumn, statement);
    dataset.fields << QStringLiteral("kdsm");
    const QString text =
        hasDisease ? QStringLiteral("您已患有糖尿病，可达到的指数对您不适用；请按医嘱把血糖、血压、"
                                    "血脂和体重控制在医生要求的目标以内。")
                   : rules::attainableText(*attainable);
    // The same kdsm text goes on every row.
    for (QVariantList& r : dataset.rows)
        r << text;
    if (!hasDisease)
        m_attainable.insert(int(kind), *attainable);
    return true;
}

bool TRpDM2::openGxb(QString* error)
{
    // The coronary statement comes from the first current-status row; a nonempty one renames the
    // person's bar.
    return openIndex(rules::RiskIndexKind::Coronary, ADODS_gxb, QStringLiteral("ADODS_gxb"),
                     QStringLiteral("qavo_gxb"), QStringLiteral("gxbid"), QStringLiteral("gxbbwxx"),
                     QStringLiteral("您患冠心病的指数"),
                     rules::coronaryStatement(m_rp.ADODS_jbxx_mqzk.rowMap(0)), error);
}

bool TRpDM2::openNcz(QString* error)
{
    // The stroke index works like the coronary one, with its own table, columns, label and
    // statement.
    return openIndex(rules::RiskIndexKind::Stroke, ADODS_ncz, QStringLiteral("ADODS_ncz"),
                     QStringLiteral("qavo_ncz"), QStringLiteral("nczid"), QStringLiteral("nczbwxx"),
                     QStringLiteral("您患脑卒中的指数"),
                     rules::strokeStatement(m_rp.ADODS_jbxx_mqzk.rowMap(0)), error);
}

bool TRpDM2::openTnb(QString* error)
{
    // The diabetes statement also reads the first examination row, and this kind alone can drop
    // the attainable bar.
    return openIndex(
        rules::RiskIndexKind::Diabetes, ADODS_tnb, QStringLiteral("ADODS_tnb"),
        QStringLiteral("qavo_tnb"), QStringLiteral("tnbid"), QStringLiteral("tnbpgxx"),
        QStringLiteral("您患糖尿病的指数"),
        rules::diabetesStatement(m_rp.ADODS_jbxx_mqzk.rowMap(0), m_rp.ADODS_jbxx_tgjc.rowMap(0)),
        error);
}

// ---- diet grades ---------------------------------------------------------------------------

bool TRpDM2::ADODS_ssyytbBeforeOpen(QString* error)
{
    // qavo_ssyypg is rewritten with one row per diet question, graded from the first questionnaire
    // diet row.
    if (!exec(QStringLiteral("delete from qavo_ssyypg"), {}, error))
        return false;
    const QVariantMap diet = m_questionnaire.ADODS_ssyy.rowMap(0);
    QSqlQuery q(connection());
    if (!q.prepare(
            QStringLiteral("insert into qavo_ssyypg(mingc, neir, zhis) values(:mc, :nr, :zs)"))) {
        if (error)
            *error = sql::reason(q);
        return false;
    }
    for (const rules::DietQuestion& question : rules::dietQuestions()) {
        const QVariant answer = diet.value(question.column);
        q.bindValue(QStringLiteral(":mc"), question.label);
        // A missing answer is bound as a typed null; any other answer is bound as its text.
        q.bindValue(QStringLiteral(":nr"), answer.isNull() ? QVariant(QMetaType(QMetaType::QString))
                                                           : QVariant(answer.toString()));
        q.bindValue(QStringLiteral(":zs"), rules::dietGrade(question.column, answer));
        if (!sql::exec(q)) {
            if (error)
                *error = sql::reason(q);
            return false;
        }
    }
    return true;
}

bool TRpDM2::openSsyytb(QString* error)
{
    close(ADODS_ssyytb);
    if (!ADODS_ssyytbBeforeOpen(error) ||
        !read(ADODS_ssyytb, QStringLiteral("ADODS_ssyytb"),
              QStringLiteral("select * from qavo_ssyypg"), {}, error))
        return false;
    QStringList order;
    for (const rules::DietQuestion& question : rules::dietQuestions())
        order << question.label;
    // The insert order is lost on reading back; sorting by question label restores the order of
    // dietQuestions.
    sortByLabel(ADODS_ssyytb, QStringLiteral("mingc"), order);
    return true;
}

// ---- exercise prescription -------------------------------------------------------------------

bool TRpDM2::ADODS_ydcfBeforeOpen(QString* error)
{
    const QVariantMap tgjc = m_rp.ADODS_jbxx_tgjc.rowMap(0);
    // Without an examination row the person's own sex and age still give the heart rates.
    const QVariantMap person = m_rp.ADODS_jbxx_tgjc.isEmpty() ? m_rp.ADODS_jbxx.rowMap(0) : tgjc;
    const QString sex = person.value(QStringLiteral("xingb")).toString();
    // An age that is not a whole number counts as 0.
    const qint64 age = rules::wholeNumberOf(person.value(QStringLiteral("nianl"))).value_or(0);
    const double height = rules::heightInCentimetres(tgjc.value(QStringLiteral("sheng")));
    const std::optional<double> weight = rules::measuredValue(tgjc.value(QStringLiteral("tiz")));
    std::optional<double> bmi = rules::measuredValue(tgjc.value(QStringLiteral("tizzs")));
    // With no measured BMI, it is worked out from weight and height: 70 kg at 175 cm gives 70 /
    // 1.75 / 1.75 ≈ 22.86.
    if (!bmi && weight && height > 0)
        bmi = *weight / (height / 100.0) / (height / 100.0);
    // Without a usable height no BMI is used at all, not even a measured one.
    if (height <= 0)
        bmi.reset();
    const double activity =
        rules::activityFactor(m_questionnaire.ADODS_ydfs.first(QStringLiteral("duanlfs")));

    // qavo_ydcf is emptied before the sex check, so a sex that is neither value leaves it empty
    // and the dataset closed.
    if (!exec(QStringLiteral("delete from qavo_ydcf"), {}, error))
        return false;
    QString table;
    if (sex == QStringLiteral("男"))
        table = QStringLiteral("qavo_lxtz_nan");
    else if (sex == QStringLiteral("女"))
        table = QStringLiteral("qavo_lxtz_nv");
    else {
        if (error)
            *error = QStringLiteral("性别不是“男”或“女”，无法确定理想体重，不能开出运动处方。");
        return false;
    }
    // Reads only the age row that applies; age 0 reads the first row with a bound of at least 0.
    const auto weights = idealWeightTable(table, error, double(age));
    if (!weights)
        return false;
    const rules::ExercisePrescription p = rules::prescribeExercise(
        sex, age, weight, bmi, rules::idealWeight(*weights, double(age), height), activity,
        rules::needsLightExercise(m_rp.ADODS_jbxx_mqzk.rowMap(0), age));
    return exec(QStringLiteral("insert into qavo_ydcf(jianyydl, yundfs, yundsj, yundqd) "
                               "values(:jyydl, :ydfs, :ydsj, :ydqd)"),
                {{"jyydl", p.jianyydl}, {"ydfs", p.yundfs}, {"ydsj", p.yundsj}, {"ydqd", p.yundqd}},
                error);
}

bool TRpDM2::openYdcf(QString* error)
{
    close(ADODS_ydcf);
    // The read runs only when the prescription was written.
    return ADODS_ydcfBeforeOpen(error) &&
           read(ADODS_ydcf, QStringLiteral("ADODS_ydcf"), QStringLiteral("select * from qavo_ydcf"),
                {}, error);
}

// ---- metabolic disorder ----------------------------------------------------------------------

bool TRpDM2::openDxzhz(QString* error)
{
    close(ADODS_dxzhz);
    const QVariantMap tgjc = m_rp.ADODS_jbxx_tgjc.rowMap(0);
    const QVariantMap mqzk = m_rp.ADODS_jbxx_mqzk.rowMap(0);
    const QString level = rules::metabolicLevel(rules::metabolicCount(tgjc, mqzk));
    // The advice rows of the level, in id order; a level with no rows gives an empty dataset that
    // is still open.
    if (!read(ADODS_dxzhz, QStringLiteral("ADODS_dxzhz"),
              QStringLiteral("select * from qavo_sjzd_ts where jib=:jb order by id"),
              {{"jb", level}}, error))
        return false;
    // Which of the five values were not measured, beside the level on every row.
    const QString missing = rules::metabolicUnmeasuredText(tgjc, mqzk);
    const QString criteria = rules::metabolicCriteriaText(tgjc, mqzk);
    // The same two texts are appended to every row.
    ADODS_dxzhz.fields << QStringLiteral("weic") << QStringLiteral("tiaoj");
    for (QVariantList& row : ADODS_dxzhz.rows)
        row << missing << criteria;
    return true;
}

// ---- lifestyle risk factors ------------------------------------------------------------------

bool TRpDM2::ADODS_shfs_wxysBeforeOpen(QString* error)
{
    // Opens the judgements itself when they are closed, which rewrites qavo_tgjc_pd; either way
    // the states come from ADODS_ckzpd_pd.
    if (!isOpen(ADODS_ckzpd_pd) && !openCkzpdPd(error))
        return false;
    if (!exec(QStringLiteral("delete from qavo_shfs_wxys"), {}, error))
        return false;
    QVariantMap params;
    QSqlQuery advice(connection());
    for (const rules::LifestyleItem& item : rules::lifestyleItems()) {
        // ADODS_ckzpd has no zhifg_bc column, so the liver item takes both its state and its value
        // from ADODS_jbxx_tgjc.
        const bool liver = item.valueColumn == QLatin1String("zhifg_bc");
        QVariant state = liver ? m_rp.ADODS_jbxx_tgjc.first(item.stateColumn)
                               : ADODS_ckzpd_pd.first(item.stateColumn);
        // A blank liver state is looked up under the fixed state 未测.
        if (liver && rules::isBlank(state))
            state = QStringLiteral("未测");
        const QVariant value = liver ? m_rp.ADODS_jbxx_tgjc.first(item.valueColumn)
                                     : ADODS_ckzpd.first(item.valueColumn);
        QString text, tip;
        if (!sql::exec(
                advice,
                QStringLiteral("select tis from qavo_sjzd_ts where xiangm=:xm and zhuangt=:zt "
                               "order by id"),
                {{"xm", item.code},
                 {"zt", state.isNull() ? QVariant(QMetaType(QMetaType::QString)) : state}},
                error))
            return false;
        // Only the first advice row counts. With none, both the text and the tip stay empty, and
        // no unit is looked up.
        if (advice.next()) {
            tip = advice.value(0).toString();
            QString unit;
            if (!item.unitName.isEmpty()) {
                const auto u = ReferenceUnit(item.unitName, QStringLiteral("qavo_tgjc"), error);
                if (!u)
                    return false;
                unit = *u;
            }
            text = rules::lifestyleText(item, value, unit);
        }
        // Releases the query so the same object can run the next item's lookup.
        advice.finish();
        // Lower-cased so the keys match the lower-case placeholders of the insert.
        params.insert(item.textColumn.toLower(), text);
        params.insert(item.adviceColumn.toLower(), tip);
    }
    return exec(
        QStringLiteral("insert into qavo_shfs_wxys(tzzs, tzzsts, tc, tcts, tg, tgts, hdl, "
                       "hdlts, ldl, ldlts, yaow, yaowts, zifg, zifgts) values(:tzzs, :tzzsts, "
                       ":tc, :tcts, :tg, :tgts, :hdl, :hdlts, :ldl, :ldlts, :yaow, :yaowts, "
                       ":zifg, :zifgts)"),
        params, error);
}

bool TRpDM2::openShfsWxys(QString* error)
{
    close(ADODS_shfs_wxys);
    if (!ADODS_shfs_wxysBeforeOpen(error) ||
        !read(ADODS_shfs_wxys, QStringLiteral("ADODS_shfs_wxys"),
              QStringLiteral("select * from qavo_shfs_wxys"), {}, error))
        return false;
    // The fields are renamed by position only when there are 15, so a table of another shape keeps
    // the names the server returned.
    if (ADODS_shfs_wxys.fields.size() == kShfsWxysFields.size())
        ADODS_shfs_wxys.fields = kShfsWxysFields;
    return true;
}

} // namespace ovantis
