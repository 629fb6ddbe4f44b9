/*
 * Turns prepared pages into one PDF held in memory. pdfDocument reserves the catalog, page tree,
 * info and a single resource dictionary shared by every page. For each page it gathers the content
 * stream through Content, then writes that stream and a page object. Resources collects, across
 * all pages, the alpha graphics states, image objects and font use. The shared dictionary and the
 * fonts are written only after the last page, so they list everything the pages asked for. Charts
 * are painted with a QPainter on ChartDevice, whose ChartEngine turns paths, images and texts into
 * the same Content operators.
 */
#include "PdfWriter.h"

#include "Jpeg.h"
#include "PagePainter.h"
#include "PdfFont.h"
#include "PdfObjects.h"
#include "ReportFonts.h"

#include <QDateTime>
#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <climits>
#include <cmath>

namespace ovantis::report {

using namespace pdf;

namespace {

constexpr double U = LayoutUnitsPerMm;
// Points per layout unit: one unit is 1/U mm, and one mm is 72/25.4 ≈ 2.835 points.
constexpr double PointsPerUnit = 72.0 / 25.4 / U;

// Inverse of the point scale: 1 pt is 25.4/72 ≈ 0.3528 mm, so a 0.5 pt border becomes about
// 0.1764·U units.
double ptToUnits(double pt)
{
    return pt * 25.4 / 72.0 * U;
}

// Scales every component, so a rectangle 10 mm wide comes out 10·U units wide and keeps its
// position ratio.
QRectF units(const QRectF& mm)
{
    return QRectF(mm.left() * U, mm.top() * U, mm.width() * U, mm.height() * U);
}

// Everything a document shares between its pages: fonts, pictures, transparency states.
struct Resources
{
    explicit Resources(Objects& o) : pdf(o) {}
    // The object writer every resource object is appended to, at the moment it is first needed.
    Objects& pdf;
    // Collects which glyphs the pages use; the font objects are written from it after all pages.
    DocumentFonts fonts;
    // alpha 0..254 -> object, in order: the same pages make the same file byte for byte
    QMap<int, int> alphaStates;
    QHash<qint64, QByteArray> images; // QImage::cacheKey -> resource name
    QByteArray xobjects;              // "/Im1 12 0 R..."
    // Counts image objects for their names; pre-incremented, so the first image is /Im1.
    int imageCount = 0;

    // Writes one ExtGState per distinct alpha, setting fill (ca) and stroke (CA) opacity alike,
    // and returns the name /A<alpha> that pdfDocument later lists with that object. Example: alpha
    // 128 gives ca and CA 0.502 and the name /A128.
    QByteArray alphaState(int alpha)
    {
        auto it = alphaStates.constFind(alpha);
        if (it == alphaStates.constEnd()) {
            // The state object goes into the file at once, between other objects; content streams
            // are gathered in their own buffers and refer to it only by number, so this
            // interleaving does no harm.
            const int n = pdf.reserve();
            pdf.begin(n);
            pdf.out.append("<</Type/ExtGState/ca ");
            appendNumber(pdf.out, alpha / 255.0, 3);
            pdf.out.append("/CA ");
            appendNumber(pdf.out, alpha / 255.0, 3);
            pdf.out.append(">>");
            pdf.end();
            it = alphaStates.insert(alpha, n);
        }
        QByteArray name("/A");
        appendInt(name, alpha);
        return name;
    }

