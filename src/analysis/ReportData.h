#pragma once
// One assessment loaded for its report: both report data modules, the questionnaire's diet and
// exercise rows, the loading order of the data analysis window (LoadAssessment), the datasets
// each report section reopens, and the 18 report datasets as the report engine reads them.
// Works on one database connection and opens no window.

#include "ReportTable.h"
#include "TRpDM.h"
#include "TRpDM2.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ovantis {

class TDM;

class ReportData
{
public:
    explicit ReportData(const QString& connectionName);
    explicit ReportData(const TDM& dm);
    ReportData(const ReportData&) = delete;
    ReportData& operator=(const ReportData&) = delete;

    // Reloads every per-assessment dataset in the fixed order of the data analysis window,
    // which also grades the blood pressure and computes the three risk indices. bh is used as
    // given; qavoid is the assessment number. False with *error when a statement fails.
    bool LoadAssessment(const QString& bh, qint64 qavoid, QString* error);

    // The twelve report sections in the order the navigation tree lists them.
    static const QStringList& sectionNames();
    // Closes and reopens the result datasets of a section in its order (running their
    // computations). False with *error for a name that is no section.
    bool reopenSection(const QString& section, QString* error);

    // The 18 dataset names that report templates use, in a fixed order.
    static const QStringList& reportDatasetNames();
    // Every report dataset as the report engine reads it when it prepares a report: closed
    // datasets are opened (which runs their computation), the current-status answers are
    // reread with unchecked diseases blank, and the abnormal-indicator texts are worked out
    // afresh. Nothing when a computation fails (*error says why).
    std::optional<QList<ReportTable>> reportDatasets(QString* error);

    TRpDM& rpdm() { return m_rp; }
    TRpDM2& rpdm2() { return m_rp2; }
    QuestionnaireRows& questionnaire() { return m_questionnaire; }

private:
    bool readQuestionnaireRow(ReportTable& dataset, const QString& name, const QString& table,
                              const QString& bh, qint64 qavoid, QString* error);
    bool reopen(const QString& dataset, QString* error);

    QString m_connectionName;
    QuestionnaireRows m_questionnaire;
    TRpDM m_rp;
    TRpDM2 m_rp2;
};

} // namespace ovantis
