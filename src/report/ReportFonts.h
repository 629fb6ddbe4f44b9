#pragma once
// Fonts of report texts: the family names templates use (宋体, 黑体, 隶书, 方正大黑简体) resolved
// to the installed CJK fonts, set explicitly on every text and chart label so that the PDF embeds
// the same font the preview shows.

#include "ReportTemplate.h"

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QRawFont>

#include <optional>
#include <vector>

namespace ovantis::report {

// A font for layout and painting: pixel size in layout units (1/100 mm), hinting off.
QFont reportFont(const FontSpec& fontSpec);

// A line of text shaped in font, glyph positions relative to the baseline origin (as the page
// model keeps them).
QList<QGlyphRun> shapeText(const QString& text, const QFont& font);

// Report texts are Chinese, Latin, digits and punctuation: one glyph per character, no
// ligatures, no kerning, nothing reordered. Such a text is measured from the faces' own
// character maps and advance tables, read once per thread, instead of running it through a
// text shaper; the result is what Qt's layout gives for it.
struct PlainShape
{
    std::vector<quint32> glyphs;  // one per UTF-16 unit of the text
    std::vector<double> advances; // layout units
    std::vector<quint8> faces;    // index into fonts
    std::vector<QRawFont> fonts;  // the faces that hold the glyphs, at the font's size
    double ascent = 0.0, descent = 0.0;
    bool underline = false, strikeOut = false, overline = false;
};

// The text measured as above; nothing when it needs a shaper (a script that joins or reorders,
// combining marks, tabs and controls, characters outside the basic plane, a character none of
// the font's faces has, a font without a pixel size).
std::optional<PlainShape> shapePlain(QStringView text, const QFont& font);

// The glyph runs of [from, to) of a plain shape, placed from the baseline origin.
QList<QGlyphRun> plainGlyphRuns(const PlainShape& shape, qsizetype from, qsizetype to);

// A line of a plain text: [from, to) without the spaces that end it, and its width (the
// text's last line measures its trailing spaces too, as Qt's layout does).
struct PlainLine
{
    qsizetype from = 0, to = 0;
    double width = 0.0;
};

// A plain text broken into lines no wider than width as Qt's layout breaks them: at the break
// opportunities of the Unicode line-breaking rules and after breakable spaces, a word wider than
// the line anywhere; spaces ending a line take no room. One line when width is 0 or less.
std::vector<PlainLine> breakPlain(QStringView text, const PlainShape& shape, double width);

// Ascent and height of a line in font (a line without text included), as the layout spaces
// lines.
struct LineMetrics
{
    double ascent = 0.0, height = 0.0;
};
LineMetrics lineMetrics(const QFont& font);

// True when the face behind a glyph run was asked for bold but has no bold of its own. Such runs
// are drawn as their outlines, filled and stroked syntheticBoldWidth() wide, on every device
// (raster painters would show them regular, PDF viewers bold).
bool isSyntheticBold(const QRawFont& font);
double syntheticBoldWidth(const QRawFont& font);
// The same face at the same size without synthetic bold (its glyphs are the same); an invalid
// font when the face cannot be had that way.
QRawFont plainFace(const QRawFont& font);

} // namespace ovantis::report
