// Text layout: line breaking of Chinese text, no-wrap, alignment, growing, cutting, letter
// spacing, and that sizes do not depend on the device the page is painted on.

#include "PagePainter.h"
#include "ReportFonts.h"
#include "ReportTestSupport.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace ovantis::report;

namespace {

const QString kLong = QStringLiteral("合理膳食适量运动戒烟限酒心理平衡是健康的四大基石");

TEST(Layout, ChineseTextWrapsInsideItsBoxAndGrowsOnlyWhenAsked)
{
    TextStyle style; // 10.5 pt: about 3.7 mm per character
    double needed = 0;
    const DisplayItem wrapped = layoutText(kLong, style, QRectF(10, 10, 30, 40), false, &needed);
    ASSERT_GT(wrapped.lines.size(), 2);
    for (const TextLine& l : wrapped.lines)
        EXPECT_LE(QFontMetricsF(wrapped.font).horizontalAdvance(l.text) / LayoutUnitsPerMm,
                  29.0 + 0.01)
            << l.text.toStdString();
    EXPECT_EQ(QStringList([&] {
                  QStringList t;
                  for (const TextLine& l : wrapped.lines)
                      t << l.text;
                  return t;
              }())
                  .join(QString()),
              kLong);

    const DisplayItem cut = layoutText(kLong, style, QRectF(10, 10, 30, 6), false);
    EXPECT_EQ(cut.lines.size(), 1) << "lines below the box are cut off";
    EXPECT_DOUBLE_EQ(cut.rect.height(), 6.0);

    const DisplayItem grown = layoutText(kLong, style, QRectF(10, 10, 30, 6), true);
    EXPECT_EQ(grown.lines.size(), wrapped.lines.size());
    EXPECT_NEAR(grown.rect.height(), needed, 1e-9);
    EXPECT_GT(grown.rect.height(), 6.0);

    style.wrap = false;
    const DisplayItem single = layoutText(kLong, style, QRectF(10, 10, 30, 6), false);
    ASSERT_EQ(single.lines.size(), 1)
        << "no wrap keeps one line even when it is wider than the box";
    EXPECT_EQ(single.lines[0].text, kLong);
}

TEST(Layout, AlignmentPlacesTheLine)
{
    TextStyle style;
    style.paddingMm = 0;
    const QRectF box(20, 10, 100, 20);
    auto firstLine = [&](Qt::Alignment h, Qt::Alignment v) {
        style.hAlign = h;
        style.vAlign = v;
        return layoutText(QStringLiteral("编号"), style, box, false).lines.at(0).baseline /
               LayoutUnitsPerMm;
    };
    const QPointF left = firstLine(Qt::AlignLeft, Qt::AlignTop);
    const QPointF centre = firstLine(Qt::AlignHCenter, Qt::AlignVCenter);
    const QPointF right = firstLine(Qt::AlignRight, Qt::AlignBottom);
    const double width =
        QFontMetricsF(reportFont(style.font)).horizontalAdvance(QStringLiteral("编号")) /
        LayoutUnitsPerMm;
    EXPECT_NEAR(left.x(), 20.0, 0.01);
    EXPECT_NEAR(centre.x(), 20.0 + (100 - width) / 2, 0.01);
    EXPECT_NEAR(right.x(), 120.0 - width, 0.01);
    EXPECT_LT(left.y(), centre.y());
    EXPECT_LT(centre.y(), right.y());
    EXPECT_LE(right.y(), 30.0);
}

TEST(Layout, LetterSpacingWidensByTheGivenMillimetres)
{
    TextStyle style;
    style.wrap = false;
    style.paddingMm = 0;
    const DisplayItem plain =
        layoutText(QStringLiteral("Ovantis"), style, QRectF(0, 0, 190, 30), false);
    style.letterSpacingMm = 4;
    const DisplayItem spaced =
        layoutText(QStringLiteral("Ovantis"), style, QRectF(0, 0, 190, 30), false);
    ASSERT_EQ(spaced.lines.size(), 1);
    QList<double> starts; // where each letter starts
    for (const QGlyphRun& run : spaced.lines[0].glyphs)
        for (const QPointF& at : run.positions())
            starts << spaced.lines[0].baseline.x() + at.x();
    ASSERT_EQ(starts.size(), 7);
    const double plainS = plain.lines[0].baseline.x();
    const double plainEnd =
        plainS + QFontMetricsF(plain.font).horizontalAdvance(QStringLiteral("Ovanti"));
    EXPECT_NEAR((starts[6] - plainEnd) / LayoutUnitsPerMm, 6 * 4.0, 0.05);
}

// The same page painted at screen and printer resolution: text occupies the same share of the
// paper (no huge or tiny text on devices of other resolutions).
TEST(Layout, TextSizeIsTheSameOnEveryDevice)
{
    PageModel page;
    page.paperMm = QSizeF(100, 50);
    TextStyle style;
    style.font.sizePt = 28;
    page.items.push_back(
        layoutText(QStringLiteral("国国国国"), style, QRectF(10, 10, 80, 30), false));
    auto inkShare = [&](int pixelsPerMm) {
        QImage image(100 * pixelsPerMm, 50 * pixelsPerMm, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        paintPage(p, page, QRectF(0, 0, image.width(), image.height()));
        p.end();
        int left = image.width(), rightEdge = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    rightEdge = std::max(rightEdge, x);
                }
        return QPointF(double(left) / image.width(), double(rightEdge) / image.width());
    };
    const QPointF screen = inkShare(4);   // about 100 dpi
    const QPointF printer = inkShare(24); // about 600 dpi
    EXPECT_NEAR(screen.x(), printer.x(), 0.01);
    EXPECT_NEAR(screen.y(), printer.y(), 0.01);
    // four 28 pt characters: about 4 x 9.9 mm = 40 % of the paper width
    EXPECT_NEAR(printer.y() - printer.x(), 0.39, 0.03);
}

} // namespace

