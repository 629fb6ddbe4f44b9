#pragma once
// Process-wide values: the operator who logged in, the record number handed from the
// create window to the questionnaire, and the questionnaire's entry mode.

#include "Operators.h"

#include <QString>

namespace ovantis {

enum class EntryMode
{
    None,
    New,
    Stored
};

struct AppState
{
    Operator currentOperator; // empty until the login succeeds
    QString pendingRecordNumber;
    EntryMode entryMode = EntryMode::None;

    bool operatorIsAdministrator() const { return isAdministrator(currentOperator.code); }
};

AppState& appState();

} // namespace ovantis