    // The picture as an image object: JPEG bytes as they are (grey or colour), anything else
    // as 8-bit RGB, Flate compressed, with a soft mask for its transparency. Empty when the
    // picture cannot be decoded.
    QByteArray image(const Picture& picture, const QByteArray& jpeg)
    {
        // Copies of a picture share the cache key, so a picture shown on many pages is stored once
        // and the same name is returned.
        const qint64 key = picture.cacheKey();
        const auto it = images.constFind(key);
        if (it != images.constEnd())
            return *it;
        int width = 0, height = 0, components = 0;
        // The JPEG bytes are kept only when they are present, their header parses, they are not
        // 4-component, and their size matches the picture. Otherwise the picture is decoded and
        // written as RGB. Example: 1 component gives DeviceGray, 3 give DeviceRGB.
        const bool asStored = !jpeg.isEmpty() && jpegInfo(jpeg, &width, &height, &components) &&
                              components != 4 && width == picture.width() &&
                              height == picture.height();
        // Nothing is cached and no image number is used up when there is neither a usable JPEG nor
        // a decodable image.
        if (!asStored && picture.image().isNull())
            return QByteArray();
        QByteArray name("/Im");
        appendInt(name, ++imageCount);
        // The image's number is reserved before the mask's, so the mask object gets the higher
        // number.
        const int n = pdf.reserve();
        if (asStored) {
            QByteArray entries("/Type/XObject/Subtype/Image/Width ");
            appendInt(entries, width);
            entries.append("/Height ");
            appendInt(entries, height);
            entries.append(components == 1 ? "/ColorSpace/DeviceGray" : "/ColorSpace/DeviceRGB");
            entries.append("/BitsPerComponent 8/Interpolate true/Filter/DCTDecode");
            // Packing::None writes the DCT bytes unchanged; the raw pixels below use the default
            // packing.
            pdf.stream(n, entries, jpeg, Packing::None);
        } else {
            const QImage& decoded = picture.image();
            const bool alpha = decoded.hasAlphaChannel();
            // Converting to byte-ordered formats fixes the layout at 3 or 4 bytes per pixel in R,
            // G, B(, A) order, whatever the source format was.
            const QImage rgb =
                decoded.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
            const int w = rgb.width(), h = rgb.height();
            // Tightly packed RGB, w·h·3 bytes; the qsizetype casts keep large images from
            // overflowing int.
            QByteArray pixels(qsizetype(w) * h * 3, Qt::Uninitialized);
            QByteArray mask;
            if (alpha)
                mask.resize(qsizetype(w) * h);
            char* out = pixels.data();
            for (int y = 0; y < h; ++y) {
                const uchar* line = rgb.constScanLine(y);
                if (!alpha) {
                    // Copied row by row because Qt pads each scanline to 4 bytes. Example: a
                    // 5-pixel row holds 15 bytes of pixels in a 16-byte scanline.
                    memcpy(out + qsizetype(y) * w * 3, line, size_t(w) * 3);
                    continue;
                }
                // RGBA is split into an RGB plane and a separate alpha plane. RGBA8888 is not
                // premultiplied, so the colours go out unscaled.
                for (int x = 0; x < w; ++x) {
                    char* px = out + (qsizetype(y) * w + x) * 3;
                    px[0] = char(line[x * 4]);
                    px[1] = char(line[x * 4 + 1]);
                    px[2] = char(line[x * 4 + 2]);
                    mask[qsizetype(y) * w + x] = char(line[x * 4 + 3]);
                }
            }
            QByteArray size("/Width ");
            appendInt(size, w);
            size.append("/Height ");
            appendInt(size, h);
            QByteArray entries("/Type/XObject/Subtype/Image" + size +
                               "/ColorSpace/DeviceRGB/BitsPerComponent 8/Interpolate true");
            if (alpha) {
                const int m = pdf.reserve();
                // The mask is a grey image of the same size, written before the image that points
                // to it through /SMask.
                pdf.stream(m,
                           "/Type/XObject/Subtype/Image" + size +
                               "/ColorSpace/DeviceGray/BitsPerComponent 8",
                           mask);
                entries.append("/SMask ");
                appendInt(entries, m);
                entries.append(" 0 R");
            }
            pdf.stream(n, entries, pixels);
        }
        // Each image adds its name and object reference to the XObject entries of the shared
        // resource dictionary.
        xobjects.append(name + ' ');
        appendInt(xobjects, n);
        xobjects.append(" 0 R");
        images.insert(key, name);
        return name;
    }
};

// One page's content stream, in layout units with y downwards.
class Content
{
public:
    // Binds the page's output buffer and the document-wide resources; every operator method
    // appends to c.
    Content(QByteArray& out, Resources& r) : c(out), res(r) {}

    QByteArray& c;
    Resources& res;

