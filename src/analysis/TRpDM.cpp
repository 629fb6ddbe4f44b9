/*
 * Opens the first report data module's datasets on one connection. Each open method closes its
 * dataset and rereads it through run; the diet and lifestyle ones then append calculated fields to
 * every row. Only the blood-pressure grading writes. ADODS_RPgxyjbBeforeOpen grades the first
 * ADODS_jbxx_tgjc row, opens the advice dataset and rewrites qavo_gxy, then openRPgxyjb reads that
 * table back, so the examination and current-status datasets must be loaded first. openJbxxMqzk
 * records the person and assessment that frxDB_jbxx_mqzkOpen later rereads.
 */
#include "TRpDM.h"

#include "Sql.h"

#include "AnalysisRules.h"
#include "Dialect.h"

#include <QSqlError>
#include <QSqlQuery>

namespace ovantis {

// Reads the result rows back in the order they were written: the result tables have no
// ordering column, and a server may hand rows of a rewritten table back in any order.
void sortByLabel(ReportTable& t, const QString& field, const QStringList& order)
{
    // Without that field the rows stay in the order the server gave.
    const int col = t.fieldIndex(field);
    if (col < 0)
        return;
    // Unlisted labels rank after every listed one, and the stable sort keeps equal ranks in their
    // order. With order {A, B}, rows C, B1, A, B2 rank 2, 1, 0, 1 and come out A, B1, B2, C.
    std::stable_sort(t.rows.begin(), t.rows.end(),
                     [&](const QVariantList& a, const QVariantList& b) {
                         auto rank = [&](const QVariantList& r) {
                             const int i = order.indexOf(r.value(col).toString());
                             return i < 0 ? int(order.size()) : i;
                         };
                         return rank(a) < rank(b);
                     });
}

TRpDM::TRpDM(const QString& connectionName) : ReportDatasets(connectionName) {}

bool TRpDM::run(ReportTable& dataset, const QString& name, const QString& sql,
                const QVariantMap& params, QString* error)
{
    // Closing first means a refused statement leaves the dataset empty and closed, not holding the
    // rows of an earlier assessment, because read leaves it unchanged on failure.
    close(dataset);
    return read(dataset, name, sql, params, error);
}

bool TRpDM::openDw(QString* error)
{
    return run(ADOQue_dw, QStringLiteral("ADOQue_dw"), QStringLiteral("select * from qavo_pgzx"),
               {}, error);
}

bool TRpDM::openJbxx(const QString& bh, QString* error, std::optional<qint64> qavoid)
{
    // The person as at the reported assessment: the age saved with it.
    const QString sql =
        QStringLiteral("select j.bianh, j.xingm, j.xingb, j.zunc, %2 as nianl, %1 as lrrq, "
                       "j.gongzdw from qavo_jbxx j "
                       "left join qavo_id i on i.bianh = j.bianh and i.qavo_id = :qavoid "
                       "where j.bianh=:bh")
            .arg(dialect::dateText(engineOf(connection()), QStringLiteral("j.lurrq")),
                 kAgeAtAssessment);
    // The two-argument arg fills %1 with the date text and %2 with the age expression, so the
    // placeholders appear out of order in the statement. Without qavoid, -1 is bound; the left
    // join still returns the person's row, and the age then falls back to the person's unless an
    // assessment numbered -1 exists.
    return run(ADODS_jbxx, QStringLiteral("ADODS_jbxx"), sql,
               {{"bh", bh}, {"qavoid", qavoid ? QVariant(*qavoid) : QVariant(-1)}}, error);
}

bool TRpDM::openJbxxMqzk(const QString& bh, qint64 qavoid, QString* error)
{
    // Stored before the statement runs, so frxDB_jbxx_mqzkOpen rereads this assessment even when
    // this read fails.
    m_mqzkBh = bh;
    m_mqzkQavoid = qavoid;
    return run(ADODS_jbxx_mqzk, QStringLiteral("ADODS_jbxx_mqzk"),
               QStringLiteral("select * from qavo_mqzk where bianh=:bh and qavo_id=:qavoid"),
               {{"bh", bh}, {"qavoid", qavoid}}, error);
}

bool TRpDM::openRPssyy(const QString& bh, qint64 qavoid, QString* error)
{
    if (!run(ADODS_RPssyy, QStringLiteral("ADODS_RPssyy"),
             QStringLiteral("select * from qavo_ssyy where bianh=:bh and qavo_id=:qavoid"),
             {{"bh", bh}, {"qavoid", qavoid}}, error))
        return false;
    // Calculated fields are added only after a successful read; a failed read leaves the dataset
    // closed and without them.
    ADODS_RPssyyCalcFields();
    return true;
}

bool TRpDM::openJbxxTgjc(qint64 qavoid, QString* error)
{
    // The inner join gives no rows when the assessment has no examination section; the left join
    // to qavo_id only supplies the saved age through kAgeAtAssessment.
    return run(
        ADODS_jbxx_tgjc, QStringLiteral("ADODS_jbxx_tgjc"),
        QStringLiteral("select j.bianh, j.xingm, j.xingb, %1, j.zhiy, t.tgjc_id, t.qavo_id, "
                       "t.bianh as bianh_1, t.lurrq, t.sheng, t.tiz, t.tizzs, t.yaow, t.tunw, "
                       "t.shousy, t.shuzy, t.zuoxsfd, t.zongdgc, t.ganysz, t.gaomdzdb, t.dimdzdb, "
                       "t.kongfxt, t.canhexsxt, t.tanghxhdb, t.xuens, t.zhifg_bc "
                       "from qavo_jbxx j inner join qavo_tgjc t on t.bianh = j.bianh "
                       "left join qavo_id i on i.qavo_id = t.qavo_id "
                       "where t.qavo_id = :qavoid")
            .arg(kAgeAtAssessment + QStringLiteral(" as nianl")),
        {{"qavoid", qavoid}}, error);
}

bool TRpDM::openJbxxYdfs(qint64 qavoid, QString* error)
{
    // Same shape as openJbxxTgjc: no rows for an assessment without an exercise section. The name
    // is selected twice, giving both xingm and xingm_1.
    return run(
        ADODS_jbxx_ydfs, QStringLiteral("ADODS_jbxx_ydfs"),
        QStringLiteral("select j.bianh, j.xingm, j.xingm as xingm_1, j.xingb, %1, y.ydfs_id, "
                       "y.qavo_id, y.bianh as bianh_1, y.lurrq, y.meizgzts, y.zuozsj, y.chuxfs, "
                       "y.duanlfs, y.duanlcs, y.duanlsj, y.yundjg "
                       "from qavo_jbxx j inner join qavo_ydfs y on y.bianh = j.bianh "
                       "left join qavo_id i on i.qavo_id = y.qavo_id "
                       "where y.qavo_id = :qavoid")
            .arg(kAgeAtAssessment + QStringLiteral(" as nianl")),
        {{"qavoid", qavoid}}, error);
}

bool TRpDM::openJbxxShfs(qint64 qavoid, QString* error)
{
    // Again no rows without a lifestyle section; the judgement texts are appended only on success.
    if (!run(ADODS_jbxx_shfs, QStringLiteral("ADODS_jbxx_shfs"),
             QStringLiteral(
                 "select j.bianh, j.xingm, j.xingm as xingm_1, j.xingb, %1, s.shfs_id, "
                 "s.qavo_id, s.bianh as bianh_1, s.lurrq, s.beidxy, s.shifxy, s.xiyzs, s.yanl, "
                 "s.shifyj, s.yinjzl_bj, s.yinjzl_pj, s.yinjzl_gj, s.yinjzl_qt, s.meirjl, "
                 "s.shifjlcp, s.shifcs, s.shifzz, s.shuimzk, s.shuimsj, s.shifay "
                 "from qavo_jbxx j inner join qavo_shfs s on s.bianh = j.bianh "
                 "left join qavo_id i on i.qavo_id = s.qavo_id "
                 "where s.qavo_id = :qavoid")
                 .arg(kAgeAtAssessment + QStringLiteral(" as nianl")),
             {{"qavoid", qavoid}}, error))
        return false;
    ADODS_jbxx_shfsCalcFields();
    return true;
}

void TRpDM::ADODS_RPssyyCalcFields()
{
    const QStringList calc = rules::dietJudgementFields();
    // Appending keeps values under their fields only because fromQuery gives every row exactly one
    // value per field. Each row then gets one value per judgement field, in the order of
    // dietJudgementFields.
    ADODS_RPssyy.fields << calc;
    for (int r = 0; r < ADODS_RPssyy.rowCount(); ++r) {
        const rules::DietJudgement j = rules::judgeDiet(ADODS_RPssyy.rowMap(r));
        for (const QString& f : calc)
            ADODS_RPssyy.rows[r] << j.fields.value(f);
    }
}

void TRpDM::ADODS_jbxx_shfsCalcFields()
{
    // Two fields are added, and each row receives exactly two values in the same order: the
    // smoking text, then the drinking text.
    ADODS_jbxx_shfs.fields << QStringLiteral("xiy_pd") << QStringLiteral("yinj_pd");
    for (int r = 0; r < ADODS_jbxx_shfs.rowCount(); ++r) {
        ADODS_jbxx_shfs.rows[r]
            << rules::smokingText(ADODS_jbxx_shfs.value(r, QStringLiteral("shifxy")))
            << rules::drinkingText(ADODS_jbxx_shfs.value(r, QStringLiteral("shifyj")));
    }
}

bool TRpDM::ADODS_RPgxyjbBeforeOpen(QString* error)
{
    // Only the first examination row is graded. With no row, both pressures are read from an empty
    // map.
    const QVariantMap tgjc = ADODS_jbxx_tgjc.rowMap(0);
    const rules::BloodPressureGrading g =
        rules::gradeBloodPressure(rules::wholeNumberOf(tgjc.value(QStringLiteral("shousy"))),
                                  rules::wholeNumberOf(tgjc.value(QStringLiteral("shuzy"))));
    // The advice rows are those of the grade's adviceLevel. A refused statement stops before
    // qavo_gxy is touched.
    if (!run(ADODS_gxy_ts, QStringLiteral("ADODS_gxy_ts"),
             QStringLiteral("select * from qavo_sjzd_ts where xiangm=:xm and jib=:jb"),
             {{"xm", QStringLiteral("gaoxyjb")}, {"jb", g.adviceLevel}}, error))
        return false;
    // A person who already has hypertension or had a stroke is told the treatment target, not
    // how a diagnosis is made.
    const QString known = rules::knownHypertensionAdvice(
        ADODS_jbxx_mqzk.rowMap(0), rules::wholeNumberOf(tgjc.value(QStringLiteral("shousy"))),
        rules::wholeNumberOf(tgjc.value(QStringLiteral("shuzy"))));
    // When the known condition gives a text, it replaces tis on every advice row. If the grade
    // found no advice row, one all-null row is added so the text still prints. Without a tis field
    // the dataset is left as read.
    if (!known.isEmpty()) {
        const int tis = ADODS_gxy_ts.fieldIndex(QStringLiteral("tis"));
        if (tis >= 0 && ADODS_gxy_ts.rows.isEmpty())
            ADODS_gxy_ts.rows << QVariantList(ADODS_gxy_ts.fields.size());
        for (QVariantList& row : ADODS_gxy_ts.rows)
            if (tis >= 0)
                row[tis] = known;
    }

    QSqlQuery q(connection());
    // qavo_gxy is emptied and refilled on every grading, so it only ever holds the rows of the
    // last graded assessment.
    if (!sql::exec(q, QStringLiteral("delete from qavo_gxy"), {}, error))
        return false;
    // Prepared once and run again for each grading row with new bindings.
    if (!q.prepare(QStringLiteral("insert into qavo_gxy(gxyjb, gxy1) values(:jb, :zs)"))) {
        if (error)
            *error = sql::reason(q);
        return false;
    }
    for (const rules::GradingRow& row : g.rows) {
        q.bindValue(QStringLiteral(":jb"), row.text);
        // The value is written as text.
        q.bindValue(QStringLiteral(":zs"), QString::number(row.value));
        if (!sql::exec(q, error))
            return false;
    }
    return true;
}

bool TRpDM::openRPgxyjb(QString* error)
{
    // Closed before grading, so a grading failure leaves this dataset empty; run closes it again
    // before reading.
    close(ADODS_RPgxyjb);
    if (!ADODS_RPgxyjbBeforeOpen(error))
        return false;
    if (!run(ADODS_RPgxyjb, QStringLiteral("ADODS_RPgxyjb"),
             QStringLiteral("select * from qavo_gxy"), {}, error))
        return false;
    // The table has no ordering column, so the rows are put back in this label order. A label not
    // in the list goes last.
    sortByLabel(ADODS_RPgxyjb, QStringLiteral("gxyjb"),
                {"正常人的级别", "您的血压正常", "您为1级高血压", "您为2级高血压", "您为3级高血压",
                 "您的收缩压异常", "您的舒张压异常"});
    return true;
}

bool TRpDM::frxDB_jbxx_mqzkOpen(ReportTable* out, QString* error)
{
    // Reread with the statement and parameters the dataset already has, so the report shows
    // the stored answers of this assessment.
    ReportTable fresh;
    // Uses the bh and qavoid saved by openJbxxMqzk, not the rows of ADODS_jbxx_mqzk, so the stored
    // dataset keeps its "0" answers.
    QSqlQuery q(connection());
    if (!sql::exec(q, QStringLiteral("select * from qavo_mqzk where bianh=:bh and qavo_id=:qavoid"),
                   {{"bh", m_mqzkBh}, {"qavoid", m_mqzkQavoid}}, error))
        return false;
    fresh = ReportTable::fromQuery(QStringLiteral("frxDB_jbxx_mqzk"), q);
    // The family history of diabetes in one text: the relatives by type, or "无".
    const int type1 = fresh.fieldIndex(QStringLiteral("jiazs_1tnb"));
    const int type2 = fresh.fieldIndex(QStringLiteral("jiazs_2tnb"));
    fresh.fields << QStringLiteral("jiazs_tnb");
    for (QVariantList& row : fresh.rows) {
        rules::blankUnchecked(row);
        QStringList family;
        if (type1 >= 0 && !rules::isBlank(row.value(type1)))
            family << QStringLiteral("1型：") + row.value(type1).toString();
        if (type2 >= 0 && !rules::isBlank(row.value(type2)))
            family << QStringLiteral("2型：") + row.value(type2).toString();
        // A type-1 answer "X" with a blank type-2 gives "1型：X". Two answers are joined by a
        // full-width space. Neither gives "无".
        row << (family.isEmpty() ? QStringLiteral("无") : family.join(QStringLiteral("　")));
    }
    *out = fresh;
    return true;
}

} // namespace ovantis
