#pragma once
// One cell of the CSV files the program writes (statistics export, recall list, the audit
// trail): what a spreadsheet opens must never run as a formula.

#include <QString>

namespace ovantis {

// A text whose first character, after any blanks, tabs or line breaks, is = + - or @ and which is
// no number gets a leading apostrophe, so a spreadsheet shows it as text. The result is quoted
// when it holds a comma, quote or line break.
QString csvCell(const QString& text);

} // namespace ovantis
