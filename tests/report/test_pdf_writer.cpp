// The PDF writer on its own: pages no template makes (empty pages, glyphs that no font has,
// translucent and odd items), the font files read once for many documents, and every file
// checked by qpdf and rendered by poppler.

#include "PdfFont.h"
#include "PdfPageCompare.h"
#include "PdfWriter.h"
#include "ReportFonts.h"
#include "ReportTestSupport.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ovantis::report;
using namespace ovantis::test;

namespace {

// Takes the face from reportFont for a 宋体 FontSpec, so these pages are shaped with the same font
// lookup the reports go through.
QFont font(double sizePt, bool bold = false)
{
    FontSpec fontSpec;
    fontSpec.family = QStringLiteral("宋体");
    fontSpec.sizePt = sizePt;
    fontSpec.bold = bold;
    return reportFont(fontSpec);
}

// The baseline is in layout units while rect is in millimetres, hence the division by
// LayoutUnitsPerMm; the box starts 5 mm above the baseline and is 150 x 8 mm, and the single line
// carries glyphs shaped for f.
DisplayItem textItem(const QString& text, const QPointF& baseline, const QFont& f)
{
    DisplayItem d;
    d.kind = DisplayItem::Kind::Text;
    d.rect = QRectF(baseline.x() / LayoutUnitsPerMm, baseline.y() / LayoutUnitsPerMm - 5, 150, 8);
    d.font = f;
    d.color = Qt::black;
    d.lines.append(TextLine{text, baseline, shapeText(text, f)});
    return d;
}

// Every check here is an EXPECT, so a file that qpdf rejects is still handed to pdftoppm and its
// path still returned; the PNGs land in outputDir under the name as prefix.
QString writeAndCheck(const std::vector<PageModel>& pages, const QString& name)
{
    const QByteArray bytes = pdfDocument(pages, name);
    EXPECT_FALSE(bytes.isEmpty());
    const QString path = outputDir() + u'/' + name + QStringLiteral(".pdf");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // Starts at -1 rather than 0, so an exit code that runTool never sets cannot pass as success;
    // the same variable is then reused for pdftoppm.
    int exit = -1;
    const QString check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &exit);
    EXPECT_EQ(exit, 0) << check.toStdString();
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"), path,
             outputDir() + u'/' + name},
            &exit);
    EXPECT_EQ(exit, 0) << "poppler cannot render " << name.toStdString();
    return path;
}

