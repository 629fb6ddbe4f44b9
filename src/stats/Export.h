#pragma once
// Export of the matching assessments, one row per assessment with every answer and every
// computed result, as CSV (UTF-8 with a byte-order mark, so spreadsheet programs read the
// Chinese) or as an XLSX workbook. De-identified, the export leaves out the name, identity
// number, addresses, telephone and photo, and gives a pseudonym in place of the record number:
// a keyed hash whose secret is made once per database and kept in it, so pseudonyms stay the
// same from one export to the next and cannot be turned back without the database.

#include "Statistics.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace ovantis::stats {

enum class ExportFormat
{
    Csv,
    Xlsx
};

// One CSV field, as csvCell makes it (never read as a formula), in UTF-8.
QByteArray csvField(const QString& s);

// By the file name's suffix (.csv or .xlsx, any case); nothing for another one.
std::optional<ExportFormat> exportFormatOf(const QString& path);

struct ExportOutcome
{
    bool ok = false;
    bool cancelled = false; // nothing was written
    qint64 rows = 0;
    QString error; // Chinese
};

// Writes the export through the checked file writer: a failure or Cancel leaves an earlier file
// as it was.
ExportOutcome exportAssessments(QSqlDatabase db, const Criteria& c, const QString& path,
                                bool deidentify, const Progress& progress = {});

// The database's pseudonym secret, made (in a write transaction) on first use.
std::optional<QByteArray> pseudonymSecret(QSqlDatabase db, QString* error);
// Pseudonym of a record number under a secret; record numbers that differ only in letter case
// (the same person) get the same pseudonym.
QString pseudonym(const QByteArray& secret, const QString& bianh);

} // namespace ovantis::stats
