/*
 * Turns a report template and its data sources into pages of display items in millimetres, and
 * lays out text boxes into positioned glyph lines. Preparer walks the template pages in order:
 * each starts a new page carrying its frame's objects, plain objects are emitted once at their
 * place, and bands repeat their row objects per data row, breaking onto new pages of the same spec
 * when the body is full. Texts with page variables get a placeholder item and are laid out after
 * the last page, when the total is known. layoutText shapes each paragraph by the plain path of
 * ReportFonts or else by Qt's text layout, keeps the broken lines in a per-thread cache and
 * positions them in the box.
 */
#include "ReportLayout.h"

#include "ReportFonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QSet>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ovantis::report {

namespace {

// U converts millimetres to layout units; Eps is the tolerance, in mm, for comparing positions.
constexpr double U = LayoutUnitsPerMm;
constexpr double Eps = 0.01; // mm

// Ten palette colours taken in turn, wrapping around, for bars coloured one each and for series
// without a colour of their own.
const QColor kBarColors[] = {QColor(0xe8, 0x41, 0x3c), QColor(0x3b, 0x7d, 0xd8),
                             QColor(0xf2, 0xb7, 0x05), QColor(0x4c, 0xaf, 0x50),
                             QColor(0x9c, 0x4d, 0xcc), QColor(0xff, 0x8c, 0x1a),
                             QColor(0x1f, 0xa8, 0xa8), QColor(0xd8, 0x4c, 0x8a),
                             QColor(0x7a, 0x8c, 0x2e), QColor(0x70, 0x70, 0x70)};

// Picks an axis step near a fifth of range among 1, 2, 2.5, 5 or 10 times a power of ten: 37 gives
// raw 7.4, magnitude 1, step 10; 12 gives raw 2.4, step 2.5; a range of 0 or less gives 1.
double niceStep(double range)
{
    if (range <= 0)
        return 1.0;
    const double raw = range / 5.0;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / mag;
    const double nice = f <= 1 ? 1 : f <= 2 ? 2 : f <= 2.5 ? 2.5 : f <= 5 ? 5 : 10;
    return nice * mag;
}

class Preparer
{
public:
    // Keeps references to the template and the registry, so both must outlive run().
    Preparer(const ReportTemplate& t, const DataRegistry& d) : m_tmpl(t), m_data(d) {}

    PreparedReport run(const ProgressCallback& progress)
    {
        // Sources are told before any page is made, so each dataset the template reads is ready
        // before its first field.
        openSources();
        const int total = int(m_tmpl.pages.size());
        for (int i = 0; i < total; ++i) {
            const PageSpec& fontSpec = m_tmpl.pages[size_t(i)];
            // m_frame is set before newPage so the new page gets this spec's frame; clearing
            // m_cursorFloor lets the first band of each template page start at its own top.
            m_frame = fontSpec.frame.isEmpty() ? nullptr : m_tmpl.frame(fontSpec.frame);
            m_cursorFloor = 0.0;
            newPage(fontSpec);
            for (const ReportObject& o : fontSpec.objects) {
                // Bands are laid out where they stand among the objects, and an object after a
                // band is still placed at its fixed position, not below the band.
                if (o.kind == ReportObject::Kind::Band)
                    layoutBand(fontSpec, o, progress, i, total);
                else
                    emitObject(o, QPointF(0, 0), -1.0);
            }
            // Reports template pages done, template pages in all, and output pages so far.
            if (progress)
                progress(i + 1, total, int(m_result.pages.size()));
        }
        // Runs last, once every page exists and the total is final.
        finishPageVariables();
        return std::move(m_result);
    }

private:
    // A text whose page number or total is known only after the last page: where its placeholder
    // item sits and what is needed to lay it out then.
    struct Pending
    {
        size_t page;
        size_t item;
        QList<TextPiece> pieces; // fields already replaced by their text
        TextStyle style;
        QRectF rect;
        bool grow;
    };

    // Gathers the lower-cased names of datasets read by texts, charts, table cells and bands,
    // recursing into band headers and rows, so differently cased references count once.
    void collectDatasets(const std::vector<ReportObject>& list, QSet<QString>& names)
    {
        auto fromText = [&](const TextExpression& e) {
            for (const TextPiece& p : e.pieces())
                if (p.kind == TextPiece::Kind::Field)
                    names.insert(p.dataset.toLower());
        };
        for (const ReportObject& o : list) {
            fromText(o.text);
            if (o.chart)
                names.insert(o.chart->dataset.toLower());
            if (o.table)
                for (const TableCell& c : o.table->cells)
                    fromText(c.text);
            if (o.band) {
                names.insert(o.band->dataset.toLower());
                collectDatasets(o.band->header, names);
                collectDatasets(o.band->row, names);
            }
        }
    }