TEST(PdfWriter, EmptyPagesMissingGlyphsAndOddItemsMakeAValidDocument)
{
    // Page 0 stays empty on default paper, page 1 is empty but landscape 297 x 210 mm, and page 2
    // collects every odd item.
    std::vector<PageModel> pages(3);
    pages[1].paperMm = QSizeF(297, 210);
    pages[1].landscape = true;
    PageModel& p = pages[2];
    const QFont regular = font(10.5);
    p.items.push_back(textItem(QStringLiteral("正常文字 Normal"), QPointF(2000, 3000), regular));
    // glyph indexes no font has, a blank glyph, characters of the private use area
    DisplayItem broken = textItem(QStringLiteral("缺字"), QPointF(2000, 4000), regular);
    // Replaces the shaped glyphs with indexes 0, 65535 and 1, 400 units apart, so the writer meets
    // indexes the face may not have.
    QGlyphRun& run = broken.lines.first().glyphs.first();
    run.setGlyphIndexes({0, 65535, 1});
    run.setPositions({QPointF(0, 0), QPointF(400, 0), QPointF(800, 0)});
    p.items.push_back(broken);
    p.items.push_back(
        textItem(QString(QChar(0xE000)) + QChar(0xE001), QPointF(2000, 5000), regular));
    // a line drawn character by character, an empty line, a line at a position out of reach
    DisplayItem spaced = textItem(QString(), QPointF(2000, 6000), font(12, true));
    // The first line keeps its text but loses its glyphs; the two added lines have no glyphs at
    // all, and the second has a NaN x and a y of 1e300, which must not break the page stream.
    spaced.lines.first().glyphs.clear();
    spaced.lines.append(TextLine{QStringLiteral("字"), QPointF(2000, 6000), {}});
    spaced.lines.append(TextLine{
        QStringLiteral("间"), QPointF(std::numeric_limits<double>::quiet_NaN(), 1e300), {}});
    // Alpha 60 fill and alpha 128 border put translucency on a text box as well as on pictures.
    spaced.fill = QColor(255, 0, 0, 60);
    spaced.borderPt = 0.5;
    spaced.borderColor = QColor(0, 0, 255, 128);
    p.items.push_back(spaced);
    DisplayItem rect;
    rect.kind = DisplayItem::Kind::Rect;
    rect.rect = QRectF(20, 80, 30, 5);
    // A 40 mm radius on a 30 x 5 mm box.
    rect.radiusMm = 40; // larger than the box
    rect.fill = QColor(0, 128, 0, 100);
    rect.penPt = 1;
    rect.penColor = Qt::black;
    p.items.push_back(rect);
    DisplayItem line;
    line.kind = DisplayItem::Kind::Line;
    // A zero-length line with a zero-width pen.
    line.lineMm = QLineF(10, 10, 10, 10);
    line.penPt = 0;
    p.items.push_back(line);
    QImage translucent(40, 30, QImage::Format_ARGB32);
    translucent.fill(QColor(200, 0, 0, 90));
    // A translucent 40 x 30 picture, a 1 x 1 mono one and a null one, each given the same 14 bytes
    // that start like a JPEG; the checks below expect an /SMask for the translucent one and no
    // /DCTDecode, so none of these bytes are passed through.
    for (const QImage& image : {translucent, QImage(1, 1, QImage::Format_Mono), QImage()}) {
        DisplayItem d;
        d.kind = DisplayItem::Kind::Image;
        d.rect = QRectF(20, 100, 40, 30);
        d.image = image;
        d.keepAspect = true;
        d.center = true;
        d.jpeg = QByteArray("\xff\xd8\xff not really", 14); // a broken JPEG falls back
        p.items.push_back(d);
    }
    // One chart with no bars and one whose bars hold a negative value and 1e9, far past axisMax
    // 10, with an empty label and an invalid colour.
    for (const std::vector<ChartBar>& bars :
         {std::vector<ChartBar>{}, std::vector<ChartBar>{{QStringLiteral("负值"), -3, Qt::red},
                                                         {QString(), 1e9, QColor()}}}) {
        DisplayItem chart;
        chart.kind = DisplayItem::Kind::Chart;
        chart.rect = QRectF(20, 150, 100, 60);
        auto data = std::make_shared<ChartData>();
        data->bars = bars;
        data->axisMin = -5;
        data->axisMax = 10;
        data->marks = true;
        data->title = QStringLiteral("图表标题");
        data->font = regular;
        chart.chart = data;
        p.items.push_back(chart);
    }
    const QString pdf = writeAndCheck(pages, QStringLiteral("writer-odd"));
    // Whitespace is stripped, so "正常文字 Normal" is matched as "正常文字Normal".
    const QString text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
                             .remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(text.contains(QStringLiteral("正常文字Normal"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("图表标题"))) << text.toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("/SMask")) << "the translucent picture keeps its transparency";
    EXPECT_FALSE(bytes.contains("/DCTDecode")) << "a broken JPEG is not passed through";
    // No pages give no bytes at all.
    EXPECT_TRUE(pdfDocument({}, QStringLiteral("none")).isEmpty());
}

