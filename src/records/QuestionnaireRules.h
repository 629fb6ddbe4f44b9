#pragma once
// What is stamped and derived on questionnaire rows: new-row defaults, the exercise verdict
// and the body-mass index.

#include <QHash>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace ovantis::records {

// Sets the tick boxes of a new current-status or lifestyle row to "0"; other sections have
// no defaults.
void applyNewRowDefaults(const QString& table, QSqlRecord& row);

// Exercise verdict from the type (duanlfs) and weekly frequency (duanlcs): NULL when there is
// no type, the table's verdict for a known pair, otherwise `current` unchanged.
QVariant exerciseGrading(const QVariant& duanlfs, const QVariant& duanlcs, const QVariant& current);

// The first five characters of a number's general text, as a number: 22.857142... gives
// 22.85, 19.53125 gives 19.53, 25 stays 25 (digits are cut, not rounded).
QString firstFiveCharacters(double value);
double cutToFiveCharacters(double value);

// weight / height², cut to five characters; NULL when a value is missing or height is zero.
QVariant bodyMassIndex(const QVariant& sheng, const QVariant& tiz);

// The required examination values (体格检查) that are missing from texts (column -> text as
// entered; a text that is no number counts as missing), in the order they are reported: the
// checks stop at the first missing value, except that a missing 总胆固醇 is reported together
// with the next one.
QStringList missingRequired(const QHash<QString, QString>& texts);

} // namespace ovantis::records
