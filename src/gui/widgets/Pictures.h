#pragma once
// The picture lists of the windows: tool bar (32 x 32), navigation tree and page tabs (16 x 16).

#include <QIcon>

namespace ovantis::gui {

// 0 records, 1 query, 2 analysis, 3 survey, 4 quit, 5 questionnaire form
QIcon ImageL_tb(int index);
// 0 entry, 1 selected entry, 2 root
QIcon ImageL_tv(int index);
// 0 inactive tab, 1 active tab
QIcon ImageL_pg(int index);

} // namespace ovantis::gui
