#include "Startup.h"

#include "TDM.h"
#include "widgets/Fonts.h"

#include <QApplication>

namespace ovantis::gui {

int runProgram(QApplication& app)
{
    applyProgramFonts(app);
    TDM dm;
    return 0;
}

} // namespace ovantis::gui