// A batch writes many documents: the font files are looked up and read for the first one only,
// and every document carries its own subsets.
TEST(PdfWriter, FontFacesAreReadOnceForManyDocuments)
{
    std::vector<PageModel> first(1), second(1);
    first[0].items.push_back(
        textItem(QStringLiteral("第一份报告"), QPointF(2000, 3000), font(10.5)));
    second[0].items.push_back(
        textItem(QStringLiteral("第二份报告"), QPointF(2000, 3000), font(16, true)));
    const QString a = writeAndCheck(first, QStringLiteral("writer-first"));
    // Read after the first document; the second asks for 16 pt bold and must leave the count
    // unchanged.
    const int faces = pdf::cachedFaceCount();
    EXPECT_GE(faces, 1);
    const QString b = writeAndCheck(second, QStringLiteral("writer-second"));
    EXPECT_EQ(pdf::cachedFaceCount(), faces);
    for (const auto& [path, expected] :
         {std::pair{a, QStringLiteral("第一份报告")}, std::pair{b, QStringLiteral("第二份报告")}}) {
        const QString text = runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")})
                                 .remove(QRegularExpression(QStringLiteral("\\s")));
        // An exact match, so each file holds only its own document's text.
        EXPECT_EQ(text, expected);
        const QString fonts = runTool(QStringLiteral("pdffonts"), {path});
        EXPECT_TRUE(fonts.contains(QStringLiteral("CID TrueType"))) << fonts.toStdString();
    }
}

} // namespace

// A face that is no TrueType file (here PostScript outlines) is written as Type 3 fonts whose
// glyphs are the outlines Qt draws: it still copies as typed and looks as in the preview.
TEST(PdfWriter, FacesWithoutTrueTypeOutlinesBecomeType3Fonts)
{
    // Pixel size 600 without hinting; the test skips when the font lookup returns another family.
    QFont f;
    f.setFamily(QStringLiteral("Nimbus Sans"));
    f.setPixelSize(600);
    f.setHintingPreference(QFont::PreferNoHinting);
    if (QRawFont::fromFont(f).familyName() != QStringLiteral("Nimbus Sans"))
        GTEST_SKIP() << "fonts-urw-base35 is not installed";
    std::vector<PageModel> pages(1);
    // more than one Type 3 font's 255 glyphs: every character of Latin-1 and more
    QString many;
    // Every printable, non-blank code point from U+0021 to U+017E, around three hundred
    // characters, more than one Type 3 font's 255 glyphs, so pdffonts must list at least two.
    for (ushort c = 0x21; c < 0x17F; ++c)
        if (QChar(c).isPrint() && !QChar(c).isSpace())
            many += QChar(c);
    // Rows of 40 characters, 800 units apart: row 0 at y 3000, row 1 at 3800 and so on.
    for (int i = 0; i * 40 < many.size(); ++i)
        pages[0].items.push_back(textItem(many.mid(i * 40, 40), QPointF(1000, 3000 + i * 800), f));
    pages[0].items.push_back(textItem(QStringLiteral("Type3 Fallback"), QPointF(1000, 20000), f));
    const QString pdf = writeAndCheck(pages, QStringLiteral("writer-type3"));
    const QString fonts = runTool(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(fonts.contains(QStringLiteral("Type 3"))) << fonts.toStdString();
    EXPECT_GE(fonts.count(QStringLiteral("Type 3")), 2) << "255 glyphs per Type 3 font";
    const QString text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
                             .remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(text.contains(QStringLiteral("Type3Fallback"))) << text.toStdString();
    EXPECT_TRUE(text.contains(many.left(40))) << text.toStdString();
    // The same page model painted by the engine is the reference; with 10000 inked pixels fewer
    // than 450 may differ (10000 / 25 + 50).
    const PageDifference d =
        comparePdfPage(pdf, 0, pages[0], outputDir() + QStringLiteral("/writer-type3-compare"));
    ASSERT_TRUE(d.error.isEmpty()) << d.error.toStdString();
    EXPECT_LT(d.differing, d.inked / 25 + 50) << d.differing << " of " << d.inked;
}