    void openSources()
    {
        QSet<QString> names;
        for (const PageSpec& p : m_tmpl.pages) {
            collectDatasets(p.objects, names);
            if (const FrameSpec* f = p.frame.isEmpty() ? nullptr : m_tmpl.frame(p.frame))
                collectDatasets(f->objects, names);
        }
        // Sorted so sources are prepared in the same order on every run, whatever the set's order.
        QStringList sorted(names.begin(), names.end());
        sorted.sort();
        for (const QString& n : sorted) {
            if (auto s = m_data.find(n))
                s->beforePrepare();
        }
    }

    // Each key warns once per prepare, however many objects hit the same fault.
    void warn(const QString& key, const QString& message)
    {
        if (!m_warned.contains(key)) {
            m_warned.insert(key);
            m_result.warnings.append(message);
        }
    }

    std::shared_ptr<DataSource> source(const QString& dataset)
    {
        auto s = m_data.find(dataset);
        if (!s)
            warn(dataset.toLower(), QStringLiteral("数据集 %1 不存在").arg(dataset));
        return s;
    }

    QVariant fieldValue(const QString& dataset, const QString& field)
    {
        auto s = source(dataset);
        if (!s)
            return QVariant();
        const int index = s->fieldIndex(field);
        if (index < 0) {
            // A source with no rows, no fields and not open is reported once as not opened,
            // instead of once for each field asked of it.
            if (s->isOpen() || s->rowCount() > 0 || !s->fields().isEmpty())
                warn(dataset.toLower() + u'.' + field.toLower(),
                     QStringLiteral("数据集 %1 没有字段 %2").arg(dataset, field));
            else
                warn(dataset.toLower() + QStringLiteral(".#closed"),
                     QStringLiteral("数据集 %1 没有打开").arg(dataset));
            return QVariant();
        }
        // Reads the row the enclosing band is at for this dataset; outside a band, row 0.
        return s->value(m_rows.value(dataset.toLower(), 0), index);
    }

    // Fields replaced by their text; page variables kept.
    QList<TextPiece> bindFields(const TextExpression& e)
    {
        QList<TextPiece> out;
        for (const TextPiece& p : e.pieces()) {
            // Fields are resolved now against the current rows; page number pieces are kept for
            // joinPieces once numbers are known.
            if (p.kind == TextPiece::Kind::Field)
                out.append(TextPiece{TextPiece::Kind::Literal,
                                     formatValue(fieldValue(p.dataset, p.field), p.format),
                                     {},
                                     {},
                                     {}});
            else
                out.append(p);
        }
        return out;
    }

    // page is 1-based; texts joined with 0, 0 show 0 for any page variable, which only measuring
    // and texts without such pieces use.
    static QString joinPieces(const QList<TextPiece>& pieces, int page, int total)
    {
        QString s;
        for (const TextPiece& p : pieces) {
            switch (p.kind) {
            case TextPiece::Kind::Literal:
                s += p.text;
                break;
            case TextPiece::Kind::PageNumber:
                s += QString::number(page);
                break;
            case TextPiece::Kind::TotalPages:
                s += QString::number(total);
                break;
            case TextPiece::Kind::Field:
                break;
            }
        }
        return s;
    }

    // Valid only after newPage has run, which run() does first on each template page.
    PageModel& page() { return m_result.pages.back(); }

    void newPage(const PageSpec& fontSpec)
    {
        PageModel p;
        p.paperMm = fontSpec.paperMm;
        p.landscape = fontSpec.landscape;
        m_result.pages.push_back(std::move(p));
        // m_spec changes here, so bodyTop and bodyBottom follow the spec of the page being filled.
        m_spec = &fontSpec;
        // Frame objects are repeated on every page made, band breaks included, at the paper
        // origin.
        if (m_frame) {
            for (const ReportObject& o : m_frame->objects)
                emitObject(o, QPointF(0, 0), -1.0);
        }
    }

    // Where band rows may start and must end, in mm: margins plus the frame's header or footer; a
    // 297 mm page with a 10 mm bottom margin and a 15 mm footer ends rows at 272.
    double bodyTop() const
    {
        return m_spec->marginsMm.top() + (m_frame ? m_frame->headerHeight : 0.0);
    }
    double bodyBottom() const
    {
        return m_spec->paperMm.height() - m_spec->marginsMm.bottom() -
               (m_frame ? m_frame->footerHeight : 0.0);
    }

