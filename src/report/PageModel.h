#pragma once
// A prepared page: display items in millimetres, ready to be painted onto any device. Texts are
// already broken into lines, so every device shows the same lines at the same places.

#include "Picture.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace ovantis::report {

// Lengths inside the page model's fonts and text positions are in layout units of 1/100 mm,
// which keeps integer font pixel sizes precise at every zoom and resolution.
constexpr double LayoutUnitsPerMm = 100.0;

struct ChartBar
{
    QString label;
    double value = 0.0;
    QColor color;
};

// One line of a line chart: a value per category (missing ones leave a gap that a dashed
// line bridges) and an optional band between two values, shaded behind the lines.
struct ChartSeries
{
    QString label;
    QColor color;
    std::vector<std::optional<double>> values;
    std::optional<double> bandMin, bandMax; // one side missing: the band reaches the axis end
};

struct ChartData
{
    enum class Kind
    {
        Bars,
        Lines
    };
    Kind kind = Kind::Bars;
    std::vector<ChartBar> bars;
    std::vector<QString> categories; // lines: the captions under the points
    std::vector<ChartSeries> series; // lines
    double axisMin = 0.0;
    double axisMax = 1.0;
    bool marks = false;
    QString markFormat; // number pattern of the marks; empty: up to two decimals
    QString title;
    QFont font; // pixel size in layout units
};

struct TextLine
{
    QString text;
    QPointF baseline; // layout units, page coordinates
    // The line as shaped when the page was laid out, glyph positions relative to the baseline
    // origin: every device paints these glyphs instead of shaping the text again. Empty for
    // texts laid out character by character (letter spacing), which are drawn as text.
    QList<QGlyphRun> glyphs;
};

struct DisplayItem
{
    enum class Kind
    {
        Text,
        Rect,
        Line,
        Image,
        Chart
    };
    Kind kind = Kind::Text;
    QRectF rect; // mm

    // text
    QFont font; // pixel size in layout units
    QColor color;
    QList<TextLine> lines;
    QColor fill;
    double borderPt = 0.0;
    QColor borderColor;

    // rect, line
    double radiusMm = 0.0;
    double penPt = 0.0;
    QColor penColor;
    QLineF lineMm;

    // image; jpeg: the picture's JPEG bytes when it came as JPEG (written into a PDF as they are,
    // and decoded only when a raster device paints the picture)
    Picture image;
    QByteArray jpeg;
    bool keepAspect = false;
    bool center = false;

    std::shared_ptr<const ChartData> chart;
};

struct PageModel
{
    QSizeF paperMm{210.0, 297.0};
    bool landscape = false;
    std::vector<DisplayItem> items;
};

} // namespace ovantis::report
