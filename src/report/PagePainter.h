#pragma once
// Paints a prepared page onto any painter: the preview, a printer, a PDF writer.

#include "PageModel.h"

#include <functional>

class QPainter;

namespace ovantis::report {

// Draws the page so that the paper fills target (device coordinates of the painter). The
// painter is scaled to layout units and fonts carry pixel sizes in those units, so text has the
// same size on every device. Nothing is drawn outside the items (no paper background).
void paintPage(QPainter& painter, const PageModel& page, const QRectF& target);

// Where an image item's picture goes (layout units): its rectangle, or the largest rectangle of
// the picture's shape inside it when the item keeps the aspect ratio.
QRectF imageTarget(const DisplayItem& item);

// The underline, strike-out and overline bars of a glyph run drawn at origin (layout units).
QList<QRectF> textDecorations(const QGlyphRun& run, const QPointF& origin);

// Where a device that keeps text as text takes the texts of a chart: glyph runs at origin
// (painter coordinates), drawn with the painter's pen, transformation and clip.
using ChartTextSink = std::function<void(QPainter& painter, const QPointF& origin,
                                         const QList<QGlyphRun>& runs, QStringView text)>;

// A chart into rect (layout units): white background, value axis, one bar per entry or, for a
// line chart, one line per series over the categories with its band shaded. Its texts are drawn
// as glyph runs, or handed to sink when one is given.
void paintChart(QPainter& painter, const ChartData& chart, const QRectF& rect,
                const ChartTextSink& sink = {});

} // namespace ovantis::report