    // Emits an object at offset. stretchBottom >= 0: objects reaching nominalBottom stretch to it.
    void emitObject(const ReportObject& o, QPointF offset, double stretchBottom,
                    double nominalBottom = -1.0)
    {
        if (!o.visible)
            return;
        QRectF r = o.rect.translated(offset);
        // An object stretches when its template bottom lies within Eps of the band's nominal row
        // height, so cells drawn to the row's foot follow a row grown by a tall text: nominal 8
        // mm, row 12 mm turns a cell 0–8 into 0–12 at the row offset.
        const bool stretch = stretchBottom >= 0 && std::abs(o.rect.bottom() - nominalBottom) < Eps;
        if (stretch)
            r.setBottom(offset.y() + stretchBottom);
        switch (o.kind) {
        case ReportObject::Kind::Text:
            // A stretched text takes the row's height and does not grow again.
            emitText(o.text, o.style, r, o.grow && !stretch);
            break;
        case ReportObject::Kind::Rect: {
            DisplayItem d;
            d.kind = DisplayItem::Kind::Rect;
            d.rect = r;
            d.radiusMm = o.radiusMm;
            d.penPt = o.linePt;
            d.penColor = o.lineColor;
            d.fill = o.fill;
            page().items.push_back(std::move(d));
            break;
        }
        case ReportObject::Kind::Line: {
            DisplayItem d;
            d.kind = DisplayItem::Kind::Line;
            QLineF l = o.lineMm.translated(offset);
            if (stretch) {
                // Each end moves only if it was at the nominal bottom, so a vertical rule to the
                // row foot lengthens while a rule along the top stays.
                if (std::abs(o.lineMm.y1() - nominalBottom) < Eps)
                    l.setP1(QPointF(l.x1(), offset.y() + stretchBottom));
                if (std::abs(o.lineMm.y2() - nominalBottom) < Eps)
                    l.setP2(QPointF(l.x2(), offset.y() + stretchBottom));
            }
            d.lineMm = l;
            // The rect is the line's normalized bounding box, so a line drawn upward still has a
            // positive height.
            d.rect = QRectF(l.p1(), l.p2()).normalized();
            d.penPt = o.linePt;
            d.penColor = o.lineColor;
            page().items.push_back(std::move(d));
            break;
        }
        case ReportObject::Kind::Picture: {
            // A picture object without an image emits nothing.
            if (o.image.isNull())
                break;
            DisplayItem d;
            d.kind = DisplayItem::Kind::Image;
            d.rect = r;
            d.image = o.image;
            d.jpeg = o.imageJpeg;
            d.keepAspect = o.keepAspect;
            d.center = o.center;
            page().items.push_back(std::move(d));
            break;
        }
        case ReportObject::Kind::Chart: {
            DisplayItem d;
            d.kind = DisplayItem::Kind::Chart;
            d.rect = r;
            d.chart = buildChart(*o.chart);
            page().items.push_back(std::move(d));
            break;
        }
        case ReportObject::Kind::Table:
            // Only the rect's top-left is used; the table's size comes from its column widths and
            // row heights.
            emitTable(o, r.topLeft());
            break;
        case ReportObject::Kind::Band:
            break; // bands are laid out by the page loop
        }
    }

    void emitText(const TextExpression& e, const TextStyle& style, const QRectF& r, bool grow)
    {
        QList<TextPiece> pieces = bindFields(e);
        if (e.usesPageVariables()) {
            DisplayItem placeholder;
            placeholder.kind = DisplayItem::Kind::Text;
            placeholder.rect = r;
            page().items.push_back(std::move(placeholder));
            m_pending.push_back(Pending{m_result.pages.size() - 1, page().items.size() - 1, pieces,
                                        style, r, grow});
            return;
        }
        page().items.push_back(layoutText(joinPieces(pieces, 0, 0), style, r, grow));
    }

    double textHeight(const ReportObject& o)
    {
        double needed = 0;
        const QList<TextPiece> pieces = bindFields(o.text);
        layoutText(joinPieces(pieces, 0, 0), o.style, o.rect, true, &needed);
        return needed;
    }

