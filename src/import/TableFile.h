#pragma once
// A table in a file as a laboratory's system or a spreadsheet program saves it: CSV (UTF-8 with
// or without byte-order mark, or GB18030 as Chinese Windows writes it) or XLSX (its first
// worksheet). The cells come back as text, as the file holds them; what they mean is the
// caller's business. A file that is damaged, is no table or is too large is refused with a
// Chinese message, never half read.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ovantis::import {

// The limits of a file that is read: anything larger is refused.
inline constexpr qint64 kMaxFileBytes = 100LL * 1024 * 1024;
inline constexpr qint64 kMaxXmlPartBytes = 200LL * 1024 * 1024; // one part of an XLSX, unpacked
inline constexpr int kMaxRows = 100000;                         // after the header
inline constexpr int kMaxColumns = 500;
// Cells that hold something: each costs memory, and the row and column limits alone would let a
// file within 100 MB ask for gigabytes.
inline constexpr qint64 kMaxCells = 10000000;

struct SheetData
{
    QStringList header;      // the first row that is not empty, each cell trimmed
    QList<QStringList> rows; // the rows after it; rows whose cells are all blank are skipped
    QList<int> lines;        // per row: the line in the file (CSV: the line where the record
                             // starts, 1-based) or the sheet's row number (XLSX)
    QString encoding;        // "UTF-8", "UTF-8 BOM", "GB18030" or "XLSX", shown to the operator
};
// The header loses its empty cells at the end. Every row has at least as many cells as the
// header (blank ones added); it has more only when a cell past the header holds something.

// .xlsx is read as XLSX, any other file as CSV. nullopt with a Chinese *error when the file
// cannot be read or is refused.
std::optional<SheetData> readTableFile(const QString& path, QString* error);
// Text of a CSV file: the encoding found as above; the separator (comma, semicolon or tab) is
// the one the header line holds most often outside quotes. Quoted cells may hold separators,
// doubled quotes and line breaks; lines may end in CR LF, LF or CR.
std::optional<SheetData> readCsv(const QByteArray& bytes, QString* error);
// The first worksheet of an XLSX workbook. A number comes as stored, a formula as its last
// result, a truth value as 0 or 1, an error value as an empty cell.
std::optional<SheetData> readXlsx(const QString& path, QString* error);

// A blank table with only the header for the operator to fill in: .csv (UTF-8 with byte-order
// mark, comma) or .xlsx (one sheet, the header bold). Written whole or not at all; false with a
// Chinese *error otherwise, also for any other extension.
bool writeTemplate(const QString& path, const QStringList& header, QString* error);

} // namespace ovantis::import