    // buf holds NumberChars characters plus the trailing blank, taken as writeNumber's longest
    // output.
    void number(double v, int decimals = 2)
    {
        char buf[NumberChars + 1];
        char* end = writeNumber(buf, v, decimals);
        *end++ = ' ';
        c.append(buf, end - buf);
    }
    // Numbers, each followed by a blank, then op and a line break, in one append.
    template <size_t N> void operation(const double (&values)[N], const char* op, int decimals = 2)
    {
        // Each number needs NumberChars plus a blank; the 8 spare bytes hold op and the line
        // break, so op must stay under 8 characters, as all ops passed here do.
        char buf[N * (NumberChars + 1) + 8];
        char* p = buf;
        for (double v : values) {
            p = writeNumber(p, v, decimals);
            *p++ = ' ';
        }
        while (*op)
            *p++ = *op++;
        *p++ = '\n';
        c.append(buf, p - buf);
    }
    // An invalid colour is written as black, with 3 decimals. Example: QColor(255,128,0) gives "1
    // 0.502 0 rg". Alpha is dropped here and handled by alpha().
    void color(const QColor& color, const char* op)
    {
        const QColor rgb = color.isValid() ? color.toRgb() : QColor(Qt::black);
        operation({rgb.redF(), rgb.greenF(), rgb.blueF()}, op, 3);
    }
    // Colours with transparency need a graphics state; the caller brackets them with q ... Q.
    static bool translucent(const QColor& color) { return color.isValid() && color.alpha() < 255; }
    // Clamped to 0..255 so the state name and object match the ca/CA range written by alphaState.
    void alpha(int a)
    {
        c.append(res.alphaState(std::clamp(a, 0, 255)));
        c.append(" gs\n");
    }
    // The page matrix points y downwards, so a positive height extends the rectangle down the
    // page.
    void rect(const QRectF& r) { operation({r.x(), r.y(), r.width(), r.height()}, "re"); }
    // A QPainterPath curve is a CurveTo element (first control point) followed by two data
    // elements (second control point, end), written as one "c". No "h" operator is written; a
    // closed subpath ends with the line back to its start that QPainterPath stores.
    void path(const QPainterPath& path)
    {
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            if (e.isCurveTo() && i + 2 < path.elementCount()) {
                const QPainterPath::Element e1 = path.elementAt(i + 1), e2 = path.elementAt(i + 2);
                operation({e.x, e.y, e1.x, e1.y, e2.x, e2.y}, "c");
                i += 2;
                continue;
            }
            operation({e.x, e.y}, e.isMoveTo() ? "m" : "l");
        }
    }
    // Line width, flat caps and mitred joins as the page painter's pens have.
    void pen(double widthUnits, const QColor& penColor)
    {
        // The width goes out in layout units because the page matrix already scales them. Only the
        // stroke colour is set; its alpha is the caller's concern.
        number(widthUnits);
        c.append("w 0 J 0 j\n");
        color(penColor, "RG");
    }

