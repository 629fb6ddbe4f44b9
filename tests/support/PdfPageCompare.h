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
    qint64 differing = 0; // pixels whose grey differs by more than a third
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
    for (int y = 0; y < painted.height(); ++y) {
        const uchar* a = rasterised.constScanLine(y);
        const uchar* b = painted.constScanLine(y);
        for (int x = 0; x < painted.width(); ++x) {
            d.differing += std::abs(int(a[x]) - int(b[x])) > 96;
            d.inked += a[x] < 128;
        }
    }
    return d;
}

} // namespace ovantis::test
