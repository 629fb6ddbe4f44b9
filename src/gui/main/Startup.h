#pragma once
// Process start: splash, main window, data modules, login; the message loop only after an
// accepted login.

class QApplication;

namespace ovantis::gui {

int runProgram(QApplication& app);

} // namespace ovantis::gui
