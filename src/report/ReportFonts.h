#pragma once
// Fonts of report texts: the family names templates use (宋体, 黑体, 隶书, 方正大黑简体) resolved
// to the installed CJK fonts, set explicitly on every text and chart label so that the PDF embeds
// the same font the preview shows.

#include "ReportTemplate.h"

#include <QFont>

namespace ovantis::report {

// A font for layout and painting: pixel size in layout units (1/100 mm), hinting off.
QFont reportFont(const FontSpec& fontSpec);

} // namespace ovantis::report