    void emitTable(const ReportObject& o, QPointF origin)
    {
        const TableSpec& t = *o.table;
        // xs and ys are cumulative edges: widths 20 and 30 from x 10 give 10, 30, 60, so a cell
        // spanning c to c+cs runs from xs[c] to xs[c+cs].
        std::vector<double> xs{origin.x()}, ys{origin.y()};
        for (double w : t.colWidths)
            xs.push_back(xs.back() + w);
        for (double h : t.rowHeights)
            ys.push_back(ys.back() + h);
        const size_t rows = t.rowHeights.size(), cols = t.colWidths.size();
        std::vector<char> covered(rows * cols, 0);
        auto cellRect = [&](int r, int c, int rs, int cs) {
            return QRectF(QPointF(xs[size_t(c)], ys[size_t(r)]),
                          QPointF(xs[size_t(c + cs)], ys[size_t(r + rs)]));
        };
        // Each cell marks the grid positions under its span, so uncovered positions can still be
        // outlined below.
        for (const TableCell& cell : t.cells) {
            for (int r = cell.row; r < cell.row + cell.rowSpan; ++r)
                for (int c = cell.col; c < cell.col + cell.colSpan; ++c)
                    covered[size_t(r) * cols + size_t(c)] = 1;
            const QRectF r = cellRect(cell.row, cell.col, cell.rowSpan, cell.colSpan);
            TextStyle s = cell.style;
            // Cell text keeps the cell's size and never grows the table.
            emitText(cell.text, s, r, false);
        }
        // With no line width there is no grid at all.
        if (t.linePt <= 0)
            return;
        // grid: every cell's outline, empty cells included
        auto outline = [&](const QRectF& r) {
            DisplayItem d;
            d.kind = DisplayItem::Kind::Rect;
            d.rect = r;
            d.penPt = t.linePt;
            d.penColor = t.lineColor;
            page().items.push_back(std::move(d));
        };
        for (const TableCell& cell : t.cells)
            outline(cellRect(cell.row, cell.col, cell.rowSpan, cell.colSpan));
        // Positions under no cell get one-position outlines, so the grid has no gaps.
        for (size_t r = 0; r < rows; ++r)
            for (size_t c = 0; c < cols; ++c)
                if (!covered[r * cols + c])
                    outline(cellRect(int(r), int(c), 1, 1));
    }

    // A number of a field, nothing for a missing row or field, a null and a text that is no
    // number.
    static std::optional<double> numberAt(const DataSource& s, int row, int field)
    {
        if (field < 0 || row < 0 || row >= s.rowCount())
            return std::nullopt;
        const QVariant v = s.value(row, field);
        if (v.isNull() || !v.isValid())
            return std::nullopt;
        bool ok = false;
        const double d = v.toDouble(&ok);
        // isfinite also turns NaN and infinite values into nothing.
        if (!ok || !std::isfinite(d))
            return std::nullopt;
        return d;
    }

    // A band limit: a number as written, or the field of that name in the first row.
    std::optional<double> bandLimit(const ChartSpec& c, const std::shared_ptr<DataSource>& s,
                                    const QString& limit)
    {
        if (limit.isEmpty())
            return std::nullopt;
        bool ok = false;
        const double v = limit.toDouble(&ok);
        // Text that parses as a finite number is taken as that number before any field lookup.
        if (ok && std::isfinite(v))
            return v;
        if (!s)
            return std::nullopt;
        const int f = s->fieldIndex(limit);
        if (f < 0) {
            warn(c.dataset.toLower() + u'.' + limit.toLower(),
                 QStringLiteral("数据集 %1 没有字段 %2").arg(c.dataset, limit));
            return std::nullopt;
        }
        // Read from row 0 whatever row a band is at; a missing field warns once per field.
        return numberAt(*s, 0, f);
    }

    // Builds a line chart: one category per row, one series per SeriesSpec with optional band
    // limits, and an axis padded around all values and limits.
    std::shared_ptr<const ChartData> buildLineChart(const ChartSpec& c)
    {
        auto data = std::make_shared<ChartData>();
        data->kind = ChartData::Kind::Lines;
        data->marks = c.marks;
        data->markFormat = c.markFormat;
        data->title = c.title;
        data->font = reportFont(c.font);
        auto s = source(c.dataset);
        // Without a source there are no categories and every series stays empty.
        const int rows = s ? s->rowCount() : 0;
        if (s) {
            const int cat = s->fieldIndex(c.categoryField);
            if (cat < 0)
                warn(c.dataset.toLower() + u'.' + c.categoryField.toLower(),
                     QStringLiteral("数据集 %1 没有字段 %2").arg(c.dataset, c.categoryField));
            // A missing category field still gives one empty label per row, so categories and
            // values stay aligned.
            for (int row = 0; row < rows; ++row)
                data->categories.push_back(cat >= 0 ? formatValue(s->value(row, cat), {})
                                                    : QString());
        }
        double lo = std::numeric_limits<double>::infinity();
        double hi = -lo;
        auto extend = [&](const std::optional<double>& v) {
            if (v) {
                lo = std::min(lo, *v);
                hi = std::max(hi, *v);
            }
        };
        size_t colour = 1; // the first bar colour is the red of warnings
        for (const SeriesSpec& wanted : c.series) {
            ChartSeries series;
            series.label = wanted.label;
            // Two series without colours take palette entries 1 and 2; the counter runs across all
            // series of this chart.
            series.color = wanted.color.isValid() ? wanted.color
                                                  : kBarColors[colour++ % std::size(kBarColors)];
            const int val = s ? s->fieldIndex(wanted.valueField) : -1;
            if (s && val < 0)
                warn(c.dataset.toLower() + u'.' + wanted.valueField.toLower(),
                     QStringLiteral("数据集 %1 没有字段 %2").arg(c.dataset, wanted.valueField));
            for (int row = 0; row < rows; ++row) {
                series.values.push_back(s ? numberAt(*s, row, val) : std::nullopt);
                extend(series.values.back());
            }
            series.bandMin = bandLimit(c, s, wanted.bandMin);
            series.bandMax = bandLimit(c, s, wanted.bandMax);
            // Band limits widen the range too, so a band outside the data still lies on the axis.
            extend(series.bandMin);
            extend(series.bandMax);
            data->series.push_back(std::move(series));
        }
        // Without any number the range defaults to 0 to 1 before padding.
        if (!std::isfinite(lo)) {
            lo = 0;
            hi = 1;
        }
        if (std::isfinite(c.axisMin))
            lo = c.axisMin;
        if (std::isfinite(c.axisMax))
            hi = c.axisMax;
        // Some room above and below the lines, on whole steps of the axis.
        const double pad = hi > lo ? (hi - lo) * 0.1 : std::max(1.0, std::abs(hi) * 0.1);
        const double step = niceStep(hi - lo + 2 * pad);
        data->axisMin = std::isfinite(c.axisMin) ? c.axisMin : std::floor((lo - pad) / step) * step;
        data->axisMax = std::isfinite(c.axisMax) ? c.axisMax : std::ceil((hi + pad) / step) * step;
        // An axis min at or above the max still gets one step of span.
        if (data->axisMax <= data->axisMin)
            data->axisMax = data->axisMin + step;
        return data;
    }

