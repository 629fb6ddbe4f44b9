// libFuzzer target: any bytes as a report template that, when readable, is prepared over a
// small data source, its pages painted into a picture and written as PDF. Layout, painting and
// the PDF writer must cope with whatever the reader accepts (empty boxes, huge fonts, long
// texts, bands taller than a page).

#include "PagePainter.h"
#include "PdfWriter.h"
#include "Report.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>

namespace {

ovantis::report::DataRegistry& registry()
{
    static ovantis::report::DataRegistry r = [] {
        ovantis::report::DataRegistry reg;
        auto d = std::make_shared<ovantis::report::DataSource>(QStringLiteral("d"));
        QList<QVariantList> rows;
        for (int i = 0; i < 40; ++i)
            rows.append({QStringLiteral("类别%1").arg(i), i * 1.5 - 10,
                         QString(QStringLiteral("月页人方门力文")).repeated(i % 5),
                         i % 3 ? QVariant() : QVariant(i)});
        d->setTable(
            {QStringLiteral("c"), QStringLiteral("v"), QStringLiteral("f"), QStringLiteral("n")},
            rows);
        reg.add(d);
        return reg;
    }();
    return r;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ovantis::report::Report report;
    if (!report.loadData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                         QStringLiteral("fuzz.xml"), QStringLiteral(OVANTIS_FUZZ_INCLUDES)))
        return 0;
    if (report.templatePageCount() > 20)
        return 0;
    report.prepare(registry());
    QImage image(60, 85, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int i = 0; i < report.pageCount() && i < 3; ++i)
        report.paintPage(painter, i, QRectF(0, 0, 60, 85));
    ovantis::report::pdfDocument(report.pages(), QStringLiteral("fuzz"));
    return 0;
}
