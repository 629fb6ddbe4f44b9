#pragma once
// Connects the data module's EditReferenceValue to the reference-value window: the window
// opens modally over the active window for the requested (table, column).

namespace ovantis {
class TDM;
}

namespace ovantis::gui {

void installReferenceEditor(TDM& dm);

} // namespace ovantis::gui
