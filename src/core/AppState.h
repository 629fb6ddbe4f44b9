#pragma once
// Process-wide values: the operator who logged in, and the record number handed from the
// create window to the questionnaire.

#include "Operators.h"

#include <QString>

namespace ovantis {

struct AppState
{
    Operator currentOperator; // empty until the login succeeds
    QString pendingRecordNumber;

    bool operatorIsAdministrator() const { return isAdministrator(currentOperator.code); }
};

AppState& appState();

} // namespace ovantis
