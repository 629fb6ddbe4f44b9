#include "ReportData.h"

#include "TDM.h"

#include <QSqlQuery>

namespace ovantis {

ReportData::ReportData(const QString& connectionName)
    : m_connectionName(connectionName), m_rp(connectionName),
      m_rp2(connectionName, m_rp, m_questionnaire)
{
}

ReportData::ReportData(const TDM& dm) : ReportData(dm.connectionName()) {}

bool ReportData::readQuestionnaireRow(ReportTable& dataset, const QString& name,
                                      const QString& table, const QString& bh, qint64 qavoid,
                                      QString* error)
{
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    if (!execQuery(
            q, QStringLiteral("select * from %1 where bianh=:bh and qavo_id=:qavoid").arg(table),
            {{"bh", bh}, {"qavoid", qavoid}}, error))
        return false;
    dataset = ReportTable::fromQuery(name, q);
    return true;
}

bool ReportData::LoadAssessment(const QString& bh, qint64 qavoid, QString* error)
{
    // The order matters: the gradings and indices at the end read the current-status,
    // lifestyle and examination rows opened before them.
    if (!m_rp.openDw(error) || !m_rp.openJbxx(bh, error) || !m_rp.openJbxxMqzk(bh, qavoid, error) ||
        !m_rp2.openCkzpd(qavoid, error) ||
        !readQuestionnaireRow(m_questionnaire.ADODS_ssyy, QStringLiteral("ADODS_ssyy"),
                              QStringLiteral("qavo_ssyy"), bh, qavoid, error) ||
        !m_rp.openRPssyy(bh, qavoid, error) ||
        !readQuestionnaireRow(m_questionnaire.ADODS_ydfs, QStringLiteral("ADODS_ydfs"),
                              QStringLiteral("qavo_ydfs"), bh, qavoid, error) ||
        !m_rp.openJbxxShfs(qavoid, error) || !m_rp.openJbxxYdfs(qavoid, error))
        return false;
    m_rp.close(m_rp.ADODS_jbxx_tgjc);
    m_rp.close(m_rp.ADODS_RPgxyjb);
    m_rp2.close(m_rp2.ADODS_gxb);
    m_rp2.close(m_rp2.ADODS_ncz);
    m_rp2.close(m_rp2.ADODS_tnb);
    return m_rp.openJbxxTgjc(qavoid, error) && m_rp.openRPgxyjb(error) && m_rp2.openGxb(error) &&
           m_rp2.openNcz(error) && m_rp2.openTnb(error);
}

namespace {
struct Section
{
    QString caption;
    QStringList reopen; // datasets of TRpDM2, in order
};

const QList<Section>& sections()
{
    static const QList<Section> s{
        {"封面前言", {}},
        {"当前状况", {"ADODS_ckzpd_pd", "ADODS_dxzhz"}},
        {"代谢紊乱", {"ADODS_dxzhz"}},
        {"高血压", {}},
        {"糖尿病", {}},
        {"冠心病", {}},
        {"动脉粥样化", {}},
        {"脑卒中", {}},
        {"膳食营养", {"ADODS_ssyytb"}},
        {"运动分析", {"ADODS_ydcf", "ADODS_ckzpd_pd"}},
        {"评估建议", {"ADODS_ckzpd_pd", "ADODS_ydcf", "ADODS_shfs_wxys"}},
        {"评估报告",
         {"ADODS_ckzpd_pd", "ADODS_dxzhz", "ADODS_ssyytb", "ADODS_ydcf", "ADODS_ckzpd_pd",
          "ADODS_shfs_wxys"}},
    };
    return s;
}
} // namespace

const QStringList& ReportData::sectionNames()
{
    static const QStringList names = [] {
        QStringList out;
        for (const Section& s : sections())
            out << s.caption;
        return out;
    }();
    return names;
}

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

bool ReportData::reopenSection(const QString& section, QString* error)
{
    for (const Section& s : sections()) {
        if (s.caption != section)
            continue;
        for (const QString& dataset : s.reopen) {
            if (!reopen(dataset, error))
                return false;
        }
        return true;
    }
    if (error)
        *error = QStringLiteral("没有名为“%1”的报告模块。").arg(section);
    return false;
}

const QStringList& ReportData::reportDatasetNames()
{
    static const QStringList names{
        "frxDB_jbxx",      "frxDB_dw",     "frxDB_jbxx_mqzk",  "frxDB_jbxx_tgjc", "frxDB_jbxx_ydfs",
        "frxDB_jbxx_shfs", "frxDB_ssyy",   "frxDB_gxyjb",      "frxDB_gxy_ts",    "frxDB_ckzpd_pd",
        "frxDB_yczb_pd",   "frxDB_gxb",    "frxDB_ncz",        "frxDB_tnb",       "frxDB_ssyytb",
        "frxDB_ydcf",      "frxDBD_dxzhz", "frxDBD_shfs_wxys",
    };
    return names;
}

std::optional<QList<ReportTable>> ReportData::reportDatasets(QString* error)
{
    // A dataset the report needs and that is closed is opened now, as the report engine does.
    auto ensure2 = [&](ReportTable& t, bool (TRpDM2::*open)(QString*)) {
        return m_rp2.isOpen(t) || (m_rp2.*open)(error);
    };
    if (!ensure2(m_rp2.ADODS_ckzpd_pd, &TRpDM2::openCkzpdPd) ||
        !ensure2(m_rp2.ADODS_gxb, &TRpDM2::openGxb) ||
        !ensure2(m_rp2.ADODS_ncz, &TRpDM2::openNcz) ||
        !ensure2(m_rp2.ADODS_tnb, &TRpDM2::openTnb) ||
        !ensure2(m_rp2.ADODS_ssyytb, &TRpDM2::openSsyytb) ||
        !ensure2(m_rp2.ADODS_ydcf, &TRpDM2::openYdcf) ||
        !ensure2(m_rp2.ADODS_dxzhz, &TRpDM2::openDxzhz) ||
        !ensure2(m_rp2.ADODS_shfs_wxys, &TRpDM2::openShfsWxys))
        return std::nullopt;
    if (!m_rp.isOpen(m_rp.ADODS_RPgxyjb) && !m_rp.openRPgxyjb(error))
        return std::nullopt;
    // The two datasets with an open event of the report run it at every preparation.
    ReportTable mqzk;
    if (!m_rp.frxDB_jbxx_mqzkOpen(&mqzk, error) || !m_rp2.openYczbPd(error))
        return std::nullopt;

    const QStringList ssyyFields{"bianh",   "zufsbl",  "douzpsrl", "naizpsrl", "meitsc",   "meitsg",
                                 "meitzyr", "meityxb", "meitjye",  "meitgr",   "meitjl",   "meitbj",
                                 "meitgj",  "meitjd",  "meitzwy",  "meitsy",   "meitjcfp", "lurrq"};
    QList<ReportTable> out;
    out << m_rp.ADODS_jbxx.select(QStringLiteral("frxDB_jbxx"),
                                  {"bianh", "xingm", "xingb", "zunc", "nianl", "gongzdw", "lrrq"})
        << m_rp.ADOQue_dw.select(QStringLiteral("frxDB_dw"),
                                 {"danwdm", "danwmc", "dizl", "lianxfs", "beiz"})
        << mqzk
        << m_rp.ADODS_jbxx_tgjc.without(QStringLiteral("frxDB_jbxx_tgjc"), {"qavo_id", "tgjc_id"})
        << m_rp.ADODS_jbxx_ydfs.without(QStringLiteral("frxDB_jbxx_ydfs"), {})
        << m_rp.ADODS_jbxx_shfs.without(QStringLiteral("frxDB_jbxx_shfs"), {})
        << m_rp.ADODS_RPssyy.select(QStringLiteral("frxDB_ssyy"),
                                    ssyyFields + rules::dietJudgementFields())
        << m_rp.ADODS_RPgxyjb.select(QStringLiteral("frxDB_gxyjb"), {"gxyjb", "gxy1"})
        << m_rp.ADODS_gxy_ts.select(QStringLiteral("frxDB_gxy_ts"),
                                    {"id", "xiangm", "zhuangt", "jib", "tis"})
        << m_rp2.ADODS_ckzpd_pd.without(QStringLiteral("frxDB_ckzpd_pd"), {})
        << m_rp2.ADODS_yczb_pd.without(QStringLiteral("frxDB_yczb_pd"), {})
        << m_rp2.ADODS_gxb.select(QStringLiteral("frxDB_gxb"), {"gxbid", "gxbbwxx"})
        << m_rp2.ADODS_ncz.select(QStringLiteral("frxDB_ncz"), {"nczid", "nczbwxx"})
        << m_rp2.ADODS_tnb.select(QStringLiteral("frxDB_tnb"), {"tnbid", "tnbpgxx"})
        << m_rp2.ADODS_ssyytb.select(QStringLiteral("frxDB_ssyytb"), {"mingc", "neir", "zhis"})
        << m_rp2.ADODS_ydcf.select(QStringLiteral("frxDB_ydcf"),
                                   {"jianyydl", "yundfs", "yundsj", "yundqd", "yundpd"})
        << m_rp2.ADODS_dxzhz.select(QStringLiteral("frxDBD_dxzhz"), {"jib", "tis"})
        << m_rp2.ADODS_shfs_wxys.without(QStringLiteral("frxDBD_shfs_wxys"), {});
    return out;
}

} // namespace ovantis
