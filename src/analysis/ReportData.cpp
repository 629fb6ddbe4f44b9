/*
 * Gathers the datasets that report templates read for one assessment of one person. LoadAssessment
 * must run first: it opens the base rows in a fixed order, then runs the risk computations one by
 * one, each recording its outcome in m_failures under its own key. reportDatasets opens on demand
 * whatever is still closed and reruns a few computations on every call. It then copies chosen
 * fields into ReportTables and skips any table whose computation failed, giving that reason
 * instead. The static section list says which datasets each page shows and which computations
 * reopenSection reruns; failure() maps a report dataset to the key that hides it.
 */
#include "ReportData.h"

#include "FollowUp.h"
#include "Sql.h"

#include "TDM.h"

#include <QSqlQuery>

namespace ovantis {

// m_rp2 runs over the same connection and is handed m_rp and the questionnaire rows kept here,
// which readQuestionnaireRow fills later in LoadAssessment.
ReportData::ReportData(const QString& connectionName)
    : m_connectionName(connectionName), m_rp(connectionName),
      m_rp2(connectionName, m_rp, m_questionnaire)
{
}

// Delegates to the connection-name constructor, so both build the same members.
ReportData::ReportData(const TDM& dm) : ReportData(dm.connectionName()) {}

// Reads the rows of one questionnaire table for a person and assessment into dataset under the
// given name. The table name is spliced into the text because a bound parameter cannot name a
// table; bh and qavoid are bound. On failure dataset is left untouched and false is returned.
bool ReportData::readQuestionnaireRow(ReportTable& dataset, const QString& name,
                                      const QString& table, const QString& bh, qint64 qavoid,
                                      QString* error)
{
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    if (!sql::exec(
            q, QStringLiteral("select * from %1 where bianh=:bh and qavo_id=:qavoid").arg(table),
            {{"bh", bh}, {"qavoid", qavoid}}, error))
        return false;
    dataset = ReportTable::fromQuery(name, q);
    return true;
}

// Runs open and records its outcome under key. A success removes an earlier failure, so a retry
// that works clears it. A failure stores open's reason, or "计算失败" when open left the reason empty.
// For example, a failing openGxb with no message leaves m_failures["ADODS_gxb"] == "计算失败".
bool ReportData::compute(const QString& key, const std::function<bool(QString*)>& open)
{
    QString reason;
    if (open(&reason)) {
        m_failures.remove(key);
        return true;
    }
    m_failures.insert(key, reason.isEmpty() ? QStringLiteral("计算失败") : reason);
    return false;
}

// Failures of an earlier assessment are dropped first. bh and qavoid are kept for the follow-up
// tables. The first open that fails ends the load with its error, and the steps after it do not
// run.
bool ReportData::LoadAssessment(const QString& bh, qint64 qavoid, QString* error)
{
    m_failures.clear();
    m_bh = bh;
    m_qavoid = qavoid;
    // The order matters: the gradings and indices at the end read the current-status,
    // lifestyle and examination rows opened before them.
    if (!m_rp.openDw(error) || !m_rp.openJbxx(bh, error, qavoid) ||
        !m_rp.openJbxxMqzk(bh, qavoid, error) || !m_rp2.openCkzpd(qavoid, error) ||
        !readQuestionnaireRow(m_questionnaire.ADODS_ssyy, QStringLiteral("ADODS_ssyy"),
                              QStringLiteral("qavo_ssyy"), bh, qavoid, error) ||
        !m_rp.openRPssyy(bh, qavoid, error) ||
        !readQuestionnaireRow(m_questionnaire.ADODS_ydfs, QStringLiteral("ADODS_ydfs"),
                              QStringLiteral("qavo_ydfs"), bh, qavoid, error) ||
        !m_rp.openJbxxShfs(qavoid, error) || !m_rp.openJbxxYdfs(qavoid, error))
        return false;
    // The examination row and the four computed datasets are closed before the examination row is
    // reopened. None of them then keeps rows of an assessment loaded earlier, and isOpen in ensure
    // cannot mistake such rows for current ones. A computation below that fails leaves its dataset
    // closed.
    m_rp.close(m_rp.ADODS_jbxx_tgjc);
    m_rp.close(m_rp.ADODS_RPgxyjb);
    m_rp2.close(m_rp2.ADODS_gxb);
    m_rp2.close(m_rp2.ADODS_ncz);
    m_rp2.close(m_rp2.ADODS_tnb);
    // Unlike the computations that follow, a failure here fails the whole load.
    if (!m_rp.openJbxxTgjc(qavoid, error))
        return false;
    // Each computation on its own: one that fails stops only the sections that show it.
    compute(QStringLiteral("ADODS_RPgxyjb"), [&](QString* e) { return m_rp.openRPgxyjb(e); });
    compute(QStringLiteral("ADODS_gxb"), [&](QString* e) { return m_rp2.openGxb(e); });
    compute(QStringLiteral("ADODS_ncz"), [&](QString* e) { return m_rp2.openNcz(e); });
    compute(QStringLiteral("ADODS_tnb"), [&](QString* e) { return m_rp2.openTnb(e); });
    // True even when computations failed; their reasons stay in m_failures, where failure() and
    // ensure find them.
    return true;
}

// Each entry holds a caption, a template file, the computations reopenSection reruns, and the
// report datasets of the page. The complete report lists no datasets of its own; sectionDatasets
// gives it completeReportDatasetNames instead.
const QList<ReportSection>& ReportData::sections()
{
    // Besides their own datasets, every page's frame shows the person and the centre.
    static const QList<ReportSection> s{
        {"封面前言", "fpqy.xml", {}, {}, true, true},
        {"当前状况",
         "jkxx.xml",
         {"ADODS_ckzpd_pd", "ADODS_dxzhz"},
         {"frxDB_jbxx_mqzk", "frxDB_jbxx_tgjc", "frxDB_ckzpd_pd", "frxDB_ssyy", "frxDB_jbxx_ydfs",
          "frxDB_ckfw"},
         true,
         false},
        {"代谢紊乱",
         "dxwl.xml",
         {"ADODS_dxzhz"},
         {"frxDB_ssyy", "frxDB_jbxx_ydfs", "frxDB_jbxx_shfs", "frxDB_yczb_pd", "frxDB_jbxx_mqzk",
          "frxDBD_dxzhz"},
         true,
         false},
        {"高血压",
         "gxy.xml",
         {},
         {"frxDB_jbxx_tgjc", "frxDB_jbxx_mqzk", "frxDB_ssyy", "frxDB_jbxx_ydfs", "frxDB_jbxx_shfs",
          "frxDB_gxyjb", "frxDB_gxy_ts", "frxDB_ckfw"},
         true,
         false},
        {"糖尿病",
         "tnb.xml",
         {},
         {"frxDB_jbxx_tgjc", "frxDB_jbxx_ydfs", "frxDB_jbxx_mqzk", "frxDB_tnb", "frxDB_ckfw"},
         true,
         false},
        {"冠心病",
         "gxb.xml",
         {},
         {"frxDB_jbxx_ydfs", "frxDB_jbxx_tgjc", "frxDB_jbxx_mqzk", "frxDB_jbxx_shfs", "frxDB_gxb",
          "frxDB_ckfw"},
         true,
         false},
        {"动脉粥样化",
         "dmzy.xml",
         {},
         {"frxDB_jbxx_tgjc", "frxDB_ssyy", "frxDB_jbxx_shfs", "frxDB_ckfw"},
         true,
         false},
        {"脑卒中",
         "nzz.xml",
         {},
         {"frxDB_jbxx_tgjc", "frxDB_jbxx_ydfs", "frxDB_jbxx_mqzk", "frxDB_jbxx_shfs", "frxDB_ncz",
          "frxDB_ckfw"},
         true,
         false},
        {"膳食营养", "ssyy.xml", {"ADODS_ssyytb"}, {"frxDB_ssyytb", "frxDB_ssyy"}, true, false},
        {"运动分析",
         "yd.xml",
         {"ADODS_ydcf", "ADODS_ckzpd_pd"},
         {"frxDB_jbxx_tgjc", "frxDB_ckzpd_pd", "frxDB_ydcf"},
         true,
         false},
        {"评估建议",
         "wxys.xml",
         {"ADODS_ckzpd_pd", "ADODS_ydcf", "ADODS_shfs_wxys"},
         {"frxDBD_shfs_wxys", "frxDB_ydcf"},
         true,
         false},
        // The complete report: the sections above in their order, every dataset.
        {"评估报告",
         "pgbg.xml",
         {"ADODS_ckzpd_pd", "ADODS_dxzhz", "ADODS_ssyytb", "ADODS_ydcf", "ADODS_ckzpd_pd",
          "ADODS_shfs_wxys"},
         {},
         false,
         true},
        // The comparison with the person's earlier assessments and the attainable indices.
        {"随访对比",
         "sfdb.xml",
         {},
         {"frxDB_sfjl", "frxDB_sfdb", "frxDB_sfdb_rq", "frxDB_kdzs", "frxDB_kdzs_ys"},
         false,
         false},
    };
    // Built once on first call; the references and pointers handed out stay valid for the
    // program's life.
    return s;
}

// Linear search by caption; returns a pointer into the static list, or nullptr when no caption
// matches.
const ReportSection* ReportData::section(const QString& caption)
{
    for (const ReportSection& s : sections())
        if (s.caption == caption)
            return &s;
    return nullptr;
}

// Must equal the caption of the complete-report entry in sections(), since sectionDatasets
// compares against it.
const QString& ReportData::completeReport()
{
    static const QString caption = QStringLiteral("评估报告");
    return caption;
}

// Captions in the order of sections(), built once.
const QStringList& ReportData::sectionNames()
{
    static const QStringList names = [] {
        QStringList out;
        for (const ReportSection& s : sections())
            out << s.caption;
        return out;
    }();
    return names;
}

// Maps a computation key from a section's reopen list to its TRpDM2 method. Any other name returns
// false with a message, which compute then records as that key's failure.
bool ReportData::reopen(const QString& dataset, QString* error)
{
    if (dataset == QLatin1String("ADODS_ckzpd_pd"))
        return m_rp2.openCkzpdPd(error);
    if (dataset == QLatin1String("ADODS_dxzhz"))
        return m_rp2.openDxzhz(error);
    if (dataset == QLatin1String("ADODS_ssyytb"))
        return m_rp2.openSsyytb(error);
    if (dataset == QLatin1String("ADODS_ydcf"))
        return m_rp2.openYdcf(error);
    if (dataset == QLatin1String("ADODS_shfs_wxys"))
        return m_rp2.openShfsWxys(error);
    if (error)
        *error = QStringLiteral("unknown dataset %1").arg(dataset);
    return false;
}

// Reruns every reopen computation of the section, each through compute, so each result lands in
// m_failures on its own. Returns true even when some of them fail; only an unknown caption returns
// false.
bool ReportData::reopenSection(const QString& section, QString* error)
{
    if (const ReportSection* s = ReportData::section(section)) {
        for (const QString& dataset : s->reopen)
            compute(dataset, [&](QString* e) { return reopen(dataset, e); });
        return true;
    }
    if (error)
        *error = QStringLiteral("没有名为“%1”的报告模块。").arg(section);
    return false;
}

// The order matters: completeReportDatasetNames takes the first 19 names.
const QStringList& ReportData::reportDatasetNames()
{
    static const QStringList names{
        "frxDB_jbxx",      "frxDB_dw",         "frxDB_jbxx_mqzk", "frxDB_jbxx_tgjc",
        "frxDB_jbxx_ydfs", "frxDB_jbxx_shfs",  "frxDB_ssyy",      "frxDB_gxyjb",
        "frxDB_gxy_ts",    "frxDB_ckzpd_pd",   "frxDB_yczb_pd",   "frxDB_gxb",
        "frxDB_ncz",       "frxDB_tnb",        "frxDB_ssyytb",    "frxDB_ydcf",
        "frxDBD_dxzhz",    "frxDBD_shfs_wxys", "frxDB_ckfw",      "frxDB_sfjl",
        "frxDB_sfdb",      "frxDB_sfdb_rq",    "frxDB_kdzs",      "frxDB_kdzs_ys",
    };
    return names;
}

const QStringList& ReportData::completeReportDatasetNames()
{
    // Takes frxDB_jbxx through frxDB_ckfw, leaving out the follow-up and attainable tables.
    // Inserting a name before position 19 changes this list.
    static const QStringList names = reportDatasetNames().mid(0, 19);
    return names;
}

// Every page but the complete report gets the person and the centre ahead of its own datasets. An
// unknown caption yields an empty list.
QStringList ReportData::sectionDatasets(const QString& section)
{
    if (section == completeReport())
        return completeReportDatasetNames();
    const ReportSection* s = ReportData::section(section);
    if (!s)
        return {};
    return QStringList{"frxDB_jbxx", "frxDB_dw"} + s->datasets;
}

// Several report datasets share one key. The three follow-up tables share ADODS_sfjl, and both
// attainable tables share ADODS_kdzs. A name missing from the map is looked up as itself. An empty
// result means no recorded failure.
QString ReportData::failure(const QString& reportDataset) const
{
    static const QHash<QString, QString> key{
        {"frxDB_gxyjb", "ADODS_RPgxyjb"},
        {"frxDB_gxy_ts", "ADODS_RPgxyjb"},
        {"frxDB_ckzpd_pd", "ADODS_ckzpd_pd"},
        {"frxDB_yczb_pd", "ADODS_yczb_pd"},
        {"frxDB_gxb", "ADODS_gxb"},
        {"frxDB_ncz", "ADODS_ncz"},
        {"frxDB_tnb", "ADODS_tnb"},
        {"frxDB_ssyytb", "ADODS_ssyytb"},
        {"frxDB_ydcf", "ADODS_ydcf"},
        {"frxDBD_dxzhz", "ADODS_dxzhz"},
        {"frxDBD_shfs_wxys", "ADODS_shfs_wxys"},
        {"frxDB_jbxx_mqzk", "frxDB_jbxx_mqzk"},
        {"frxDB_ckfw", "ADODS_ckfw"},
        {"frxDB_sfjl", "ADODS_sfjl"},
        {"frxDB_sfdb", "ADODS_sfjl"},
        {"frxDB_sfdb_rq", "ADODS_sfjl"},
        {"frxDB_kdzs", "ADODS_kdzs"},
        {"frxDB_kdzs_ys", "ADODS_kdzs"},
    };
    return m_failures.value(key.value(reportDataset, reportDataset));
}

namespace {
// A measured value that was not measured, or typed as words where a number belongs, shows as
// "未测" where the value stands. An absent row stays absent (the fields show empty).
ReportTable withUnmeasured(ReportTable t, const QStringList& fields)
{
    // Fields the table lacks are skipped. Every cell that measuredValue rejects is replaced in the
    // copy taken by value, which is then returned.
    for (const QString& f : fields) {
        const int c = t.fieldIndex(f);
        if (c < 0)
            continue;
        for (QVariantList& row : t.rows)
            if (!rules::measuredValue(row.value(c)))
                row[c] = QStringLiteral("未测");
    }
    return t;
}
// The grade chart draws whole grades 0 to 3: field jib is the grade of a grading row and 0 for
// the rows of an abnormal pressure, whose gxy1 is the pressure in mmHg. Field biaot is the bar's
// caption: the pressure rows name their value and whether it is high or low, since their bar
// (a grade) stays at 0.
ReportTable withGrade(ReportTable t)
{
    // Two fields are appended to every row. A grading row gets jib = its gxy1 and biaot = its
    // label. A row "您的收缩压异常" with gxy1 85 gets jib 0 and biaot "收缩压85mmHg（偏低，未分级）". A diastolic
    // row with 95 reads 偏高, since only values below 60 count as low. A gxy1 that is not a whole
    // number counts as 0, so it reads 偏低.
    const int text = t.fieldIndex(QStringLiteral("gxyjb"));
    const int value = t.fieldIndex(QStringLiteral("gxy1"));
    t.fields << QStringLiteral("jib") << QStringLiteral("biaot");
    for (QVariantList& row : t.rows) {
        const QString label = row.value(text).toString();
        const bool systolic = label == QStringLiteral("您的收缩压异常");
        const bool diastolic = label == QStringLiteral("您的舒张压异常");
        const qint64 mmHg = rules::wholeNumberOf(row.value(value)).value_or(0);
        const bool low = systolic ? mmHg < 90 : mmHg < 60;
        row << (systolic || diastolic ? QVariant(0) : row.value(value))
            << (systolic || diastolic
                    ? QVariant(
                          QStringLiteral("%1%2mmHg（%3，未分级）")
                              .arg(systolic ? QStringLiteral("收缩压") : QStringLiteral("舒张压"))
                              .arg(mmHg)
                              .arg(low ? QStringLiteral("偏低") : QStringLiteral("偏高")))
                    : QVariant(label));
    }
    return t;
}
} // namespace

// A key that already failed is not retried here, even when its dataset is open. An open dataset
// returns true without rerunning. Otherwise the computation runs through compute.
bool ReportData::ensure(const QString& key, bool open, const std::function<bool(QString*)>& run)
{
    if (m_failures.contains(key))
        return false;
    return open || compute(key, run);
}

QList<ReportTable> ReportData::reportDatasets(const QStringList& names,
                                              QMap<QString, QString>* failures)
{
    auto wanted = [&](const char* name) { return names.contains(QString::fromLatin1(name)); };
    // Binds a dataset's key, its open state and its TRpDM2 open method into one ensure call.
    auto ensure2 = [&](const char* key, ReportTable& t, bool (TRpDM2::*open)(QString*)) {
        return ensure(QString::fromLatin1(key), m_rp2.isOpen(t),
                      [&](QString* e) { return (m_rp2.*open)(e); });
    };
    // A dataset the report needs and that is closed is opened now, as the report engine does;
    // the lifestyle advice reads the judgements, so these come first.
    if (wanted("frxDB_ckzpd_pd") || wanted("frxDBD_shfs_wxys"))
        ensure2("ADODS_ckzpd_pd", m_rp2.ADODS_ckzpd_pd, &TRpDM2::openCkzpdPd);
    // When the judgements failed, the advice takes over their reason. ensure then skips the advice
    // rather than working it out without judgements. A failure the advice already has is kept.
    if (wanted("frxDBD_shfs_wxys")) {
        if (m_failures.contains(QStringLiteral("ADODS_ckzpd_pd")) &&
            !m_failures.contains(QStringLiteral("ADODS_shfs_wxys")))
            m_failures.insert(QStringLiteral("ADODS_shfs_wxys"),
                              m_failures.value(QStringLiteral("ADODS_ckzpd_pd")));
        ensure2("ADODS_shfs_wxys", m_rp2.ADODS_shfs_wxys, &TRpDM2::openShfsWxys);
    }
    if (wanted("frxDB_gxb"))
        ensure2("ADODS_gxb", m_rp2.ADODS_gxb, &TRpDM2::openGxb);
    if (wanted("frxDB_ncz"))
        ensure2("ADODS_ncz", m_rp2.ADODS_ncz, &TRpDM2::openNcz);
    if (wanted("frxDB_tnb"))
        ensure2("ADODS_tnb", m_rp2.ADODS_tnb, &TRpDM2::openTnb);
    if (wanted("frxDB_ssyytb"))
        ensure2("ADODS_ssyytb", m_rp2.ADODS_ssyytb, &TRpDM2::openSsyytb);
    if (wanted("frxDB_ydcf"))
        ensure2("ADODS_ydcf", m_rp2.ADODS_ydcf, &TRpDM2::openYdcf);
    if (wanted("frxDBD_dxzhz"))
        ensure2("ADODS_dxzhz", m_rp2.ADODS_dxzhz, &TRpDM2::openDxzhz);
    // The pressure grading belongs to m_rp, so it cannot go through ensure2.
    if (wanted("frxDB_gxyjb") || wanted("frxDB_gxy_ts"))
        ensure(QStringLiteral("ADODS_RPgxyjb"), m_rp.isOpen(m_rp.ADODS_RPgxyjb),
               [&](QString* e) { return m_rp.openRPgxyjb(e); });
    // The ranges and the two datasets with an open event of the report are worked out at
    // every preparation.
    if (wanted("frxDB_ckfw"))
        compute(QStringLiteral("ADODS_ckfw"), [&](QString* e) { return m_rp2.openCkfw(e); });
    ReportTable mqzk;
    if (wanted("frxDB_jbxx_mqzk"))
        compute(QStringLiteral("frxDB_jbxx_mqzk"),
                [&](QString* e) { return m_rp.frxDB_jbxx_mqzkOpen(&mqzk, e); });
    // Rerun at every call, like the ranges and the current status above.
    if (wanted("frxDB_yczb_pd"))
        compute(QStringLiteral("ADODS_yczb_pd"), [&](QString* e) { return m_rp2.openYczbPd(e); });
    // The attainable indices come with the three indices; the visits are read afresh.
    if (wanted("frxDB_kdzs") || wanted("frxDB_kdzs_ys")) {
        // Each index opens only if closed and not already failed; the loop below then gathers
        // their failures.
        ensure2("ADODS_gxb", m_rp2.ADODS_gxb, &TRpDM2::openGxb);
        ensure2("ADODS_ncz", m_rp2.ADODS_ncz, &TRpDM2::openNcz);
        ensure2("ADODS_tnb", m_rp2.ADODS_tnb, &TRpDM2::openTnb);
        // The attainable tables take the reason of a failing index; when several fail, the last
        // one in this order wins (tnb over ncz over gxb).
        for (const char* key : {"ADODS_gxb", "ADODS_ncz", "ADODS_tnb"})
            if (m_failures.contains(QString::fromLatin1(key)))
                m_failures.insert(QStringLiteral("ADODS_kdzs"),
                                  m_failures.value(QString::fromLatin1(key)));
        // With all three indices sound, an earlier attainable failure is cleared.
        if (!m_failures.contains(QStringLiteral("ADODS_gxb")) &&
            !m_failures.contains(QStringLiteral("ADODS_ncz")) &&
            !m_failures.contains(QStringLiteral("ADODS_tnb")))
            m_failures.remove(QStringLiteral("ADODS_kdzs"));
    }
    // The follow-up tables are built inside compute. An empty reason from followUpTables counts as
    // success, and that reason becomes the failure of ADODS_sfjl.
    QList<ReportTable> followUp;
    if (wanted("frxDB_sfjl") || wanted("frxDB_sfdb") || wanted("frxDB_sfdb_rq"))
        compute(QStringLiteral("ADODS_sfjl"), [&](QString* e) {
            QString why;
            followUp = followUpTables(&why);
            if (e)
                *e = why;
            return why.isEmpty();
        });
    // Built outside compute; its failure is the ADODS_kdzs key set above, which the loop below
    // checks first.
    const QList<ReportTable> attainable =
        wanted("frxDB_kdzs") || wanted("frxDB_kdzs_ys") ? attainableTables() : QList<ReportTable>();

    // The diet judgement fields are appended to these so that frxDB_ssyy carries both.
    const QStringList ssyyFields{"bianh",   "zufsbl",  "douzpsrl", "naizpsrl", "meitsc",   "meitsg",
                                 "meitzyr", "meityxb", "meitjye",  "meitgr",   "meitjl",   "meitbj",
                                 "meitgj",  "meitjd",  "meitzwy",  "meitsy",   "meitjcfp", "lurrq"};
    // Output follows the order of names. A failed name yields no table and one entry in failures.
    // A name that matches no branch and no follow-up or attainable table yields nothing and no
    // failure.
    QList<ReportTable> out;
    for (const QString& name : names) {
        const QString why = failure(name);
        if (!why.isEmpty()) {
            if (failures)
                failures->insert(name, why);
            continue;
        }
        if (name == QLatin1String("frxDB_jbxx"))
            out << m_rp.ADODS_jbxx.select(
                name, {"bianh", "xingm", "xingb", "zunc", "nianl", "gongzdw", "lrrq"});
        else if (name == QLatin1String("frxDB_dw"))
            out << m_rp.ADOQue_dw.select(name, {"danwdm", "danwmc", "dizl", "lianxfs", "beiz"});
        else if (name == QLatin1String("frxDB_jbxx_mqzk"))
            out << mqzk;
        else if (name == QLatin1String("frxDB_jbxx_tgjc"))
            out << withUnmeasured(m_rp.ADODS_jbxx_tgjc.without(name, {"qavo_id", "tgjc_id"}),
                                  {"sheng", "tiz", "tizzs", "yaow", "tunw", "shousy", "shuzy",
                                   "zongdgc", "ganysz", "gaomdzdb", "dimdzdb", "kongfxt",
                                   "canhexsxt", "tanghxhdb", "xuens"});
        else if (name == QLatin1String("frxDB_jbxx_ydfs"))
            out << m_rp.ADODS_jbxx_ydfs.without(name, {});
        else if (name == QLatin1String("frxDB_jbxx_shfs"))
            out << m_rp.ADODS_jbxx_shfs.without(name, {});
        else if (name == QLatin1String("frxDB_ssyy"))
            out << m_rp.ADODS_RPssyy.select(name, ssyyFields + rules::dietJudgementFields());
        else if (name == QLatin1String("frxDB_gxyjb"))
            out << withGrade(m_rp.ADODS_RPgxyjb.select(name, {"gxyjb", "gxy1"}));
        else if (name == QLatin1String("frxDB_gxy_ts"))
            out << m_rp.ADODS_gxy_ts.select(name, {"id", "xiangm", "zhuangt", "jib", "tis"});
        else if (name == QLatin1String("frxDB_ckzpd_pd"))
            out << m_rp2.ADODS_ckzpd_pd.without(name, {});
        else if (name == QLatin1String("frxDB_yczb_pd"))
            out << m_rp2.ADODS_yczb_pd.without(name, {});
        else if (name == QLatin1String("frxDB_gxb"))
            out << m_rp2.ADODS_gxb.select(name, {"gxbid", "gxbbwxx", "yhjb", "kdsm"});
        else if (name == QLatin1String("frxDB_ncz"))
            out << m_rp2.ADODS_ncz.select(name, {"nczid", "nczbwxx", "yhjb", "kdsm"});
        else if (name == QLatin1String("frxDB_tnb"))
            out << m_rp2.ADODS_tnb.select(name, {"tnbid", "tnbpgxx", "yhjb", "kdsm"});
        else if (name == QLatin1String("frxDB_ssyytb"))
            out << m_rp2.ADODS_ssyytb.select(name, {"mingc", "neir", "zhis"});
        else if (name == QLatin1String("frxDB_ydcf"))
            out << m_rp2.ADODS_ydcf.select(name,
                                           {"jianyydl", "yundfs", "yundsj", "yundqd", "yundpd"});
        else if (name == QLatin1String("frxDBD_dxzhz"))
            out << m_rp2.ADODS_dxzhz.select(name, {"jib", "tis", "weic", "tiaoj"});
        else if (name == QLatin1String("frxDBD_shfs_wxys"))
            out << m_rp2.ADODS_shfs_wxys.without(name, {});
        else if (name == QLatin1String("frxDB_ckfw"))
            out << m_rp2.ADODS_ckfw.without(name, {});
        else
            for (const ReportTable& t : followUp + attainable)
                if (t.name == name)
                    out << t;
    }
    return out;
}

// Needs the reference ranges, then the visits of the person and assessment kept by LoadAssessment.
// Returns frxDB_sfjl, frxDB_sfdb and frxDB_sfdb_rq in that order. Returns an empty list when
// either read fails, with error set by that read.
QList<ReportTable> ReportData::followUpTables(QString* error)
{
    const auto ranges = m_rp2.referenceRanges(error);
    if (!ranges)
        return {};
    const auto visits = followup::loadVisits(m_rp2, m_bh, m_qavoid, error);
    if (!visits)
        return {};
    return {followup::visitTable(*visits, *ranges), followup::comparisonTable(*visits, *ranges),
            followup::headerTable(*visits)};
}

// One summary row per disease that has an attainable result; a disease without one adds no rows.
// Each factor row's jiangd is the current index minus the index with that factor at its target:
// current 2.4 and factor index 1.8 give 0.6. yinsu joins the factor names with "、". Both tables
// are returned even when empty.
QList<ReportTable> ReportData::attainableTables() const
{
    ReportTable summary, factors;
    summary.name = QStringLiteral("frxDB_kdzs");
    summary.fields = QStringList{"jibing", "dangq", "kedd", "bianhua", "yinsu", "xiangq", "shuom"};
    factors.name = QStringLiteral("frxDB_kdzs_ys");
    factors.fields = QStringList{"jibing", "yinsu", "mub", "zhis", "jiangd"};
    const std::pair<rules::RiskIndexKind, const char*> kinds[] = {
        {rules::RiskIndexKind::Coronary, "冠心病"},
        {rules::RiskIndexKind::Stroke, "脑卒中"},
        {rules::RiskIndexKind::Diabetes, "糖尿病"}};
    for (const auto& [kind, label] : kinds) {
        const auto risk = m_rp2.lastAttainable(kind);
        if (!risk)
            continue;
        const QString disease = QString::fromUtf8(label);
        QStringList names;
        for (const rules::FactorGain& g : risk->factors) {
            names << g.name;
            factors.rows << QVariantList{disease, g.name, g.target, g.index,
                                         risk->current - g.index};
        }
        summary.rows << QVariantList{
            disease,
            risk->current,
            risk->attainable,
            QStringLiteral("%1 → %2").arg(rules::indexShortText(risk->current),
                                          rules::indexShortText(risk->attainable)),
            names.join(QStringLiteral("、")),
            rules::attainableFactorsText(*risk),
            rules::attainableText(*risk)};
    }
    return {summary, factors};
}

// Asks for every report dataset. Any failure returns nullopt. failures.first() is the failure of
// the alphabetically first dataset name in the QMap, not the first in report order.
std::optional<QList<ReportTable>> ReportData::reportDatasets(QString* error)
{
    QMap<QString, QString> failures;
    QList<ReportTable> out = reportDatasets(reportDatasetNames(), &failures);
    if (failures.isEmpty())
        return out;
    if (error)
        *error = failures.first();
    return std::nullopt;
}

} // namespace ovantis
