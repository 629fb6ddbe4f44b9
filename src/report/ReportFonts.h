#pragma once
// Fonts of report texts: the family names templates use (宋体, 黑体, 隶书, 方正大黑简体) resolved
// to the installed CJK fonts, set explicitly on every text and chart label so that the PDF embeds
// the same font the preview shows.

#include "ReportTemplate.h"

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QRawFont>

namespace ovantis::report {

// A font for layout and painting: pixel size in layout units (1/100 mm), hinting off.
QFont reportFont(const FontSpec& fontSpec);

// A line of text shaped in font, glyph positions relative to the baseline origin (as the page
// model keeps them).
QList<QGlyphRun> shapeText(const QString& text, const QFont& font);

// True when the face behind a glyph run was asked for bold but has no bold of its own. Such runs
// are drawn as their outlines, filled and stroked syntheticBoldWidth() wide, on every device
// (raster painters would show them regular, PDF viewers bold).
bool isSyntheticBold(const QRawFont& font);
double syntheticBoldWidth(const QRawFont& font);
// The same face at the same size without synthetic bold (its glyphs are the same); an invalid
// font when the face cannot be had that way.
QRawFont plainFace(const QRawFont& font);

} // namespace ovantis::report