    // Glyph runs at origin. bold: synthetic bold as the page painter draws it (fill and stroke).
    void glyphs(const QList<QGlyphRun>& runs, const QPointF& origin, const QColor& fill,
                QStringView text, bool bold)
    {
        if (runs.isEmpty())
            return;
        // A translucent fill sets a graphics state, so the text is wrapped in q ... Q to keep that
        // alpha from reaching later items.
        const bool bracket = translucent(fill);
        if (bracket) {
            c.append("q\n");
            alpha(fill.alpha());
        }
        c.append("BT\n");
        color(fill, "rg");
        // Tracks whether render mode 2 (fill then stroke) is active, so the mode only changes when
        // a run's boldness differs from the previous run.
        bool stroking = false;
        for (const QGlyphRun& run : runs) {
            const QRawFont raw = run.rawFont();
            const double size = raw.pixelSize();
            // Runs with no size are skipped; a zero size would make a zero Tf and a division by
            // zero in the adjustment below.
            if (size <= 0)
                continue;
            const QList<quint32> ids = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            const int face = res.fonts.faceOf(raw);
            const bool emboldened = bold && isSyntheticBold(raw);
            if (emboldened != stroking) {
                if (emboldened) {
                    // The stroke width, round joins and stroke colour for synthetic bold are set
                    // inside BT, and the stroke colour is the fill colour.
                    number(syntheticBoldWidth(raw));
                    c.append("w 1 j\n");
                    color(fill, "RG");
                    c.append("2 Tr\n");
                } else {
                    c.append("0 Tr\n");
                }
                stroking = emboldened;
            }
            // font -1 forces a Tf before the first glyph. open means a TJ array is open, hex means
            // a hex string inside it is open, and twoByte is the current font's code width.
            int font = -1;
            bool open = false, hex = false, twoByte = true;
            double penX = 0, lineY = 0;
            // the TJ arrays are gathered here and appended in pieces
            char buf[512];
            char* p = buf;
            auto flush = [&] {
                c.append(buf, p - buf);
                p = buf;
            };
            auto put = [&](const char* s) {
                while (*s)
                    *p++ = *s++;
            };
            auto close = [&] {
                if (hex)
                    *p++ = '>';
                if (open)
                    put("]TJ\n");
                open = hex = false;
            };
            for (qsizetype i = 0; i < ids.size() && i < positions.size(); ++i) {
                // room for a font change and a text matrix, or an adjustment and a glyph
                if (p - buf > qsizetype(sizeof buf) - 4 * (NumberChars + 8))
                    flush();
                // A face's glyphs may land in more than one PDF font, so the font is checked for
                // every glyph.
                const GlyphCode g = res.fonts.glyph(face, ids[i]);
                const QPointF at = origin + positions[i];
                const bool newFont = g.font != font;
                // A baseline change of more than 0.01 units starts a new positioned array; gaps
                // along the same baseline become TJ adjustments instead.
                const bool moved = std::abs(at.y() - lineY) > 0.01;
                if (newFont || moved || !open) {
                    close();
                    if (newFont) {
                        put("/F");
                        p = writeNumber(p, g.font, 0);
                        *p++ = ' ';
                        p = writeNumber(p, size);
                        put(" Tf\n");
                        font = g.font;
                        twoByte = res.fonts.twoByteCodes(g.font);
                    }
                    // An absolute text matrix with y flipped, so glyphs stand upright in the
                    // page's y-down space.
                    put("1 0 0 -1 ");
                    p = writeNumber(p, at.x());
                    *p++ = ' ';
                    p = writeNumber(p, at.y());
                    put(" Tm[");
                    open = true;
                    lineY = at.y();
                } else {
                    // TJ adjustments are thousandths of the font size, and a negative value moves
                    // right. Example: size 40, pen at 100, glyph at 102 gives 2·1000/40 = 50,
                    // written as -50. Values under 0.05 are dropped.
                    const double adjust = (at.x() - penX) * 1000.0 / size;
                    if (std::abs(adjust) >= 0.05) {
                        // The hex string is closed before a number, and a new one is opened for
                        // the next glyph.
                        if (hex)
                            *p++ = '>';
                        hex = false;
                        p = writeNumber(p, -adjust, 1);
                    }
                }
                if (!hex) {
                    *p++ = '<';
                    hex = true;
                }
                static const char digits[] = "0123456789ABCDEF";
                // Two-byte fonts get four hex digits, others two. Example: code 0x01A3 gives
                // "01A3", and one-byte code 0x2F gives "2F".
                if (twoByte) {
                    *p++ = digits[g.code >> 12];
                    *p++ = digits[(g.code >> 8) & 15];
                }
                *p++ = digits[(g.code >> 4) & 15];
                *p++ = digits[g.code & 15];
                // Where the pen ends after this glyph: the advance is in thousandths of the size.
                // Example: width 500 at size 40 moves 20 units.
                penX = at.x() + g.width * size / 1000.0;
            }
            close();
            flush();
            // Hands the run and its text to the fonts, which the Unicode map of the drawn text is
            // built from.
            res.fonts.mapText(face, run, text);
        }
        // The render mode is part of the graphics state and survives ET, so it is reset here;
        // otherwise later text would also be stroked.
        if (stroking)
            c.append("0 Tr\n");
        c.append("ET\n");
        // underlines and strike-outs as the page painter draws them
        for (const QGlyphRun& run : runs) {
            // Decorations are filled rectangles drawn after ET, because path operators are not
            // allowed inside a text object.
            const QList<QRectF> bars = textDecorations(run, origin);
            if (bars.isEmpty())
                continue;
            color(fill, "rg");
            for (const QRectF& bar : bars)
                rect(bar);
            c.append("f\n");
        }
        if (bracket)
            c.append("Q\n");
    }

    void text(const DisplayItem& d)
    {
        const QRectF r = units(d.rect);
        // A background with alpha 0 is skipped; any other background is drawn inside q ... Q so
        // its alpha state stays local.
        if (d.fill.isValid() && d.fill.alpha() > 0) {
            c.append("q\n");
            if (translucent(d.fill))
                alpha(d.fill.alpha());
            color(d.fill, "rg");
            rect(r);
            c.append("f\nQ\n");
        }
        if (d.borderPt > 0) {
            c.append("q\n");
            if (translucent(d.borderColor))
                alpha(d.borderColor.alpha());
            pen(ptToUnits(d.borderPt), d.borderColor);
            rect(r);
            c.append("S\nQ\n");
        }
        for (const TextLine& l : d.lines) {
            // Lines without pre-shaped glyphs are shaped here with the item's font. bold is always
            // passed, but it only takes effect for faces isSyntheticBold reports.
            if (l.glyphs.isEmpty())
                glyphs(shapeText(l.text, d.font), l.baseline, d.color, l.text, true);
            else
                glyphs(l.glyphs, l.baseline, d.color, l.text, true);
        }
    }

