#pragma once
// Normal ranges of measured values kept in the dictionary qavo_sjzd, one row per
// (table name, column name).

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace ovantis {

struct ReferenceRange
{
    QVariant min; // null when the range is open below
    QVariant max; // null when the range is open above
    QString unit;
};

// Shortest decimal form of a bound: 90.00 gives "90", 5.68 stays "5.68"; null gives "".
QString boundText(const QVariant& bound);
// Lower bound, "-", upper bound and unit, joined without blanks ("90-140mmHg", "1.14-mmol/L").
QString displayText(const ReferenceRange& range);

// Reads the row; *exists tells whether there is one (an empty range is returned otherwise).
ReferenceRange loadReferenceRange(const QSqlDatabase& db, const QString& table,
                                  const QString& column, bool* exists = nullptr);
// The stored display text duiyz of the row, empty when there is none.
QString storedDisplayText(const QSqlDatabase& db, const QString& table, const QString& column);
// Width of the stored display text qavo_sjzd.duiyz.
inline constexpr int kReferenceTextWidth = 20;
// Why a range cannot be stored (a lower limit above the upper one, a display text too long for
// its column), or empty.
QString referenceRangeProblem(const ReferenceRange& range);
// Writes bounds, unit and display text, creating the row when it does not exist yet. A lower
// limit above the upper one, and a range whose display text would not fit its column, are
// refused (on both engines alike) with a message for the operator in *error; so is a failed
// write.
bool saveReferenceRange(const QSqlDatabase& db, const QString& table, const QString& column,
                        const ReferenceRange& range, QString* error);

} // namespace ovantis
