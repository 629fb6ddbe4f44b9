#pragma once
// Report data module 1: the person, the centre and the five questionnaire sections of one
// assessment as the report prints them, the blood-pressure grading with its advice, and the
// calculated diet and smoking / drinking judgements.
//
// A dataset here is a ReportTable holding the rows of its last opening; "closing" empties it.
// The data analysis window (ReportData::LoadAssessment) opens them in a fixed order.

#include "ReportTable.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <optional>

namespace ovantis {

// The person's age at an assessment, over a person j joined with the assessment i (qavo_id): the
// age saved with the assessment, or the person's for an assessment that has none.
inline const QString kAgeAtAssessment = QStringLiteral("coalesce(i.nianl, j.nianl)");

class TRpDM : public ReportDatasets
{
public:
    explicit TRpDM(const QString& connectionName);

    // Datasets, named as the report data module names them.
    ReportTable ADOQue_dw;       // the assessment centre
    ReportTable ADODS_jbxx;      // the person (entry date as "yyyy-mm-dd" in lrrq)
    ReportTable ADODS_jbxx_mqzk; // current status and family history
    ReportTable ADODS_RPssyy;    // diet section with the ten calculated judgements
    // The person joined with a section; nianl is the age at the assessment.
    ReportTable ADODS_jbxx_tgjc; // person joined with the examination section
    ReportTable ADODS_jbxx_ydfs; // person joined with the exercise section
    ReportTable ADODS_jbxx_shfs; // person joined with the lifestyle section, xiy_pd, yinj_pd
    ReportTable ADODS_RPgxyjb;   // blood-pressure grading rows (qavo_gxy)
    ReportTable ADODS_gxy_ts;    // advice rows of the grade

    bool openDw(QString* error);
    // The person; with qavoid, the age is the one saved with that assessment.
    bool openJbxx(const QString& bh, QString* error, std::optional<qint64> qavoid = {});
    bool openJbxxMqzk(const QString& bh, qint64 qavoid, QString* error);
    bool openRPssyy(const QString& bh, qint64 qavoid, QString* error);
    bool openJbxxTgjc(qint64 qavoid, QString* error);
    bool openJbxxYdfs(qint64 qavoid, QString* error);
    bool openJbxxShfs(qint64 qavoid, QString* error);
    // Opening the grading dataset grades the blood pressure of ADODS_jbxx_tgjc, rewrites
    // qavo_gxy and opens ADODS_gxy_ts on the advice of the grade.
    bool openRPgxyjb(QString* error);

    // What the report sees of the current-status dataset: the row reread with every unchecked
    // disease ("0") blank. The stored answers and ADODS_jbxx_mqzk keep their "0".
    bool frxDB_jbxx_mqzkOpen(ReportTable* out, QString* error);

    using ReportDatasets::close;
    using ReportDatasets::isOpen;

private:
    bool run(ReportTable& dataset, const QString& name, const QString& sql,
             const QVariantMap& params, QString* error);
    bool ADODS_RPgxyjbBeforeOpen(QString* error);
    void ADODS_RPssyyCalcFields();
    void ADODS_jbxx_shfsCalcFields();

    QString m_mqzkBh;
    qint64 m_mqzkQavoid = 0;
};

// Puts the rows of a result table into the order of the labels in one of its fields.
void sortByLabel(ReportTable& t, const QString& field, const QStringList& order);

} // namespace ovantis