TEST(Layout, EveryKindOfLineEndIsOneLineBreak)
{
    const TextStyle style;
    auto texts = [&](const QString& s) {
        QStringList out;
        for (const TextLine& l : layoutText(s, style, QRectF(10, 10, 150, 40), true).lines)
            out << l.text;
        return out;
    };
    const QStringList expected{"请您增加膳食营养", "　动时间！"};
    for (const char* end : {"\n", "\n\r", "\r\n", "\r"})
        EXPECT_EQ(texts(QStringLiteral("请您增加膳食营养") + QString::fromLatin1(end) +
                        QStringLiteral("　动时间！")),
                  expected)
            << QByteArray(end).toHex().toStdString();
}

// Report texts are measured from the fonts' own tables, not shaped by Qt: the lines, their
// widths and their spacing must come out as Qt's layout makes them, for Chinese prose with its
// punctuation, Latin words, numbers with units, a word wider than the box, spaces at line ends,
// text in the cover's display face and characters the Song face lacks.
TEST(Layout, ReportTextsBreakAndMeasureAsQtsLayoutDoes)
{
    const QStringList texts{
        QStringLiteral(
            "您的体重指数为27.3，属于超重。请您控制总能量的摄入，每天主食不超过300克，"
            "多吃蔬菜水果，少吃油炸食品和甜食；坚持每周5次、每次30分钟以上的中等强度运动。"),
        QStringLiteral(
            "Systolic blood pressure 145 mmHg, diastolic 92 mmHg (grade 1 hypertension)"),
        QStringLiteral("血压（mmHg）：145/92　空腹血糖≥7.0mmol/L　总胆固醇<5.2mmol/L　"
                       "腰围85cm　℃　①②③　“引号”《书名》"),
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
        QStringLiteral("words   with   many   spaces   at   the   ends   of   lines   "),
        QStringLiteral("建议：　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　　结束"),
    };
    struct Case
    {
        const char* family;
        double sizePt;
        bool bold;
        double widthMm;
    };
    const Case cases[] = {{"宋体", 10.5, false, 60},
                          {"黑体", 9, true, 33.3},
                          {"隶书", 14, false, 47.7},
                          {"方正大黑简体", 22, true, 120},
                          {"宋体", 7.5, false, 18.1}};
    for (const Case& c : cases) {
        TextStyle style;
        style.font.family = QString::fromUtf8(c.family);
        style.font.sizePt = c.sizePt;
        style.font.bold = c.bold;
        style.paddingMm = 0;
        const QFont font = reportFont(style.font);
        const double width = c.widthMm * LayoutUnitsPerMm;
        for (const QString& text : texts) {
            const DisplayItem ours = layoutText(text, style, QRectF(0, 0, c.widthMm, 500), false);

            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            option.setUseDesignMetrics(true);
            QTextLayout qt(text, font);
            qt.setTextOption(option);
            qt.beginLayout();
            QStringList theirs;
            QList<QPointF> baselines;
            QList<double> widths;
            double y = 0;
            for (QTextLine line = qt.createLine(); line.isValid(); line = qt.createLine()) {
                line.setLineWidth(width);
                theirs << text.mid(line.textStart(), line.textLength()).trimmed();
                baselines << QPointF(0, y + line.ascent());
                // where the line's last letter ends (spaces after it take no room)
                QString letters = text.mid(line.textStart(), line.textLength());
                while (!letters.isEmpty() && letters.back().isSpace())
                    letters.chop(1);
                widths << line.cursorToX(line.textStart() + letters.size()) -
                              line.cursorToX(line.textStart());
                y += line.height();
            }
            qt.endLayout();

            const std::string what = std::string(c.family) + " " + std::to_string(c.sizePt) + " " +
                                     text.left(12).toStdString();
            QStringList lines;
            for (const TextLine& l : ours.lines)
                lines << l.text.trimmed();
            EXPECT_EQ(lines, theirs) << what;
            if (lines != theirs)
                continue;
            for (qsizetype i = 0; i < ours.lines.size(); ++i) {
                EXPECT_NEAR(ours.lines[i].baseline.y(), baselines[i].y(), 0.01) << what;
                double advance = 0;
                for (const QGlyphRun& run : ours.lines[i].glyphs) {
                    const QList<QPointF> positions = run.positions();
                    const QList<quint32> glyphs = run.glyphIndexes();
                    ASSERT_FALSE(glyphs.contains(0u)) << what << ": a glyph is missing";
                    advance = std::max(
                        advance, positions.back().x() +
                                     run.rawFont()
                                         .advancesForGlyphIndexes(QList<quint32>{glyphs.back()},
                                                                  QRawFont::UseDesignMetrics)
                                         .value(0)
                                         .x());
                }
                EXPECT_NEAR(advance, widths[i], 0.5) << what;
            }
        }
    }
}