    void shape(const DisplayItem& d)
    {
        const bool fill = d.fill.isValid() && d.fill.alpha() > 0;
        const bool stroke = d.penPt > 0;
        if (!fill && !stroke)
            return;
        c.append("q\n");
        // A single graphics state serves both painting operations. It is chosen from the fill
        // first, and from the pen only when there is no translucent fill.
        if (fill && translucent(d.fill))
            alpha(d.fill.alpha());
        else if (stroke && translucent(d.penColor))
            alpha(d.penColor.alpha());
        if (fill)
            color(d.fill, "rg");
        if (stroke)
            pen(ptToUnits(d.penPt), d.penColor);
        const QRectF r = units(d.rect);
        // A positive radius becomes a path with the same radius on both axes, converted to layout
        // units.
        if (d.radiusMm > 0) {
            QPainterPath p;
            p.addRoundedRect(r, d.radiusMm * U, d.radiusMm * U);
            path(p);
        } else {
            rect(r);
        }
        // B fills with the nonzero rule and then strokes; f only fills and S only strokes, and
        // each closes the q opened above.
        c.append(fill && stroke ? "B\nQ\n" : fill ? "f\nQ\n" : "S\nQ\n");
    }

    void line(const DisplayItem& d)
    {
        if (d.penPt <= 0)
            return;
        c.append("q\n");
        if (translucent(d.penColor))
            alpha(d.penColor.alpha());
        pen(ptToUnits(d.penPt), d.penColor);
        number(d.lineMm.x1() * U);
        number(d.lineMm.y1() * U);
        c.append("m ");
        number(d.lineMm.x2() * U);
        number(d.lineMm.y2() * U);
        c.append("l S\nQ\n");
    }

    // A picture into target (layout units); the image's first row at the top.
    void image(const Picture& picture, const QByteArray& jpeg, const QRectF& target)
    {
        // Null pictures and empty targets write nothing, and neither do pictures that cannot be
        // decoded.
        if (picture.isNull() || target.isEmpty())
            return;
        const QByteArray name = res.image(picture, jpeg);
        if (name.isEmpty())
            return;
        // The image is drawn in the unit square, mapped by [w 0 0 -h left bottom]. Example: target
        // (10,20,100,50) gives "100 0 0 -50 10 70 cm", which puts the image's top row at y 20.
        c.append("q ");
        number(target.width());
        c.append("0 0 ");
        number(-target.height());
        number(target.left());
        number(target.bottom());
        c.append("cm " + name + " Do Q\n");
    }
};

// The paint device charts are painted on: page coordinates in layout units.
class ChartEngine : public QPaintEngine
{
public:
    // Claims every painting feature except perspective, Porter-Duff composition, conical gradients
    // and blend modes, none of which the operators below write.
    explicit ChartEngine(Content& content)
        : QPaintEngine(QPaintEngine::AllFeatures &
                       ~(QPaintEngine::PerspectiveTransform | QPaintEngine::PorterDuff |
                         QPaintEngine::ConicalGradientFill | QPaintEngine::BlendModes)),
          m_c(content)
    {
    }

    // Nothing is written when painting begins or ends; every draw call opens and closes its own q
    // ... Q.
    bool begin(QPaintDevice*) override
    {
        setActive(true);
        return true;
    }
    bool end() override
    {
        setActive(false);
        return true;
    }
    Type type() const override { return QPaintEngine::User; }

    // Only remembers the painter's state; it is written out for each draw call by begin(). Clip
    // paths are mapped with the transform current at this update, so they are kept in page
    // coordinates.
    void updateState(const QPaintEngineState& s) override
    {
        const QPaintEngine::DirtyFlags f = s.state();
        if (f & DirtyPen)
            m_pen = s.pen();
        if (f & DirtyBrush)
            m_brush = s.brush();
        if (f & DirtyTransform)
            m_matrix = s.transform();
        if (f & DirtyOpacity)
            m_opacity = s.opacity();
        if (f & DirtyClipEnabled)
            m_clipEnabled = s.isClipEnabled();
        if (f & DirtyClipPath)
            clip(s.clipPath(), s.clipOperation());
        if (f & DirtyClipRegion) {
            QPainterPath p;
            p.addRegion(s.clipRegion());
            clip(p, s.clipOperation());
        }
    }

