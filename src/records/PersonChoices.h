#pragma once
// The answers the person form offers for its drop-down fields, kept here because the analysis
// compares stored values against some of them (the occupation in the diabetes index).

#include <QStringList>

namespace ovantis::records {

// Occupations in the order the registration form lists them.
const QStringList& occupations();

} // namespace ovantis::records
