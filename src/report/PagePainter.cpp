/*
 * Draws a prepared page's display items with a QPainter in layout units, so every device gets the
 * same drawing. paintPage scales the painter so the paper width fills the target. It then draws
 * each item by kind: text through drawGlyphs (which paints decorations and synthetic bold itself),
 * rectangles, lines, images placed by imageTarget, and charts through paintChart. paintChart wraps
 * the chart font and the optional sink in a ChartTexts. It lays out the background and title
 * (chartArea), axis room (reserveAxisRoom) and grid (valueGrid), then draws bars itself or hands
 * line charts to paintLineChart. Each chart routine saves the painter before clipping and restores
 * it at the end.
 */
#include "PagePainter.h"

#include "ReportFonts.h"
#include "TextExpression.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>

namespace ovantis::report {

namespace {

// Millimetres to layout units: every millimetre rectangle, line end and corner radius on the page
// is multiplied by this factor.
constexpr double U = LayoutUnitsPerMm;

// Points to layout units through millimetres: 1 pt is 25.4/72 mm, so a 0.4 pt grid line is about
// 0.141 mm times U.
double ptToUnits(double pt)
{
    return pt * 25.4 / 72.0 * U;
}

QRectF units(const QRectF& mm)
{
    // Position and size scale alike, so a 10 x 5 mm box at (2, 3) mm becomes (2U, 3U, 10U, 5U).
    return QRectF(mm.left() * U, mm.top() * U, mm.width() * U, mm.height() * U);
}

QPen pen(double pt, const QColor& color)
{
    // Mitre joins and flat caps keep rectangle corners square and make lines end exactly at their
    // end points instead of half a pen width beyond.
    QPen p(color, ptToUnits(pt));
    p.setJoinStyle(Qt::MiterJoin);
    p.setCapStyle(Qt::FlatCap);
    return p;
}

// The text of a chart value: a given format is left to formatValue; otherwise a whole value prints
// as an integer and any other with at most two decimals.
QString markText(double v, const QString& format = QString())
{
    if (!format.isEmpty())
        return formatValue(v, format);
    // Values within 1e-9 of an integer print as that integer, so 3.0000000001 reads "3"; 2.5
    // reaches the line below as "2.50" and the trailing zero is stripped to "2.5".
    if (std::abs(v - std::round(v)) < 1e-9)
        return QString::number(qint64(std::llround(v)));
    // A decimal half stored in binary (108.255 as 108.25499...) rounds up, as the text beside
    // the chart rounds it.
    return QString::number(v * (1 + 1e-12), 'f', 2)
        .remove(QRegularExpression(QStringLiteral("0+$")));
}

void drawImage(QPainter& p, const DisplayItem& d)
{
    const QImage& image = d.image.image(); // a JPEG is decoded by its first paint
    // A null image draws nothing; otherwise the whole picture is scaled into the rectangle
    // imageTarget gives.
    if (!image.isNull())
        p.drawImage(imageTarget(d), image, QRectF(QPointF(0, 0), QSizeF(image.size())));
}

// A glyph run as every device shows it alike: the decorations drawn here (Qt draws them off
// the text on scaled painters); synthetic bold as outlines filled and stroked, on printers over
// the glyphs of the plain face so that the text stays text.
void drawGlyphs(QPainter& p, const QPointF& origin, const QGlyphRun& run, const QColor& color)
{
    const QRawFont font = run.rawFont();
    // The copy has every decoration flag cleared, so drawGlyphRun never adds its own bars; the
    // bars come from textDecorations, filled in the text colour.
    QGlyphRun plainRun = run;
    plainRun.setUnderline(false);
    plainRun.setStrikeOut(false);
    plainRun.setOverline(false);
    for (const QRectF& bar : textDecorations(run, origin))
        p.fillRect(bar, color);
    // A face whose boldness is real is drawn as an ordinary glyph run; only synthetic bold takes
    // the outline path below.
    if (!isSyntheticBold(font)) {
        p.drawGlyphRun(origin, plainRun);
        return;
    }
    // One path of every glyph outline, each moved to origin plus its position; the loop stops at
    // the shorter of the two lists.
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    QPainterPath path;
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
        path.addPath(font.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
    // Winding fill keeps overlapping contours filled instead of letting them cancel into holes.
    path.setFillRule(Qt::WindingFill);
    p.save();
    const QRawFont plain = plainFace(font);
    // On the raster engine (preview and images) the outlines are filled and stroked. On any other
    // engine with a valid plain face, the plain glyphs are drawn as text and an unfilled stroke
    // only thickens them.
    const bool raster = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster;
    if (!raster && plain.isValid()) {
        plainRun.setRawFont(plain);
        p.drawGlyphRun(origin, plainRun);
        p.setBrush(Qt::NoBrush);
    } else {
        p.setBrush(color);
    }
    // The stroke width comes from syntheticBoldWidth; round joins keep sharp outline corners from
    // spiking out.
    p.setPen(QPen(color, syntheticBoldWidth(font), Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(path);
    // Restoring drops the brush and pen set here, so the item's pen stays for its next lines.
    p.restore();
}

} // namespace

QList<QRectF> textDecorations(const QGlyphRun& run, const QPointF& origin)
{
    // A run without any decoration flag yields no bars.
    if (!run.underline() && !run.strikeOut() && !run.overline())
        return {};
    const QRawFont font = run.rawFont();
    // Each bar spans the run's bounding box horizontally and is at least one unit thick, centred
    // on its y.
    const QRectF box = run.boundingRect().translated(origin);
    const double thickness = std::max(1.0, font.lineThickness());
    QList<QRectF> bars;
    auto bar = [&](double y) {
        bars.append(QRectF(box.left(), y - thickness / 2, box.width(), thickness));
    };
    // With y growing downward the underline sits at underlinePosition from the baseline, the
    // strike-out a third of the ascent above it, and the overline a full ascent above. For a
    // baseline at 100 and ascent 30: strike-out at 90, overline at 70.
    if (run.underline())
        bar(origin.y() + font.underlinePosition());
    if (run.strikeOut())
        bar(origin.y() - font.ascent() / 3);
    if (run.overline())
        bar(origin.y() - font.ascent());
    return bars;
}

QRectF imageTarget(const DisplayItem& d)
{
    // Without keepAspect, or with a null image, the picture fills the whole item rectangle.
    QRectF target = units(d.rect);
    if (d.keepAspect && !d.image.isNull()) {
        // A 400 x 200 picture in a 100 x 100 target becomes 100 x 50. Centred, it is moved down by
        // (100 - 50) / 2 = 25; otherwise it stays at the top left.
        QSizeF s = QSizeF(d.image.size()).scaled(target.size(), Qt::KeepAspectRatio);
        QPointF topLeft = target.topLeft();
        if (d.center)
            topLeft +=
                QPointF((target.width() - s.width()) / 2, (target.height() - s.height()) / 2);
        target = QRectF(topLeft, s);
    }
    return target;
}

namespace {

// The value-axis ticks from axisMin to axisMax on a round step.
std::vector<double> axisTicks(const ChartData& c)
{
    const double range = c.axisMax - c.axisMin;
    // The step is a fifth of the range rounded up to 1, 2, 2.5, 5 or 10 times a power of ten. For
    // 0..130: 26 gives magnitude 10 and factor 2.6, so the step is 50 and the ticks are 0, 50,
    // 100.
    double step = range / 5.0;
    {
        const double mag = std::pow(10.0, std::floor(std::log10(step)));
        const double f = step / mag;
        step = (f <= 1 ? 1 : f <= 2 ? 2 : f <= 2.5 ? 2.5 : f <= 5 ? 5 : 10) * mag;
    }
    std::vector<double> ticks;
    // The small allowance keeps a last tick that lands on axisMax despite accumulated rounding; no
    // more than 50 ticks are made.
    for (double t = c.axisMin; t <= c.axisMax + step * 1e-6 && ticks.size() < 50; t += step)
        ticks.push_back(std::abs(t) < step * 1e-9 ? 0.0 : t);
    return ticks;
}

// The texts of a chart, measured from the fonts' own tables and drawn as glyph runs shaped once;
// a device that keeps text as text takes them through its sink. Texts that need Qt's shaper
// are drawn by the painter.
class ChartTexts
{
public:
    // The sink is held by reference, so it must outlive this object, as paintChart's parameter
    // does. The metrics belong to the current font and are renewed whenever the font changes.
    ChartTexts(QPainter& p, const QFont& font, const ChartTextSink& sink)
        : m_p(p), m_font(font), m_sink(sink), m_metrics(lineMetrics(font))
    {
    }

    double lineHeight() const { return m_metrics.height; }

    // Measures the same way draw places text: the sum of the shaped advances when shapePlain
    // succeeds, else Qt's font metrics.
    double width(const QString& text) const
    {
        if (const auto shape = shapePlain(text, m_font)) {
            double w = 0;
            for (double a : shape->advances)
                w += a;
            return w;
        }
        return QFontMetricsF(m_font).horizontalAdvance(text);
    }

    void setBold(bool bold)
    {
        m_font.setBold(bold);
        // The bold face may differ in height and ascent, which lineHeight and draw use.
        m_metrics = lineMetrics(m_font);
    }

    // text in box as QPainter::drawText places it: flags align it and may wrap it
    // (Qt::TextWordWrap).
    void draw(const QRectF& box, int flags, const QString& text)
    {
        // Text that shapePlain cannot take is drawn by the painter with its current pen and never
        // reaches the sink.
        const auto shape = shapePlain(text, m_font);
        if (!shape) {
            m_p.setFont(m_font);
            m_p.drawText(box, flags, text);
            return;
        }
        const std::vector<PlainLine> lines =
            breakPlain(text, *shape, flags & Qt::TextWordWrap ? box.width() : 0.0);
        // The lines form one block, aligned vertically as a whole: two lines of height 10 in a box
        // 30 high with AlignVCenter start 5 below the top.
        const double total = m_metrics.height * double(lines.size());
        double y = box.top();
        if (flags & Qt::AlignVCenter)
            y += (box.height() - total) / 2;
        else if (flags & Qt::AlignBottom)
            y += box.height() - total;
        for (const PlainLine& line : lines) {
            double x = box.left();
            if (flags & Qt::AlignHCenter)
                x += (box.width() - line.width) / 2;
            else if (flags & Qt::AlignRight)
                x += box.width() - line.width;
            // Each line's origin is its baseline: the line top plus the ascent.
            const QPointF origin(x, y + m_metrics.ascent);
            const QList<QGlyphRun> runs = plainGlyphRuns(*shape, line.from, line.to);
            // The sink receives the runs together with this line's slice of the text, so the
            // device can keep it as text; without a sink the runs are drawn with the painter's
            // pen.
            if (m_sink)
                m_sink(m_p, origin, runs, QStringView(text).mid(line.from, line.to - line.from));
            else
                for (const QGlyphRun& run : runs)
                    m_p.drawGlyphRun(origin, run);
            y += m_metrics.height;
        }
    }

private:
    QPainter& m_p;
    QFont m_font;
    const ChartTextSink& m_sink;
    LineMetrics m_metrics;
};

// The chart's white background, clipped to rect, and its centred bold title: the area left
// inside the margin below the title, which takes titleLines lines.
QRectF chartArea(QPainter& p, ChartTexts& texts, const ChartData& c, const QRectF& rect,
                 double titleLines)
{
    // The clip stays in force until the caller restores the painter; both chart painters save
    // before calling here.
    p.setClipRect(rect);
    p.fillRect(rect, Qt::white);
    const double lh = texts.lineHeight();
    const double gap = lh * 0.4;
    QRectF plot = rect.adjusted(gap, gap, -gap, -gap);
    if (!c.title.isEmpty()) {
        texts.setBold(true);
        p.setPen(Qt::black);
        // The title gets a box 1.2 lines high; titleLines (1.4 for line charts, 1.5 for bar
        // charts) decides how far below it the plot starts.
        texts.draw(QRectF(plot.left(), plot.top(), plot.width(), lh * 1.2),
                   Qt::AlignHCenter | Qt::AlignVCenter, c.title);
        texts.setBold(false);
        plot.setTop(plot.top() + lh * titleLines);
    }
    return plot;
}

// Room for the value labels left of the plot and two lines of category captions below it.
void reserveAxisRoom(QRectF& plot, const ChartTexts& texts, const std::vector<double>& ticks)
{
    const double lh = texts.lineHeight();
    double labelWidth = 0;
    for (double t : ticks)
        labelWidth = std::max(labelWidth, texts.width(markText(t)));
    // The left edge moves by the widest tick label plus a gap: for ticks 0, 50, 100 that is the
    // width of "100". The bottom gives up 2.2 lines for two caption lines.
    plot.setLeft(plot.left() + labelWidth + lh * 0.4);
    plot.setBottom(plot.bottom() - lh * 2.2);
}

// The grid line of each tick across the plot and its value left of the plot; yOf places a value.
template <typename Y>
void valueGrid(QPainter& p, ChartTexts& texts, const QRectF& rect, const QRectF& plot,
               const std::vector<double>& ticks, const QColor& gridColor, Y yOf)
{
    const double lh = texts.lineHeight();
    // Grid lines use the thin grid pen; the labels are then drawn in black.
    p.setPen(QPen(gridColor, ptToUnits(0.4)));
    for (double t : ticks)
        p.drawLine(QPointF(plot.left(), yOf(t)), QPointF(plot.right(), yOf(t)));
    p.setPen(Qt::black);
    for (double t : ticks)
        texts.draw(QRectF(rect.left(), yOf(t) - lh / 2, plot.left() - lh * 0.4 - rect.left(), lh),
                   Qt::AlignRight | Qt::AlignVCenter, markText(t));
}

// Lines over categories: the bands shaded first, then grid, lines, points and values.
void paintLineChart(QPainter& p, ChartTexts& texts, const ChartData& c, const QRectF& rect)
{
    // Everything set below, including the clip from chartArea, is undone by the matching restore.
    p.save();
    const double lh = texts.lineHeight();
    const double gap = lh * 0.4;
    QRectF plot = chartArea(p, texts, c, rect, 1.4);
    // legend: a short line and the label of each named series, in one centred row
    {
        // Each named series takes a sample line, a gap, its label and one line of spacing; unnamed
        // series get no legend entry.
        double width = 0;
        const double sample = lh * 1.6;
        for (const ChartSeries& s : c.series)
            if (!s.label.isEmpty())
                width += sample + gap + texts.width(s.label) + lh;
        if (width > 0) {
            // The row is centred on the plot and sits 0.6 lines below its top.
            double x = plot.center().x() - width / 2;
            const double y = plot.top() + lh * 0.6;
            for (const ChartSeries& s : c.series) {
                if (s.label.isEmpty())
                    continue;
                p.setPen(QPen(s.color, ptToUnits(1.2)));
                p.drawLine(QPointF(x, y), QPointF(x + sample, y));
                p.setPen(Qt::black);
                const double w = texts.width(s.label);
                texts.draw(QRectF(x + sample + gap, y - lh / 2, w + gap, lh),
                           Qt::AlignLeft | Qt::AlignVCenter, s.label);
                x += sample + gap + w + lh;
            }
            // The plot only moves down when a legend row was drawn.
            plot.setTop(plot.top() + lh * 1.3);
        }
    }
    const std::vector<double> ticks = axisTicks(c);
    reserveAxisRoom(plot, texts, ticks);
    // Value labels above the points need room over the top tick.
    if (c.marks)
        plot.setTop(plot.top() + lh * 1.1);
    // Nothing more is drawn when the axes leave no room or the value axis is empty or inverted;
    // this check comes before yOf divides by range.
    if (plot.width() <= 0 || plot.height() <= 0 || c.axisMax <= c.axisMin) {
        p.restore();
        return;
    }
    const double range = c.axisMax - c.axisMin;
    auto yOf = [&](double v) {
        // Values outside the axis are clamped to its ends. For an axis 0..100 on a plot with
        // bottom 500 and height 400, the value 25 lands at 500 - 0.25 * 400 = 400.
        v = std::clamp(v, c.axisMin, c.axisMax);
        return plot.bottom() - (v - c.axisMin) / range * plot.height();
    };
    // bands
    for (const ChartSeries& s : c.series) {
        // Bands are drawn first so every other layer covers them; a missing bound reaches to that
        // end of the axis.
        if (!s.bandMin && !s.bandMax)
            continue;
        const double top = yOf(s.bandMax.value_or(c.axisMax));
        const double bottom = yOf(s.bandMin.value_or(c.axisMin));
        // A band with no height, such as a minimum above the maximum, is skipped.
        if (bottom <= top)
            continue;
        QColor fill = s.color;
        fill.setAlpha(40);
        p.fillRect(QRectF(plot.left(), top, plot.width(), bottom - top), fill);
        QColor edge = s.color;
        edge.setAlpha(150);
        QPen dashed(edge, ptToUnits(0.5));
        dashed.setStyle(Qt::DashLine);
        p.setPen(dashed);
        // Dashed edges are drawn only for bounds actually given, not for the axis ends a missing
        // bound falls back to.
        if (s.bandMax)
            p.drawLine(QPointF(plot.left(), top), QPointF(plot.right(), top));
        if (s.bandMin)
            p.drawLine(QPointF(plot.left(), bottom), QPointF(plot.right(), bottom));
    }
    valueGrid(p, texts, rect, plot, ticks, QColor(0xd8, 0xd8, 0xd8), yOf);
    // category captions
    const int n = int(c.categories.size());
    // Each category owns an equal slot and its points sit at the slot centre: a width of 300 with
    // 3 categories gives centres at left + 50, 150 and 250.
    const double slot = n > 0 ? plot.width() / n : plot.width();
    auto xOf = [&](int i) { return plot.left() + slot * (i + 0.5); };
    for (int i = 0; i < n; ++i)
        texts.draw(QRectF(plot.left() + slot * i, plot.bottom() + gap * 0.5, slot, lh * 2.1),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, c.categories[size_t(i)]);
    // lines: solid between neighbouring values, dashed across missing ones
    const double radius = lh * 0.22;
    for (const ChartSeries& s : c.series) {
        QPen solid(s.color, ptToUnits(1.2));
        solid.setCapStyle(Qt::RoundCap);
        solid.setJoinStyle(Qt::RoundJoin);
        QPen dashed = solid;
        dashed.setStyle(Qt::DashLine);
        // previous holds the index of the last present value. With values at 0, 1 and 3, a solid
        // line joins 0 and 1, and a dashed line joins 1 and 3 across the gap.
        int previous = -1;
        // Values beyond the last category are ignored.
        for (int i = 0; i < int(s.values.size()) && i < n; ++i) {
            if (!s.values[size_t(i)])
                continue;
            if (previous >= 0) {
                p.setPen(i == previous + 1 ? solid : dashed);
                p.drawLine(QPointF(xOf(previous), yOf(*s.values[size_t(previous)])),
                           QPointF(xOf(i), yOf(*s.values[size_t(i)])));
            }
            previous = i;
        }
    }
    // Points are drawn in a second pass so they cover every series' lines.
    for (const ChartSeries& s : c.series) {
        for (int i = 0; i < int(s.values.size()) && i < n; ++i) {
            if (!s.values[size_t(i)])
                continue;
            const QPointF at(xOf(i), yOf(*s.values[size_t(i)]));
            // The white rim sets each point off from the lines through it.
            p.setPen(QPen(Qt::white, ptToUnits(0.6)));
            p.setBrush(s.color);
            p.drawEllipse(at, radius, radius);
            p.setBrush(Qt::NoBrush);
            if (c.marks) {
                // Value labels take a darker shade of the series colour and sit one line above the
                // point.
                p.setPen(s.color.darker(130));
                const QString text = markText(*s.values[size_t(i)], c.markFormat);
                const double w = texts.width(text) + gap;
                texts.draw(QRectF(at.x() - w / 2, at.y() - radius - lh * 1.1, w, lh),
                           Qt::AlignCenter, text);
            }
        }
    }
    // axes
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), ptToUnits(0.6)));
    // The axes are drawn last, over bands, grid and data.
    p.drawLine(QPointF(plot.left(), plot.top()), QPointF(plot.left(), plot.bottom()));
    p.drawLine(QPointF(plot.left(), plot.bottom()), QPointF(plot.right(), plot.bottom()));
    p.restore();
}

} // namespace

void paintChart(QPainter& p, const ChartData& c, const QRectF& rect, const ChartTextSink& sink)
{
    // The text helper lives for the whole chart and carries the chart font and the sink into every
    // text drawn.
    ChartTexts texts(p, c.font, sink);
    if (c.kind == ChartData::Kind::Lines) {
        paintLineChart(p, texts, c, rect);
        return;
    }
    p.save();
    const double lh = texts.lineHeight();
    const double gap = lh * 0.4;
    QRectF plot = chartArea(p, texts, c, rect, 1.5);
    const std::vector<double> ticks = axisTicks(c);
    reserveAxisRoom(plot, texts, ticks);
    const double range = c.axisMax - c.axisMin;
    if (c.marks)
        plot.setTop(plot.top() + lh * 1.4);
    if (plot.width() <= 0 || plot.height() <= 0) {
        p.restore();
        return;
    }
    auto yOf = [&](double v) {
        v = std::clamp(v, c.axisMin, c.axisMax);
        return plot.bottom() - (v - c.axisMin) / range * plot.height();
    };
    valueGrid(p, texts, rect, plot, ticks, QColor(0xd0, 0xd0, 0xd0), yOf);
    // bars
    const int n = int(c.bars.size());
    if (n > 0) {
        // Each bar takes 60% of its slot, centred: a slot of 50 gives a bar 30 wide starting 10
        // into the slot.
        const double slot = plot.width() / n;
        const double barW = slot * 0.6;
        for (int i = 0; i < n; ++i) {
            const ChartBar& b = c.bars[size_t(i)];
            const double x = plot.left() + slot * i + (slot - barW) / 2;
            // Bars grow from zero, so negative values extend downward. Because yOf clamps, bars
            // start at the plot bottom when the axis begins above zero.
            const double y0 = yOf(0.0), y1 = yOf(b.value);
            // min and max order the corners so the rectangle is valid whichever way the bar grows.
            const QRectF bar(QPointF(x, std::min(y0, y1)), QPointF(x + barW, std::max(y0, y1)));
            p.setPen(QPen(b.color.darker(140), ptToUnits(0.4)));
            p.setBrush(b.color);
            p.drawRect(bar);
            p.setBrush(Qt::NoBrush);
            p.setPen(Qt::black);
            if (!b.label.isEmpty())
                texts.draw(
                    QRectF(plot.left() + slot * i, plot.bottom() + gap * 0.5, slot, lh * 2.1),
                    Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, b.label);
            if (c.marks) {
                const QString text = markText(b.value, c.markFormat);
                const double w = texts.width(text) + gap;
                // The value box sits just above the bar top, 1.1 lines high and as wide as its
                // text plus a gap.
                const QRectF box(x + barW / 2 - w / 2, bar.top() - lh * 1.25, w, lh * 1.1);
                p.setPen(QPen(QColor(0x80, 0x80, 0x80), ptToUnits(0.4)));
                p.setBrush(QColor(0xff, 0xff, 0xe1));
                p.drawRect(box);
                p.setBrush(Qt::NoBrush);
                p.setPen(Qt::black);
                texts.draw(box, Qt::AlignCenter, text);
            }
        }
    }
    // axes
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), ptToUnits(0.6)));
    p.drawLine(QPointF(plot.left(), plot.top()), QPointF(plot.left(), plot.bottom()));
    // The category axis runs through zero, or along the clamped edge when zero is outside the
    // axis.
    p.drawLine(QPointF(plot.left(), yOf(0.0)), QPointF(plot.right(), yOf(0.0)));
    p.restore();
}

