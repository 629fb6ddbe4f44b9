#include "PagePainter.h"

#include "ReportFonts.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>

namespace ovantis::report {

namespace {

constexpr double U = LayoutUnitsPerMm;

double ptToUnits(double pt)
{
    return pt * 25.4 / 72.0 * U;
}

QRectF units(const QRectF& mm)
{
    return QRectF(mm.left() * U, mm.top() * U, mm.width() * U, mm.height() * U);
}

QPen pen(double pt, const QColor& color)
{
    QPen p(color, ptToUnits(pt));
    p.setJoinStyle(Qt::MiterJoin);
    p.setCapStyle(Qt::FlatCap);
    return p;
}

QString markText(double v)
{
    if (std::abs(v - std::round(v)) < 1e-9)
        return QString::number(qint64(std::llround(v)));
    return QString::number(v, 'f', 2).remove(QRegularExpression(QStringLiteral("0+$")));
}

void drawImage(QPainter& p, const DisplayItem& d)
{
    p.drawImage(imageTarget(d), d.image, QRectF(QPointF(0, 0), QSizeF(d.image.size())));
}

// A glyph run as every device shows it alike: the decorations drawn here (Qt draws them off
// the text on scaled painters); synthetic bold as outlines filled and stroked, on printers over
// the glyphs of the plain face so that the text stays text.
void drawGlyphs(QPainter& p, const QPointF& origin, const QGlyphRun& run, const QColor& color)
{
    const QRawFont font = run.rawFont();
    QGlyphRun plainRun = run;
    plainRun.setUnderline(false);
    plainRun.setStrikeOut(false);
    plainRun.setOverline(false);
    for (const QRectF& bar : textDecorations(run, origin))
        p.fillRect(bar, color);
    if (!isSyntheticBold(font)) {
        p.drawGlyphRun(origin, plainRun);
        return;
    }
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    QPainterPath path;
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
        path.addPath(font.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
    path.setFillRule(Qt::WindingFill);
    p.save();
    const QRawFont plain = plainFace(font);
    const bool raster = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster;
    if (!raster && plain.isValid()) {
        plainRun.setRawFont(plain);
        p.drawGlyphRun(origin, plainRun);
        p.setBrush(Qt::NoBrush);
    } else {
        p.setBrush(color);
    }
    p.setPen(QPen(color, syntheticBoldWidth(font), Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(path);
    p.restore();
}

} // namespace

QList<QRectF> textDecorations(const QGlyphRun& run, const QPointF& origin)
{
    if (!run.underline() && !run.strikeOut() && !run.overline())
        return {};
    const QRawFont font = run.rawFont();
    const QRectF box = run.boundingRect().translated(origin);
    const double thickness = std::max(1.0, font.lineThickness());
    QList<QRectF> bars;
    auto bar = [&](double y) {
        bars.append(QRectF(box.left(), y - thickness / 2, box.width(), thickness));
    };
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
    QRectF target = units(d.rect);
    if (d.keepAspect && !d.image.isNull()) {
        QSizeF s = QSizeF(d.image.size()).scaled(target.size(), Qt::KeepAspectRatio);
        QPointF topLeft = target.topLeft();
        if (d.center)
            topLeft +=
                QPointF((target.width() - s.width()) / 2, (target.height() - s.height()) / 2);
        target = QRectF(topLeft, s);
    }
    return target;
}

void paintChart(QPainter& p, const ChartData& c, const QRectF& rect)
{
    p.save();
    p.setClipRect(rect);
    p.fillRect(rect, Qt::white);
    p.setFont(c.font);
    const QFontMetricsF fm(c.font);
    const double lh = fm.height();
    const double gap = lh * 0.4;

    QRectF plot = rect.adjusted(gap, gap, -gap, -gap);
    if (!c.title.isEmpty()) {
        QFont bold = c.font;
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(Qt::black);
        p.drawText(QRectF(plot.left(), plot.top(), plot.width(), lh * 1.2),
                   Qt::AlignHCenter | Qt::AlignVCenter, c.title);
        p.setFont(c.font);
        plot.setTop(plot.top() + lh * 1.5);
    }
    // ticks of the value axis
    const double range = c.axisMax - c.axisMin;
    double step = range / 5.0;
    {
        const double mag = std::pow(10.0, std::floor(std::log10(step)));
        const double f = step / mag;
        step = (f <= 1 ? 1 : f <= 2 ? 2 : f <= 2.5 ? 2.5 : f <= 5 ? 5 : 10) * mag;
    }
    std::vector<double> ticks;
    for (double t = c.axisMin; t <= c.axisMax + step * 1e-6 && ticks.size() < 50; t += step)
        ticks.push_back(t);
    double labelWidth = 0;
    for (double t : ticks)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(markText(t)));
    plot.setLeft(plot.left() + labelWidth + gap);
    plot.setBottom(plot.bottom() - lh * 2.2); // two lines of category captions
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
    // grid and axis labels
    p.setPen(QPen(QColor(0xd0, 0xd0, 0xd0), ptToUnits(0.4)));
    for (double t : ticks)
        p.drawLine(QPointF(plot.left(), yOf(t)), QPointF(plot.right(), yOf(t)));
    p.setPen(Qt::black);
    for (double t : ticks)
        p.drawText(QRectF(rect.left(), yOf(t) - lh / 2, plot.left() - gap - rect.left(), lh),
                   Qt::AlignRight | Qt::AlignVCenter, markText(t));
    // bars
    const int n = int(c.bars.size());
    if (n > 0) {
        const double slot = plot.width() / n;
        const double barW = slot * 0.6;
        for (int i = 0; i < n; ++i) {
            const ChartBar& b = c.bars[size_t(i)];
            const double x = plot.left() + slot * i + (slot - barW) / 2;
            const double y0 = yOf(0.0), y1 = yOf(b.value);
            const QRectF bar(QPointF(x, std::min(y0, y1)), QPointF(x + barW, std::max(y0, y1)));
            p.setPen(QPen(b.color.darker(140), ptToUnits(0.4)));
            p.setBrush(b.color);
            p.drawRect(bar);
            p.setBrush(Qt::NoBrush);
            p.setPen(Qt::black);
            if (!b.label.isEmpty())
                p.drawText(
                    QRectF(plot.left() + slot * i, plot.bottom() + gap * 0.5, slot, lh * 2.1),
                    Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, b.label);
            if (c.marks) {
                const QString text = markText(b.value);
                const double w = fm.horizontalAdvance(text) + gap;
                const QRectF box(x + barW / 2 - w / 2, bar.top() - lh * 1.25, w, lh * 1.1);
                p.setPen(QPen(QColor(0x80, 0x80, 0x80), ptToUnits(0.4)));
                p.setBrush(QColor(0xff, 0xff, 0xe1));
                p.drawRect(box);
                p.setBrush(Qt::NoBrush);
                p.setPen(Qt::black);
                p.drawText(box, Qt::AlignCenter, text);
            }
        }
    }
    // axes
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), ptToUnits(0.6)));
    p.drawLine(QPointF(plot.left(), plot.top()), QPointF(plot.left(), plot.bottom()));
    p.drawLine(QPointF(plot.left(), yOf(0.0)), QPointF(plot.right(), yOf(0.0)));
    p.restore();
}

void paintPage(QPainter& p, const PageModel& page, const QRectF& target)
{
    if (page.paperMm.width() <= 0 || target.width() <= 0)
        return;
    p.save();
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                     QPainter::SmoothPixmapTransform);
    p.translate(target.topLeft());
    const double s = target.width() / (page.paperMm.width() * U);
    p.scale(s, s);
    for (const DisplayItem& d : page.items) {
        switch (d.kind) {
        case DisplayItem::Kind::Text: {
            const QRectF r = units(d.rect);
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
            p.setPen(d.penPt > 0 ? pen(d.penPt, d.penColor) : QPen(Qt::NoPen));
            p.setBrush(d.fill.isValid() ? QBrush(d.fill) : QBrush(Qt::NoBrush));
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
            if (d.chart)
                paintChart(p, *d.chart, units(d.rect));
            break;
        }
    }
    p.restore();
}

} // namespace ovantis::report
