#pragma once
// Report data module 2: the computations that turn one loaded assessment into the disease
// risk indices, the examination judgement, the abnormal-indicator texts, the metabolic level,
// the diet grades, the exercise prescription and the lifestyle advice, each written into its
// per-connection result table and read back as the report dataset that shows it.
//
// It reads the assessment from report data module 1 (TRpDM) and from the questionnaire's diet
// and exercise rows (QuestionnaireRows). Database errors and unreadable values end a
// computation with false and a message in *error; nothing is shown here.

#include "AnalysisRules.h"
#include "ReportTable.h"
#include "TRpDM.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>

#include <optional>

namespace ovantis {

// The questionnaire's diet and exercise rows of the loaded assessment, as the questionnaire
// data module holds them.
struct QuestionnaireRows
{
    ReportTable ADODS_ssyy;
    ReportTable ADODS_ydfs;
};

class TRpDM2 : public ReportDatasets
{
public:
    TRpDM2(const QString& connectionName, TRpDM& rp, const QuestionnaireRows& questionnaire);

    ReportTable ADODS_ckzpd;                     // the twelve examination values of the assessment
    ReportTable ADODS_ckzpd_pd;                  // their judgements (qavo_tgjc_pd)
    ReportTable ADODS_yczb_pd;                   // abnormal-indicator texts of the first eleven
    ReportTable ADODS_gxb, ADODS_ncz, ADODS_tnb; // the three risk indices
    ReportTable ADODS_ssyytb;                    // diet grades (qavo_ssyypg)
    ReportTable ADODS_ydcf;                      // exercise prescription (qavo_ydcf)
    ReportTable ADODS_dxzhz;                     // advice rows of the metabolic level
    ReportTable ADODS_shfs_wxys;                 // lifestyle risk factors (qavo_shfs_wxys)
    ReportTable ADODS_ckfw; // the printed normal ranges of the examination values (dictionary)

    // Band lookups: the value of the first row whose bound >= the number, for "男" or "女";
    // 0 for another sex or a number above every bound. Table and column names are the
    // program's own, never user input.
    std::optional<double> AgeBandValue(const QString& table, const QString& sex, double age,
                                       QString* error);
    std::optional<double> BandValue(const QString& table, const QString& boundColumn, double value,
                                    const QString& sex, QString* error);
    // Unit text of a dictionary row; empty when there is none.
    std::optional<QString> ReferenceUnit(const QString& column, const QString& table,
                                         QString* error);
    // Every normal range of the examination values (biaomc "qavo_tgjc") by dictionary name,
    // read in one go for one computation; a name without a row has no limits.
    std::optional<QHash<QString, rules::ReferenceRange>> referenceRanges(QString* error);
    // The ideal-weight table (age rows, height columns); with forAge only the row that age uses
    // (the first whose bound is not below it), which is all a prescription needs.
    std::optional<rules::IdealWeightTable> idealWeightTable(const QString& table, QString* error,
                                                            std::optional<double> forAge = {});

    bool openCkzpd(qint64 qavoid, QString* error);
    bool openCkzpdPd(QString* error);  // examination judgement
    bool openYczbPd(QString* error);   // abnormal-indicator texts, afresh every time
    bool openGxb(QString* error);      // coronary heart disease index
    bool openNcz(QString* error);      // stroke index
    bool openTnb(QString* error);      // diabetes index
    bool openSsyytb(QString* error);   // diet grades
    bool openYdcf(QString* error);     // exercise prescription
    bool openDxzhz(QString* error);    // metabolic level and its advice
    bool openShfsWxys(QString* error); // lifestyle risk factors
    // The normal ranges as the report prints them, from the dictionary the judgement reads:
    // one row, a field per dictionary name (tizzs ... xuens, yaow_nan, yaow_nv), yaow by the
    // person's sex and xueya for systolic/diastolic together.
    bool openCkfw(QString* error);

    // The band tables of the three indices, read in one go for one computation.
    std::optional<rules::IndexBands> indexBands(QString* error);
    // One risk index of the given rows (rules::riskIndex on the band tables): the report's
    // indices, the attainable ones and those of earlier visits are all computed by it.
    std::optional<rules::IndexResult> riskIndex(rules::RiskIndexKind kind,
                                                const rules::IndexInputs& in, QString* error);
    // The index now, with every modifiable factor at its target, and with each alone at it.
    std::optional<rules::AttainableRisk>
    attainableRisk(rules::RiskIndexKind kind, const rules::IndexInputs& in, QString* error);
    // The attainable risk worked out when the index's dataset was last opened.
    std::optional<rules::AttainableRisk> lastAttainable(rules::RiskIndexKind kind) const;
    // The rows of the loaded assessment as the indices read them.
    rules::IndexInputs loadedInputs() const;

    using ReportDatasets::close;
    using ReportDatasets::isOpen;

private:
    bool exec(const QString& sql, const QVariantMap& params, QString* error);
    bool openIndex(rules::RiskIndexKind kind, ReportTable& dataset, const QString& name,
                   const QString& table, const QString& idColumn, const QString& valueColumn,
                   const QString& label, const QString& statement, QString* error);
    bool writeIndex(const QString& table, const QString& idColumn, const QString& valueColumn,
                    const QString& label, double base, double index, QString* error);
    std::optional<QList<rules::BandRow>> bandRows(const QString& table, const QString& boundColumn,
                                                  QString* error);

    bool ADODS_ckzpd_pdBeforeOpen(QString* error);
    bool ADODS_ssyytbBeforeOpen(QString* error);
    bool ADODS_ydcfBeforeOpen(QString* error);
    bool ADODS_shfs_wxysBeforeOpen(QString* error);

    TRpDM& m_rp;
    const QuestionnaireRows& m_questionnaire;
    QHash<int, rules::AttainableRisk> m_attainable; // by RiskIndexKind
};

} // namespace ovantis
