#pragma once
// Rasterised PDF pages against the same pages painted by the report engine: one page model paints
// the PDF and the preview, so apart from the anti-aliasing of edges they must agree.

#include "PagePainter.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QString>

namespace ovantis::test {

struct PageDifference
{
    qint64 inked = 0;     // dark pixels of the rasterised PDF page
    qint64 differing = 0; // pixels unlike every pixel around the same place in the other image
    int inkedBlocks = 0;  // blocks of 5 x 5 mm with ink
    int heavierBlocks =
        0; // blocks whose ink differs by more than a quarter (weight, missing parts)
    QString error;
};

// Page index (0-based) of pdf rasterised by pdftoppm at dpi against page painted at the same
// size; both images are left beside prefix (prefix.pgm, prefix-painted.png).
inline PageDifference comparePdfPage(const QString& pdf, int index, const report::PageModel& page,
                                     const QString& prefix, int dpi = 100)
{
    PageDifference d;
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(dpi),
             QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(index + 1),
             QStringLiteral("-l"), QString::number(index + 1), pdf, prefix});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        d.error = QStringLiteral("pdftoppm failed");
        return d;
    }
    const QImage rasterised =
        QImage(prefix + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
    if (rasterised.isNull()) {
        d.error = QStringLiteral("no page image");
        return d;
    }
    QImage painted(rasterised.size(), QImage::Format_RGB32);
    painted.fill(Qt::white);
    {
        QPainter painter(&painted);
        report::paintPage(painter, page, QRectF(QPointF(0, 0), QSizeF(painted.size())));
    }
    painted = painted.convertToFormat(QImage::Format_Grayscale8);
    painted.save(prefix + QStringLiteral("-painted.png"));
    // Poppler and Qt's raster engine round glyph positions to the pixel grid each their own
    // way: a pixel differs only when no pixel of the other image within one pixel is alike.
    const int w = painted.width(), h = painted.height();
    auto unlike = [&](const QImage& a, const QImage& b, int x, int y) {
        const int v = a.constScanLine(y)[x];
        for (int yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy)
            for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx)
                if (std::abs(v - int(b.constScanLine(yy)[xx])) <= 96)
                    return false;
        return true;
    };
    for (int y = 0; y < h; ++y) {
        const uchar* a = rasterised.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            d.inked += a[x] < 128;
            d.differing += unlike(rasterised, painted, x, y) || unlike(painted, rasterised, x, y);
        }
    }
    // the amount of ink in blocks: a bold text drawn regular, or a part left out, shows here
    const int B = std::max(8, dpi / 5);
    for (int by = 0; by + B <= h; by += B) {
        for (int bx = 0; bx + B <= w; bx += B) {
            qint64 inkA = 0, inkB = 0;
            for (int y = by; y < by + B; ++y)
                for (int x = bx; x < bx + B; ++x) {
                    inkA += 255 - rasterised.constScanLine(y)[x];
                    inkB += 255 - painted.constScanLine(y)[x];
                }
            const qint64 most = std::max(inkA, inkB);
            if (most < B * B * 255 / 10)
                continue;
            ++d.inkedBlocks;
            d.heavierBlocks += std::abs(inkA - inkB) * 4 > most;
        }
    }
    return d;
}

} // namespace ovantis::test