    void drawPath(const QPainterPath& path) override { paint(path, path.fillRule(), true); }
    // Fewer than two points draw nothing. Polyline mode stays open and unfilled, and odd-even mode
    // selects the even-odd fill rule.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        if (count < 2)
            return;
        QPainterPath p;
        p.moveTo(points[0]);
        for (int i = 1; i < count; ++i)
            p.lineTo(points[i]);
        if (mode != PolylineMode)
            p.closeSubpath();
        paint(p, mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill, mode != PolylineMode);
    }
    void drawRects(const QRectF* rects, int count) override
    {
        QPainterPath p;
        for (int i = 0; i < count; ++i)
            p.addRect(rects[i]);
        paint(p, Qt::WindingFill, true);
    }
    // Lines are passed as not fillable, so a brush never fills them.
    void drawLines(const QLineF* lines, int count) override
    {
        QPainterPath p;
        for (int i = 0; i < count; ++i) {
            p.moveTo(lines[i].p1());
            p.lineTo(lines[i].p2());
        }
        paint(p, Qt::WindingFill, false);
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
                   Qt::ImageConversionFlags) override
    {
        // Only the source rectangle is kept, rounded outward to whole pixels when it is not the
        // whole image.
        const QImage part = sr == QRectF(image.rect()) ? image : image.copy(sr.toAlignedRect());
        // begin() writes the clip and the painter's transform, so r in painter coordinates lands
        // on the page; the Q closes it.
        begin();
        m_c.image(part, QByteArray(), r);
        m_c.c.append("Q\n");
    }
    // chart texts arrive as glyph runs (glyphs() below); this takes those that need Qt's shaper
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // Text that reaches the engine is shaped again from its string and font. Its alpha is the
        // pen's alpha times the painter's opacity.
        const QString text = item.text();
        const QList<QGlyphRun> runs = shapeText(text, item.font());
        if (runs.isEmpty())
            return;
        begin();
        QColor color = m_pen.color();
        color.setAlphaF(color.alphaF() * float(m_opacity));
        // charts draw their texts as the raster painters do, without synthetic bold
        m_c.glyphs(runs, p, color, text, false);
        m_c.c.append("Q\n");
    }

    // A chart text as glyph runs at origin, with the painter's pen, transformation and clip.
    void glyphs(const QPainter& p, const QPointF& origin, const QList<QGlyphRun>& runs,
                QStringView text)
    {
        if (runs.isEmpty())
            return;
        const QTransform m = p.transform();
        const QPainterPath clip = p.hasClipping() ? m.map(p.clipPath()) : QPainterPath();
        begin(p.hasClipping() ? &clip : nullptr, m);
        QColor color = p.pen().color();
        color.setAlphaF(color.alphaF() * float(p.opacity()));
        // charts draw their texts as the raster painters do, without synthetic bold
        m_c.glyphs(runs, origin, color, text, false);
        m_c.c.append("Q\n");
    }

