#pragma once
// Physiological ranges of the measured values and the person's age: what a person can have,
// not what is healthy. A value outside its range is a typing or unit error (a height typed in
// centimetres where metres are asked). Number boxes refuse such a value; text boxes whose
// answer the analysis reads as a number only warn, since they have always taken free text.

#include <QString>

#include <optional>

namespace ovantis::records {

struct PlausibleRange
{
    QString table; // qavo_jbxx, qavo_tgjc, ...
    QString column;
    QString caption; // as the window names the value
    double min = 0;
    double max = 0;
    int decimals = 0; // places shown in the range text; 0 = shortest form
    QString unit;
    bool warnOnly = false; // a text box: warn and save
};

// The range of a column, or nullptr when it has none.
const PlausibleRange* plausibleRange(const QString& table, const QString& column);

// "0.50-2.50 m", "0-120 岁"
QString rangeText(const PlausibleRange& range);

// The value of a number box's text: nullopt when the text does not read as a number (a lone
// "." among others). Blanks around it do not count.
std::optional<double> numberFromText(const QString& text);

// Empty when the text is acceptable (empty, or a number inside the range); otherwise the
// operator's message naming the range and its unit. For a text box whose answer is no number
// at all the message says so.
QString implausibleValueMessage(const PlausibleRange& range, const QString& text);

} // namespace ovantis::records