    std::shared_ptr<const ChartData> buildChart(const ChartSpec& c)
    {
        // Bar charts follow: one bar per row, sorted or cut to topN, axis from zero or below.
        if (c.lines)
            return buildLineChart(c);
        auto data = std::make_shared<ChartData>();
        data->marks = c.marks;
        data->markFormat = c.markFormat;
        data->title = c.title;
        data->font = reportFont(c.font);
        auto s = source(c.dataset);
        std::vector<ChartBar> bars;
        if (s) {
            const int cat = s->fieldIndex(c.categoryField);
            const int val = s->fieldIndex(c.valueField);
            if (cat < 0)
                warn(c.dataset.toLower() + u'.' + c.categoryField.toLower(),
                     QStringLiteral("数据集 %1 没有字段 %2").arg(c.dataset, c.categoryField));
            if (val < 0)
                warn(c.dataset.toLower() + u'.' + c.valueField.toLower(),
                     QStringLiteral("数据集 %1 没有字段 %2").arg(c.dataset, c.valueField));
            // Without a value field there are no bars; without a category field bars get empty
            // labels.
            if (val >= 0) {
                for (int row = 0; row < s->rowCount(); ++row) {
                    bool ok = false;
                    double v = s->value(row, val).toDouble(&ok);
                    // Non-numbers count as 0 so each row still has a bar.
                    if (!ok || !std::isfinite(v))
                        v = 0.0;
                    bars.push_back(ChartBar{
                        cat >= 0 ? formatValue(s->value(row, cat), {}) : QString(), v, {}});
                }
            }
        }
        // Keeps the topN largest and sums the rest into one unlabelled bar, ignoring sort: values
        // 5, 9, 1, 7 with topN 2 give 9, 7 and a bar of 6. stable_sort keeps ties in data order.
        if (c.topN > 0 && int(bars.size()) > c.topN) {
            std::stable_sort(bars.begin(), bars.end(), [](const ChartBar& a, const ChartBar& b) {
                return a.value > b.value;
            });
            double rest = 0;
            for (size_t i = size_t(c.topN); i < bars.size(); ++i)
                rest += bars[i].value;
            bars.resize(size_t(c.topN));
            bars.push_back(ChartBar{QString(), rest, {}});
        } else if (c.sort == ChartSpec::Sort::Ascending) {
            std::stable_sort(bars.begin(), bars.end(), [](const ChartBar& a, const ChartBar& b) {
                return a.value < b.value;
            });
        } else if (c.sort == ChartSpec::Sort::Descending) {
            std::stable_sort(bars.begin(), bars.end(), [](const ChartBar& a, const ChartBar& b) {
                return a.value > b.value;
            });
        }
        // lo and hi start at 0, so the axis always includes zero.
        double lo = 0, hi = 0;
        for (size_t i = 0; i < bars.size(); ++i) {
            // Colours are given after sorting, so colorEach follows the shown order.
            bars[i].color = c.colorEach ? kBarColors[i % std::size(kBarColors)] : c.color;
            lo = std::min(lo, bars[i].value);
            hi = std::max(hi, bars[i].value);
        }
        if (std::isfinite(c.axisMax)) {
            data->axisMax = c.axisMax;
        } else {
            const double step = niceStep(hi - lo);
            // hi 37 gives step 10 and a max of 40; all values 0 or less give a max of one step.
            data->axisMax = hi <= 0 ? step : std::ceil(hi / step) * step;
        }
        // A negative minimum is rounded down on a step of the whole span: lo −12 with max 40 gives
        // niceStep(52) = 20 and a min of −20.
        data->axisMin =
            lo < 0 ? std::floor(lo / niceStep(data->axisMax - lo)) * niceStep(data->axisMax - lo)
                   : 0.0;
        if (data->axisMax <= data->axisMin)
            data->axisMax = data->axisMin + 1.0;
        data->bars = std::move(bars);
        return data;
    }

