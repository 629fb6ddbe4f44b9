#include "AppState.h"

namespace ovantis {

AppState& appState()
{
    static AppState state;
    return state;
}

} // namespace ovantis
