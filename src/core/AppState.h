#pragma once
// Process-wide values: the operator who logged in.

#include "Operators.h"

#include <QString>

namespace ovantis {

struct AppState
{
    Operator currentOperator; // empty until the login succeeds

    bool operatorIsAdministrator() const { return isAdministrator(currentOperator.code); }
};

AppState& appState();

} // namespace ovantis