private:
    // NoClip removes the clip. IntersectClip narrows an existing clip, and any other case replaces
    // it; setting a clip also enables it.
    void clip(const QPainterPath& path, Qt::ClipOperation op)
    {
        const QPainterPath mapped = m_matrix.map(path);
        if (op == Qt::NoClip) {
            m_clip = QPainterPath();
            m_hasClip = false;
        } else if (op == Qt::IntersectClip && m_hasClip) {
            m_clip = m_clip.intersected(mapped);
        } else {
            m_clip = mapped;
            m_hasClip = true;
        }
        m_clipEnabled = m_hasClip;
    }

    // q, the clip (page coordinates), then the painter's transformation
    void begin() { begin(m_clipEnabled && m_hasClip ? &m_clip : nullptr, m_matrix); }

    // The clip is written before the cm, so it stays in page units while later drawing goes
    // through the matrix. W n clips without painting, and W* uses the even-odd rule. Every caller
    // must close with Q.
    void begin(const QPainterPath* clip, const QTransform& matrix)
    {
        m_c.c.append("q\n");
        if (clip) {
            m_c.path(*clip);
            m_c.c.append(clip->fillRule() == Qt::OddEvenFill ? "W* n\n" : "W n\n");
        }
        if (!matrix.isIdentity()) {
            // Scale and shear get 5 decimals and the translation 3, as small rotations need the
            // finer scale.
            m_c.number(matrix.m11(), 5);
            m_c.number(matrix.m12(), 5);
            m_c.number(matrix.m21(), 5);
            m_c.number(matrix.m22(), 5);
            m_c.number(matrix.dx(), 3);
            m_c.number(matrix.dy(), 3);
            m_c.c.append("cm\n");
        }
    }

    // Example: stops from red to blue give rgbF 0.5, 0, 0.5.
    static QColor brushColor(const QBrush& b)
    {
        if (const QGradient* g = b.gradient(); g && !g->stops().isEmpty()) {
            // a gradient is written as the mean of its end colours
            const QColor a = g->stops().first().second, z = g->stops().last().second;
            return QColor::fromRgbF((a.redF() + z.redF()) / 2, (a.greenF() + z.greenF()) / 2,
                                    (a.blueF() + z.blueF()) / 2, (a.alphaF() + z.alphaF()) / 2);
        }
        return b.color();
    }

    void paint(const QPainterPath& path, Qt::FillRule rule, bool fillable)
    {
        // Fill comes from the brush only for fillable shapes, stroke from the pen; both alphas are
        // then scaled by the painter's opacity.
        QColor fill = fillable && m_brush.style() != Qt::NoBrush ? brushColor(m_brush) : QColor();
        QColor stroke = m_pen.style() != Qt::NoPen ? m_pen.color() : QColor();
        if (fill.isValid())
            fill.setAlphaF(fill.alphaF() * float(m_opacity));
        if (stroke.isValid())
            stroke.setAlphaF(stroke.alphaF() * float(m_opacity));
        const bool doFill = fill.isValid() && fill.alpha() > 0;
        const bool doStroke = stroke.isValid() && stroke.alpha() > 0;
        if ((!doFill && !doStroke) || path.isEmpty())
            return;
        begin();
        if (doFill) {
            if (Content::translucent(fill))
                m_c.alpha(fill.alpha());
            m_c.color(fill, "rg");
        }
        if (doStroke) {
            // The fill's graphics state also governs the stroke, so the stroke's own alpha is used
            // only when nothing is filled.
            if (!doFill && Content::translucent(stroke))
                m_c.alpha(stroke.alpha());
            // A cosmetic pen is written as width 0, the thinnest line the output device can draw.
            // Other widths are in painter coordinates, as the cm is active.
            m_c.number(m_pen.isCosmetic() ? 0.0 : m_pen.widthF());
            m_c.c.append("w ");
            m_c.c.append(m_pen.capStyle() == Qt::RoundCap    ? "1 J "
                         : m_pen.capStyle() == Qt::SquareCap ? "2 J "
                                                             : "0 J ");
            m_c.c.append(m_pen.joinStyle() == Qt::RoundJoin   ? "1 j\n"
                         : m_pen.joinStyle() == Qt::BevelJoin ? "2 j\n"
                                                              : "0 j\n");
            // Qt dash lengths are in pen widths: a width of 2 with pattern 4, 2 gives "[8 4]0 d".
            // Cosmetic pens use 1, and thinner pens are counted as 1.
            if (m_pen.style() != Qt::SolidLine) {
                const double w = m_pen.isCosmetic() ? 1.0 : std::max(m_pen.widthF(), 1.0);
                m_c.c.append('[');
                for (qreal dash : m_pen.dashPattern())
                    m_c.number(dash * w);
                m_c.c.append("]0 d\n");
            }
            m_c.color(stroke, "RG");
        }
        m_c.path(path);
        const bool evenOdd = rule == Qt::OddEvenFill;
        // Even-odd fills take the starred operators, and strokes alone ignore the rule.
        m_c.c.append(doFill && doStroke ? (evenOdd ? "B*\n" : "B\n")
                     : doFill           ? (evenOdd ? "f*\n" : "f\n")
                                        : "S\n");
        m_c.c.append("Q\n");
    }

    Content& m_c;
    QPen m_pen;
    QBrush m_brush;
    QTransform m_matrix;
    qreal m_opacity = 1.0;
    // Kept in page coordinates; m_hasClip says a clip exists, m_clipEnabled whether the painter
    // currently applies it.
    QPainterPath m_clip;
    bool m_hasClip = false;
    bool m_clipEnabled = false;
};

