#pragma once
// The Windows font names the windows ask for (宋体, 黑体, 隶书, 方正大黑简体) mapped onto the
// installed CJK fonts, and the program's default font.

class QApplication;

namespace ovantis::gui {

void installFontSubstitutions();
// Substitutions plus the default font 宋体 9 pt for the whole application.
void applyProgramFonts(QApplication& app);

} // namespace ovantis::gui
