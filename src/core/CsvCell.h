#pragma once
// One cell of the CSV files the program writes (statistics export, recall list, the audit
// trail): what a spreadsheet opens must never run as a formula.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace ovantis {

// A text whose first character, after any blanks, tabs or line breaks, is = + - or @ and which is
// no number gets a leading apostrophe, so a spreadsheet shows it as text. The result is quoted
// when it holds a comma, quote or line break.
QString csvCell(const QString& text);

// A whole CSV file as the program saves its lists: UTF-8 with a byte-order mark (so spreadsheet
// programs read the Chinese), the header line, then one line per row, every cell through csvCell,
// lines ended by CR LF.
QByteArray csvDocument(const QStringList& header, const QList<QStringList>& rows);

} // namespace ovantis