class ChartDevice : public QPaintDevice
{
public:
    // The page size in layout units, rounded to whole units for the device metrics.
    ChartDevice(Content& content, const QSizeF& pageUnits)
        : m_engine(content), m_size(pageUnits.toSize())
    {
    }
    ~ChartDevice() override = default;
    // The engine is mutable because paintEngine() is const yet must hand out a writable engine.
    QPaintEngine* paintEngine() const override { return &m_engine; }
    ChartEngine& engine() const { return m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return int(m_size.width() / U);
        case PdmHeightMM:
            return int(m_size.height() / U);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            // U units per mm times 25.4 mm per inch makes one device pixel one layout unit, so the
            // painter's coordinates are layout units.
            return int(25.4 * U); // one device unit is one layout unit
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    mutable ChartEngine m_engine;
    QSize m_size;
};

// Gathers one page's operators in its own buffer; resource objects it needs are written through
// res meanwhile.
QByteArray pageContent(const PageModel& page, Resources& res)
{
    QByteArray out;
    out.reserve(64 * 1024);
    Content c(out, res);
    // layout units, y downwards from the paper's top left corner
    c.number(PointsPerUnit, 8);
    c.c.append("0 0 ");
    c.number(-PointsPerUnit, 8);
    c.c.append("0 ");
    c.number(page.paperMm.height() / 25.4 * 72.0, 4);
    c.c.append("cm\n");
    for (const DisplayItem& d : page.items) {
        switch (d.kind) {
        case DisplayItem::Kind::Text:
            c.text(d);
            break;
        case DisplayItem::Kind::Rect:
            c.shape(d);
            break;
        case DisplayItem::Kind::Line:
            c.line(d);
            break;
        case DisplayItem::Kind::Image:
            c.image(d.image, d.jpeg, imageTarget(d));
            break;
        case DisplayItem::Kind::Chart:
            if (d.chart) {
                // A fresh device and painter for each chart; the painter ends when the block
                // closes, before the next item. The device spans the whole paper, and the chart is
                // placed by its rectangle in units.
                ChartDevice device(c, page.paperMm * U);
                QPainter painter(&device);
                painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                       QPainter::SmoothPixmapTransform);
                paintChart(
                    painter, *d.chart, units(d.rect),
                    [&device](QPainter& p, const QPointF& origin, const QList<QGlyphRun>& runs,
                              QStringView text) { device.engine().glyphs(p, origin, runs, text); });
            }
            break;
        }
    }
    return out;
}

} // namespace

QByteArray pdfDocument(const std::vector<PageModel>& pages, const QString& title)
{
    // No pages, no document: the result is an empty array.
    if (pages.empty())
        return QByteArray();
    QByteArray out;
    out.reserve(512 * 1024);
    out.append("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    Objects pdf(out);
    // Reserved first so page objects can refer to the tree and the shared resources before those
    // are written.
    const int catalog = pdf.reserve(), tree = pdf.reserve(), info = pdf.reserve(),
              resources = pdf.reserve();
    Resources res(pdf);
    QByteArray kids;
    for (const PageModel& page : pages) {
        const QByteArray content = pageContent(page, res);
        const int contentObject = pdf.reserve(), pageObject = pdf.reserve();
        pdf.stream(contentObject, QByteArray(), content);
        pdf.begin(pageObject);
        out.append("<</Type/Page/Parent ");
        appendInt(out, tree);
        out.append(" 0 R/MediaBox[0 0 ");
        // The MediaBox is in points: 210 mm gives 210/25.4·72 = 595.276.
        appendNumber(out, page.paperMm.width() / 25.4 * 72.0, 3);
        out.append(' ');
        appendNumber(out, page.paperMm.height() / 25.4 * 72.0, 3);
        out.append("]/Resources ");
        appendInt(out, resources);
        out.append(" 0 R/Contents ");
        appendInt(out, contentObject);
        out.append(" 0 R>>");
        pdf.end();
        appendInt(kids, pageObject);
        kids.append(" 0 R ");
    }
    // Written only after every page, since the pages' glyph and text calls decide what the fonts
    // contain. The resource names /F0, /F1, ... follow the order of the returned numbers.
    const std::vector<int> fonts = res.fonts.write(pdf);
    pdf.begin(resources);
    out.append("<</ProcSet[/PDF/Text/ImageB/ImageC]/Font<<");
    for (size_t i = 0; i < fonts.size(); ++i) {
        out.append("/F");
        appendInt(out, qint64(i));
        out.append(' ');
        appendInt(out, fonts[i]);
        out.append(" 0 R");
    }
    out.append(">>/XObject<<" + res.xobjects + ">>/ExtGState<<");
    // The map is ordered by alpha, so the same pages list their states in the same order.
    for (auto it = res.alphaStates.cbegin(); it != res.alphaStates.cend(); ++it) {
        out.append("/A");
        appendInt(out, it.key());
        out.append(' ');
        appendInt(out, it.value());
        out.append(" 0 R");
    }
    out.append(">>>>");
    pdf.end();
    pdf.begin(tree);
    // The kids are in page order, and Count is the number of pages.
    out.append("<</Type/Pages/Kids[" + kids + "]/Count ");
    appendInt(out, qint64(pages.size()));
    out.append(">>");
    pdf.end();
    pdf.begin(catalog);
    out.append("<</Type/Catalog/Pages ");
    appendInt(out, tree);
    out.append(" 0 R>>");
    pdf.end();
    pdf.begin(info);
    // The creation time is taken in UTC, with a trailing Z.
    out.append(
        "<</Title " + textString(title) + "/Creator(Ovantis)/Producer(Ovantis)/CreationDate(D:" +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
        "Z)>>");
    pdf.end();
    pdf.finish(catalog, info);
    return out;
}

} // namespace ovantis::report
