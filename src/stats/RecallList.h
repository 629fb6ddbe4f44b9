#pragma once
// The recall list: persons whose latest assessment is a chosen number of months old or older,
// with their contact details and the main findings of that assessment, so that the centre can
// invite them back. As rows, as CSV and as a printed report (reports/sfzh.xml).

#include "Report.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace ovantis::stats {

struct RecallRow
{
    QString bianh, xingm, xingb;
    QVariant nianl;
    QString lianxfs, tongxdz, youj, gongzdw; // telephone, address, e-mail, workplace
    qint64 qavoid = 0;
    QDateTime lastDate; // of the latest assessment
    int months = 0;     // whole months from it to today
    QString findings; // "1级高血压、总胆固醇偏高、吸烟"; or that nothing was abnormal
};

// The last day whose assessments are due on today: today less the months. A latest assessment
// on that day or before it is due; one on the day after is not yet.
QDate recallCutoff(const QDate& today, int months);

// Every person whose latest assessment (by date, then number) falls on or before the cutoff,
// oldest first. months is 1 to 120. Nothing with *error (Chinese) when the database fails.
std::optional<QList<RecallRow>> recallList(QSqlDatabase db, int months, const QDate& today,
                                           QString* error);

// UTF-8 CSV with a byte-order mark and a header row.
QByteArray recallCsv(const QList<RecallRow>& rows);

// The printed list; nothing with *error when the template cannot be read.
std::unique_ptr<report::Report> composeRecallReport(QSqlDatabase db, const QList<RecallRow>& rows,
                                                    int months, const QDate& today,
                                                    const QString& reportsDir, QString* error);

} // namespace ovantis::stats
