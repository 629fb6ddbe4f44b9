#pragma once
// The setup window's show and hide animations: the window grows out of its centre when it
// opens and shrinks into its centre when it closes (a widening or narrowing visible area).

#include <functional>

class QWidget;

namespace ovantis::setup {

void expandFromCentre(QWidget* window, int milliseconds);
// Calls done once the window has shrunk to nothing.
void collapseToCentre(QWidget* window, int milliseconds, std::function<void()> done);

} // namespace ovantis::setup
