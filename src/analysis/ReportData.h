#pragma once
// One assessment loaded for its report: both report data modules, the questionnaire's diet and
// exercise rows, the loading order of the data analysis window (LoadAssessment), the datasets
// each report section reopens, and the 18 report datasets as the report engine reads them.
// Works on one database connection and opens no window.

#include "ReportTable.h"
#include "TRpDM.h"
#include "TRpDM2.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ovantis {

class TDM;

// One report section: the caption the navigation tree and ovantis-report name it by, its
// template file, the result datasets it reopens (in order) and the report datasets its pages
// read.
struct ReportSection
{
    QString caption;
    QString templateFile;
    QStringList reopen;
    QStringList datasets;
    bool inCompleteReport = true; // its pages are part of the complete report
    bool showsCover = false;      // its pages show the stored cover picture
};

class ReportData
{
public:
    explicit ReportData(const QString& connectionName);
    explicit ReportData(const TDM& dm);
    ReportData(const ReportData&) = delete;
    ReportData& operator=(const ReportData&) = delete;

    // Reloads every per-assessment dataset in the fixed order of the data analysis window,
    // which also grades the blood pressure and computes the three risk indices. bh is used as
    // given; qavoid is the assessment number (one that does not exist loads empty datasets).
    // False with *error only when reading the assessment fails; a computation that fails is
    // kept as the failure of its datasets (failure()) and stops only the sections that show
    // them.
    bool LoadAssessment(const QString& bh, qint64 qavoid, QString* error);

    // The report sections in the order the navigation tree lists them; the last is the
    // complete report.
    static const QList<ReportSection>& sections();
    static const ReportSection* section(const QString& caption);
    static const QStringList& sectionNames();
    // The caption of the complete report ("评估报告").
    static const QString& completeReport();
    // Closes and reopens the result datasets of a section in its order (running their
    // computations). A computation that fails is kept as the failure of its datasets and the
    // others still run. False with *error only for a name that is no section.
    bool reopenSection(const QString& section, QString* error);

    // The report dataset names that report templates use, in a fixed order: the 18 of the
    // report data modules and frxDB_ckfw, the printed normal ranges.
    static const QStringList& reportDatasetNames();
    // The report datasets a section's pages read (the complete report: all of them).
    static QStringList sectionDatasets(const QString& section);
    // The named report datasets as the report engine reads them when it prepares a report:
    // closed datasets are opened (which runs their computation), the current-status answers are
    // reread with unchecked diseases blank, and the abnormal-indicator texts are worked out
    // afresh. A dataset whose computation fails is left out and its reason put into
    // *failures (dataset name -> reason); the others are still given.
    QList<ReportTable> reportDatasets(const QStringList& names, QMap<QString, QString>* failures);
    // Every report dataset; nothing when one of them fails (*error says which and why).
    std::optional<QList<ReportTable>> reportDatasets(QString* error);
    // Why a report dataset could not be computed in the last loading or reopening; empty when
    // it could.
    QString failure(const QString& reportDataset) const;

    TRpDM& rpdm() { return m_rp; }
    TRpDM2& rpdm2() { return m_rp2; }
    QuestionnaireRows& questionnaire() { return m_questionnaire; }

private:
    bool readQuestionnaireRow(ReportTable& dataset, const QString& name, const QString& table,
                              const QString& bh, qint64 qavoid, QString* error);
    bool reopen(const QString& dataset, QString* error);
    // Runs one computation (open) of the dataset key and keeps its failure.
    bool compute(const QString& key, const std::function<bool(QString*)>& open);
    // A dataset of the key open, computing it when it is closed; false when it failed.
    bool ensure(const QString& key, bool open, const std::function<bool(QString*)>& compute);
    QHash<QString, QString> m_failures; // computation key (ADODS_...) -> reason

    QString m_connectionName;
    QuestionnaireRows m_questionnaire;
    TRpDM m_rp;
    TRpDM2 m_rp2;
};

} // namespace ovantis