    void layoutBand(const PageSpec& fontSpec, const ReportObject& o,
                    const ProgressCallback& progress, int done, int total)
    {
        if (!o.visible)
            return;
        const BandSpec& b = *o.band;
        auto s = source(b.dataset);
        const int rows = s ? s->rowCount() : 0;
        // A band starts at its template top, or lower when an earlier band on this page ended
        // below it.
        double cursor = std::max(o.rect.top(), m_cursorFloor);
        const QString key = b.dataset.toLower();
        auto header = [&] {
            for (const ReportObject& h : b.header)
                emitObject(h, QPointF(0, cursor), -1.0);
            cursor += b.headerHeight;
        };
        // The row is made current before measuring, so growing texts measure with that row's
        // fields; the height is the template's, raised by any visible growing text needing more
        // from its top in the row.
        auto rowHeight = [&](int row) {
            m_rows[key] = row;
            double height = b.rowHeight;
            for (const ReportObject& ro : b.row) {
                if (ro.kind == ReportObject::Kind::Text && ro.grow && ro.visible)
                    height = std::max(height, ro.rect.top() + textHeight(ro));
            }
            return height;
        };
        // Eps lets a row ending at the body bottom within 0.01 mm still fit.
        auto fits = [&](double height) { return cursor + height <= bodyBottom() + Eps; };
        bool freshPage = false; // a page begun by this band: its first row stays even if too tall
        // Reports progress for the template page not yet done, then begins a page of the same spec
        // with its frame, the cursor at the body top.
        auto nextPage = [&] {
            if (progress)
                progress(done, total, int(m_result.pages.size()));
            newPage(fontSpec);
            cursor = bodyTop();
            freshPage = true;
        };
        // the header never stands alone at the foot of a page
        if (rows > 0 && !fits(b.headerHeight + rowHeight(0)))
            nextPage();
        header();
        int onPage = 0;
        for (int row = 0; row < rows; ++row) {
            const double height = rowHeight(row);
            // A row too tall for a whole page stays as the first row of a page made for it;
            // breaking again would add pages without end.
            if (!fits(height) && (onPage > 0 || !freshPage)) {
                nextPage();
                header();
                onPage = 0;
            }
            for (const ReportObject& ro : b.row)
                emitObject(ro, QPointF(0, cursor), height, b.rowHeight);
            cursor += height;
            ++onPage;
        }
        // Later fields of this dataset read row 0 again.
        m_rows.remove(key);
        // A following band on this page starts no higher than here.
        m_cursorFloor = cursor;
    }

    void finishPageVariables()
    {
        const int total = int(m_result.pages.size());
        for (Pending& p : m_pending) {
            // Page numbers are 1-based; the total counts every page made, band breaks included.
            const QString text = joinPieces(p.pieces, int(p.page) + 1, total);
            // Overwrites the placeholder at its recorded indexes, which stay valid because items
            // and pages are only appended.
            m_result.pages[p.page].items[p.item] = layoutText(text, p.style, p.rect, p.grow);
        }
    }

    const ReportTemplate& m_tmpl;
    const DataRegistry& m_data;
    PreparedReport m_result;
    QSet<QString> m_warned;
    QHash<QString, int> m_rows; // dataset (lower case) -> current row inside a band
    std::vector<Pending> m_pending;
    const PageSpec* m_spec = nullptr;
    const FrameSpec* m_frame = nullptr;
    double m_cursorFloor = 0.0;
};

} // namespace