void paintPage(QPainter& p, const PageModel& page, const QRectF& target)
{
    // A page or target without width draws nothing.
    if (page.paperMm.width() <= 0 || target.width() <= 0)
        return;
    p.save();
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                     QPainter::SmoothPixmapTransform);
    p.translate(target.topLeft());
    // Uniform scale from layout units to device units: for 210 mm paper drawn 840 device units
    // wide, s = 840 / (210 U) = 4 / U.
    const double s = target.width() / (page.paperMm.width() * U);
    p.scale(s, s);
    for (const DisplayItem& d : page.items) {
        switch (d.kind) {
        case DisplayItem::Kind::Text: {
            const QRectF r = units(d.rect);
            // Fill first, then border, then text, so the text lies on top.
            if (d.fill.isValid())
                p.fillRect(r, d.fill);
            if (d.borderPt > 0) {
                p.setPen(pen(d.borderPt, d.borderColor));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
            }
            if (!d.lines.isEmpty()) {
                p.setFont(d.font);
                p.setPen(d.color);
                for (const TextLine& l : d.lines) {
                    const QList<QGlyphRun> runs =
                        l.glyphs.isEmpty() ? shapeText(l.text, d.font) : l.glyphs;
                    for (const QGlyphRun& run : runs)
                        drawGlyphs(p, l.baseline, run, d.color);
                }
            }
            break;
        }
        case DisplayItem::Kind::Rect: {
            const QRectF r = units(d.rect);
            // A zero pen width means no outline, so a filled rectangle has no border.
            p.setPen(d.penPt > 0 ? pen(d.penPt, d.penColor) : QPen(Qt::NoPen));
            p.setBrush(d.fill.isValid() ? QBrush(d.fill) : QBrush(Qt::NoBrush));
            // The corner radius is given in millimetres and scaled like the rectangle.
            if (d.radiusMm > 0)
                p.drawRoundedRect(r, d.radiusMm * U, d.radiusMm * U);
            else
                p.drawRect(r);
            break;
        }
        case DisplayItem::Kind::Line:
            if (d.penPt > 0) {
                p.setPen(pen(d.penPt, d.penColor));
                p.drawLine(QLineF(d.lineMm.p1() * U, d.lineMm.p2() * U));
            }
            break;
        case DisplayItem::Kind::Image:
            drawImage(p, d);
            break;
        case DisplayItem::Kind::Chart:
            // A chart item without data is skipped; with no sink its texts are drawn as glyph
            // runs.
            if (d.chart)
                paintChart(p, *d.chart, units(d.rect));
            break;
        }
    }
    p.restore();
}

} // namespace ovantis::report
