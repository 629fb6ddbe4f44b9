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

#include <functional>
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

// The due persons' latest assessment numbers, oldest first (by date, then number): the list
// without its details, one narrow statement that is quick for a whole register. Nothing with
// *error (Chinese) when the database fails.
std::optional<QList<qint64>> recallNumbers(QSqlDatabase db, int months, const QDate& today,
                                           QString* error);

// Reads the rows of listed assessment numbers: person, contact details, date and findings.
// The reference ranges are read once when it is made; the findings' texts are kept between
// reads, so that reading a long list a part at a time costs no more than reading it at once.
class RecallReader
{
public:
    // Nothing with *error when the reference ranges cannot be read.
    static std::unique_ptr<RecallReader> make(QSqlDatabase db, QString* error);
    ~RecallReader();

    // The rows of numbers in their order; a number no longer in the database (deleted since it
    // was listed) has no row. Nothing with *error when the database fails. progress, when
    // given, is told how many numbers are done before each part of a long list is read, and
    // ends the read (nothing, with "已取消。") when it answers false.
    std::optional<QList<RecallRow>> read(QSqlDatabase db, const QList<qint64>& numbers,
                                         const QDate& today, QString* error,
                                         const std::function<bool(qsizetype)>& progress = {});

private:
    struct Data;
    explicit RecallReader(std::unique_ptr<Data> data);
    std::unique_ptr<Data> d;
};

// UTF-8 CSV with a byte-order mark and a header row.
QByteArray recallCsv(const QList<RecallRow>& rows);

// The printed list; nothing with *error when the template cannot be read.
std::unique_ptr<report::Report> composeRecallReport(QSqlDatabase db, const QList<RecallRow>& rows,
                                                    int months, const QDate& today,
                                                    const QString& reportsDir, QString* error);

} // namespace ovantis::stats