namespace {

// One broken line of a paragraph: its text without trailing spaces, width and vertical metrics in
// layout units, and glyph runs relative to its baseline origin.
struct Line
{
    QString text;
    double width, ascent, height;
    QList<QGlyphRun> glyphs;
};

// A plain paragraph broken into lines (see breakPlain) with their glyphs.
std::vector<Line> breakPlainParagraph(const QString& para, const PlainShape& shape, bool wrap,
                                      double width)
{
    // Line height is ascent plus descent rounded up to whole layout units.
    const double height = std::ceil(shape.ascent + shape.descent);
    std::vector<Line> lines;
    // Without wrap a width of 0 makes breakPlain return one line.
    for (const PlainLine& l : breakPlain(para, shape, wrap ? width : 0.0))
        lines.push_back(
            Line{para.mid(l.from, l.to - l.from), l.width, shape.ascent, height,
                 l.to > l.from ? plainGlyphRuns(shape, l.from, l.to) : QList<QGlyphRun>()});
    return lines;
}

// A paragraph broken into lines and shaped by Qt's text layout.
std::vector<Line> breakParagraph(const QString& para, const QFont& measureFont,
                                 const QTextOption& option, bool wrap, double width, double spacing)
{
    std::vector<Line> lines;
    QTextLayout layout(para, measureFont);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(wrap ? width : 1e6); // 10 m: no wrapping, inside QFixed range
        QString part = para.mid(line.textStart(), line.textLength());
        // Trailing spaces leave the text and glyphs; the width is still naturalTextWidth.
        while (!part.isEmpty() && part.back().isSpace())
            part.chop(1);
        QList<QGlyphRun> glyphs;
        // With letter spacing no glyphs are kept; layoutText then places the line character by
        // character.
        if (spacing == 0.0 && !part.isEmpty()) {
            // glyph positions relative to the line's baseline origin
            const QPointF origin(line.x(), line.y() + line.ascent());
            glyphs = line.glyphRuns(line.textStart(), part.size());
            for (QGlyphRun& run : glyphs) {
                QList<QPointF> positions = run.positions();
                for (QPointF& pos : positions)
                    pos -= origin;
                run.setPositions(positions);
            }
        }
        lines.push_back(
            Line{part, line.naturalTextWidth(), line.ascent(), line.height(), std::move(glyphs)});
    }
    layout.endLayout();
    return lines;
}

// Shaping is most of the layout's work and most paragraphs recur: the frame of every page,
// table headings, the same prose for every person of a batch, band rows measured before they
// are placed. Paragraphs already broken are kept per thread (their glyph runs hold fonts of
// that thread); the cache is emptied when it grows past a bound, so a batch stays flat.
struct ParagraphCache
{
    QHash<QString, std::vector<Line>> lines;
    // The UTF-16 units of all cached paragraphs, summed against MaxCachedGlyphs.
    qsizetype glyphs = 0;
};
constexpr qsizetype MaxCachedGlyphs = 200'000;

ParagraphCache& paragraphCache()
{
    thread_local ParagraphCache cache;
    return cache;
}

const std::vector<Line>* cachedLines(const QString& styleKey, const QString& para)
{
    ParagraphCache& c = paragraphCache();
    // The pointer is valid only until the cache is next changed.
    const auto it = c.lines.constFind(styleKey + u'\x1f' + para);
    return it == c.lines.constEnd() ? nullptr : &*it;
}

const std::vector<Line>& cacheLines(const QString& styleKey, const QString& para,
                                    std::vector<Line> lines)
{
    ParagraphCache& c = paragraphCache();
    qsizetype glyphs = para.size();
    // The whole cache is dropped rather than single entries: 199,990 cached plus a paragraph of 20
    // clears it, and the count restarts at 20.
    if (c.glyphs + glyphs > MaxCachedGlyphs) {
        c.lines.clear();
        c.glyphs = 0;
    }
    c.glyphs += glyphs;
    return *c.lines.insert(styleKey + u'\x1f' + para, std::move(lines));
}

} // namespace

