#pragma once
// Keeps the mouse wheel from changing answers by accident: a drop-down or a number box takes the
// wheel only while it has the keyboard focus; otherwise the wheel scrolls the page under it.

class QCoreApplication;

namespace ovantis::gui {

// Installs the guard for every window of the program.
void installWheelGuard(QCoreApplication& app);

} // namespace ovantis::gui