DisplayItem layoutText(const QString& text, const TextStyle& style, const QRectF& rectMm, bool grow,
                       double* neededHeightMm)
{
    DisplayItem d;
    d.kind = DisplayItem::Kind::Text;
    // d.rect stays in mm; everything inside is in layout units.
    d.rect = rectMm;
    d.color = style.color;
    d.fill = style.fill;
    d.borderPt = style.borderPt;
    d.borderColor = style.borderColor;
    // Letter spacing is laid out here, added to each character's advance (or character by
    // character for text that needs Qt's shaper): Qt's own letter spacing comes out several
    // times too wide on a scaled painter (PDF, preview zoom).
    const QFont font = reportFont(style.font);
    const double spacing = style.letterSpacingMm * U;
    QFont measureFont = font;
    // Only Qt's layout gets the spacing as a font property; the plain path adds it to advances
    // below, and d.font is kept without it.
    if (spacing != 0.0)
        measureFont.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    d.font = font;

    const double pad = style.paddingMm * U;
    const QRectF box(rectMm.left() * U, rectMm.top() * U, rectMm.width() * U, rectMm.height() * U);
    // The width inside the padding, at least one unit, so wrapping never gets a zero width.
    const double width = std::max(1.0, box.width() - 2 * pad);
    QTextOption option;
    option.setWrapMode(style.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                  : QTextOption::NoWrap);
    option.setUseDesignMetrics(true);

    std::vector<Line> lines;
    // Empty paragraphs take these metrics, so blank lines keep their height.
    const LineMetrics metrics = lineMetrics(font);
    // Data texts may end their lines Windows-style or the other way round ("\n\r"): each pair,
    // and a lone carriage return, is one line break.
    QString normalised = text;
    // \r\n is replaced first so the lone \r rule cannot split it into two breaks: "a\r\nb\rc"
    // becomes "a\nb\nc".
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QStringLiteral("\n\r"), QStringLiteral("\n"))
        .replace(u'\r', u'\n');
    const QStringList paragraphs = normalised.split(u'\n');
    // sizes in thousandths: formatting doubles for every text would cost more than the lookup
    auto thousandths = [](double v) { return QString::number(qint64(std::llround(v * 1000))); };
    // The key holds what changes breaks and glyphs: family, size, style bits (bold and underline
    // give 5), spacing, and the wrap width, −1 without wrap so unwrapped paragraphs share entries
    // across box widths. Alignment and box are left out because lines are positioned after the
    // cache.
    const QString styleKey = style.font.family + u'|' + thousandths(style.font.sizePt) + u'|' +
                             QString::number(int(style.font.bold) | int(style.font.italic) << 1 |
                                             int(style.font.underline) << 2) +
                             u'|' + thousandths(spacing) + u'|' +
                             thousandths(style.wrap ? width : -1.0);
    for (const QString& para : paragraphs) {
        if (para.isEmpty()) {
            lines.push_back(Line{QString(), 0.0, metrics.ascent, metrics.height, {}});
            continue;
        }
        const std::vector<Line>* shaped = cachedLines(styleKey, para);
        if (!shaped) {
            // Spacing is added to each advance before breaking, so line widths include it.
            std::optional<PlainShape> plain = shapePlain(para, font);
            if (plain)
                for (double& advance : plain->advances)
                    advance += spacing;
            shaped = &cacheLines(
                styleKey, para,
                plain ? breakPlainParagraph(para, *plain, style.wrap, width)
                      : breakParagraph(para, measureFont, option, style.wrap, width, spacing));
        }
        lines.insert(lines.end(), shaped->begin(), shaped->end());
    }
    double total = 0;
    for (const Line& l : lines)
        total += l.height;
    // Padding counts on both sides; the needed height in mm is reported even without growing,
    // which textHeight uses.
    const double needed = total + 2 * pad;
    if (neededHeightMm)
        *neededHeightMm = needed / U;
    QRectF outer = box;
    // The box only grows, never shrinks, and the item's rect in mm grows with it.
    if (grow && needed > box.height()) {
        outer.setHeight(needed);
        d.rect.setHeight(needed / U);
    }
    const double innerH = outer.height() - 2 * pad;
    double y = outer.top() + pad;
    // Vertical alignment applies only when the text is shorter than the box; overflowing text
    // starts at the top.
    if (total < innerH) {
        if (style.vAlign & Qt::AlignVCenter)
            y += (innerH - total) / 2;
        else if (style.vAlign & Qt::AlignBottom)
            y += innerH - total;
    }
    // A 0.05 mm tolerance keeps a line that ends at the inner bottom up to rounding.
    const double bottom = outer.bottom() - pad + 0.05 * U;
    bool first = true;
    for (const Line& l : lines) {
        // The first line is drawn even when it does not fit.
        if (!first && y + l.height > bottom)
            break; // what does not fit is cut off, as on paper
        first = false;
        double x = outer.left() + pad;
        // Inner width 5000 and a line of 3000 shift a centred line by 1000, a right-aligned one by
        // 2000.
        if (style.hAlign & Qt::AlignHCenter)
            x += (width - l.width) / 2;
        else if (style.hAlign & Qt::AlignRight)
            x += width - l.width;
        if (spacing == 0.0 || !l.glyphs.isEmpty()) {
            // A line of spaces only adds no TextLine but still takes its height.
            if (!l.text.isEmpty())
                d.lines.append(TextLine{l.text, QPointF(x, y + l.ascent), l.glyphs});
        } else {
            // Each non-space character becomes its own TextLine, advanced by the font's width plus
            // spacing; surrogate pairs stay together.
            const QFontMetricsF fm(font);
            double cx = x;
            for (qsizetype i = 0; i < l.text.size();) {
                const qsizetype len =
                    l.text.at(i).isHighSurrogate() && i + 1 < l.text.size() ? 2 : 1;
                const QString ch = l.text.mid(i, len);
                if (!ch.at(0).isSpace())
                    d.lines.append(TextLine{ch, QPointF(cx, y + l.ascent), {}});
                cx += fm.horizontalAdvance(ch) + spacing;
                i += len;
            }
        }
        y += l.height;
    }
    return d;
}

// One Preparer per call, so warnings, pending texts and band rows never carry over between
// prepares.
PreparedReport prepareReport(const ReportTemplate& tmpl, const DataRegistry& data,
                             const ProgressCallback& progress)
{
    Preparer p(tmpl, data);
    return p.run(progress);
}

} // namespace ovantis::report
