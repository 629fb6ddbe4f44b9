// Output: the demo report and the person list written as PDF (page size, embedded fonts,
// copyable Chinese text), printed through a printer with a page range, and page images of both
// left in build/tests/report-output for inspection.

#include "DemoReport.h"
#include "FileFaults.h"
#include "PagePainter.h"
#include "PdfPageCompare.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <QDir>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace ovantis::report;
using namespace ovantis::test;

namespace {

// The text of a PDF (or of one page); pdftotext's spacing varies, so blanks are dropped.
QString pdfText(const QString& pdf, int page = 0)
{
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    args << pdf << QStringLiteral("-");
    return runTool(QStringLiteral("pdftotext"), args)
        .remove(QRegularExpression(QStringLiteral("\\s")));
}

// "Page    1 size: 595.276 x 841.89 pts (A4)" -> rounded points, one entry per page
std::vector<QSize> pdfPageSizes(const QString& pdf)
{
    const QString info =
        runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                            QStringLiteral("-l"), QStringLiteral("999"), pdf});
    std::vector<QSize> sizes;
    static const QRegularExpression re(
        QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    auto it = re.globalMatch(info);
    while (it.hasNext()) {
        const auto m = it.next();
        sizes.emplace_back(qRound(m.captured(1).toDouble()), qRound(m.captured(2).toDouble()));
    }
    return sizes;
}

// pdffonts rows: name type encoding emb sub uni object ID
void expectFontsEmbedded(const QString& pdf)
{
    const QStringList lines =
        runTool(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 2) << "no fonts in " << pdf.toStdString();
    for (const QString& line : lines.mid(2)) {
        const QStringList cols =
            line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        ASSERT_GE(cols.size(), 7) << line.toStdString();
        EXPECT_EQ(cols.at(cols.size() - 5), QStringLiteral("yes"))
            << "not embedded: " << line.toStdString();
        EXPECT_EQ(cols.at(cols.size() - 3), QStringLiteral("yes"))
            << "no Unicode map: " << line.toStdString();
    }
}

// Where a word lies on the first page, in points from the paper's top-left corner.
QRectF wordBox(const QString& pdf, const QString& word)
{
    const QString html =
        runTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                 QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    static const QRegularExpression re(QStringLiteral(
        "xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)<"));
    auto it = re.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(5) == word)
            return QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                          QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
    }
    return QRectF();
}

void pageImages(const QString& pdf, const QString& prefix)
{
    int exit = -1;
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"), pdf,
             QFileInfo(pdf).absolutePath() + u'/' + prefix},
            &exit);
    EXPECT_EQ(exit, 0);
}

Report demoReport(DataRegistry& registry)
{
    Report report;
    EXPECT_TRUE(report.loadFile(fixture(QStringLiteral("demo/report.xml"))))
        << report.errorString().toStdString();
    EXPECT_TRUE(report.setPictureJpeg(QStringLiteral("pic_fm"), demoCoverJpeg()))
        << report.errorString().toStdString();
    fillDemoData(registry);
    report.prepare(registry);
    return report;
}

TEST(Pdf, DemoReportHasA4PagesEmbeddedFontsAndTheBoundChineseText)
{
    DataRegistry registry;
    Report report = demoReport(registry);
    EXPECT_TRUE(report.warnings().isEmpty()) << report.warnings().join(u';').toStdString();
    ASSERT_EQ(report.pageCount(), 2);
    const QString pdf = outputDir() + QStringLiteral("/demo.pdf");
    QString error;
    ASSERT_TRUE(report.writePdf(pdf, &error)) << error.toStdString();

    EXPECT_EQ(pdfPageSizes(pdf), (std::vector<QSize>{QSize(595, 842), QSize(595, 842)}));
    expectFontsEmbedded(pdf);
    const QString cover = pdfText(pdf, 1);
    for (const char* s :
         {"欧阳文方", "月湖区人民医院", "方圆健康管理中心", "Ovantis", "健康风险评估报告"})
        EXPECT_TRUE(cover.contains(QString::fromUtf8(s))) << s << " missing on the cover:\n"
                                                          << cover.toStdString();
    const QString second = pdfText(pdf, 2);
    for (const char* s : {"A0007", "欧阳文方", "24.4", "135/85", "第2页", "人民路18号力行大厦",
                          "1级高血压", "膳食评估情况"})
        EXPECT_TRUE(second.contains(QString::fromUtf8(s))) << s << " missing on page 2:\n"
                                                           << second.toStdString();
    EXPECT_FALSE(second.contains(QStringLiteral("单纯收缩期")))
        << "top 5: the smallest grades fall into the rest bar";
    // the characters that some CJK fonts turn into radicals when copied
    for (QChar c : QStringLiteral("月页人方门力文"))
        EXPECT_TRUE(second.contains(c)) << "missing " << QString(c).toStdString();
    for (QChar c : second)
        EXPECT_FALSE(c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF)
            << "radical U+" << std::hex << int(c.unicode());
    // the fonts as subsets (a whole WenQuanYi font is 5 to 17 MB; Qt gives its subsets no
    // name tag, so pdffonts cannot tell) and one stored copy of the cover
    EXPECT_LT(QFileInfo(pdf).size(), 1500 * 1024);
    pageImages(pdf, QStringLiteral("demo"));
    // the cover picture is stored as the JPEG it came as, not decoded and encoded again
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(demoCoverJpeg()));
    int exit = -1;
    const QString check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &exit);
    EXPECT_EQ(exit, 0) << check.toStdString();
}

// One page model paints the PDF and the preview: every page of the PDF, rasterised by poppler,
// matches the same page painted by the report engine at the same size, apart from the
// anti-aliasing of edges and hairlines (a glyph in the wrong place or font differs by far more,
// a weight shows in the ink of the blocks around it: bold texts of a face without a bold style
// are bold on both). The comparison images are left in build/tests/report-output
// (demo-compare-*).
TEST(Pdf, RasterisedPdfPagesMatchThePaintedPreviewPages)
{
    DataRegistry registry;
    Report report = demoReport(registry);
    const QString pdf = outputDir() + QStringLiteral("/demo-compare.pdf");
    QString error;
    ASSERT_TRUE(report.writePdf(pdf, &error)) << error.toStdString();
    for (int i = 0; i < report.pageCount(); ++i) {
        const PageDifference d = comparePdfPage(
            pdf, i, report.page(i), outputDir() + QStringLiteral("/demo-compare-%1").arg(i + 1));
        ASSERT_TRUE(d.error.isEmpty()) << d.error.toStdString();
        EXPECT_GT(d.inked, 1000) << "page " << i + 1 << " is blank";
        EXPECT_LT(d.differing, d.inked / 25 + 50) << "page " << i + 1 << ": " << d.differing
                                                  << " of " << d.inked << " inked pixels differ";
        EXPECT_LE(d.heavierBlocks, d.inkedBlocks / 50 + 2)
            << "page " << i + 1 << ": " << d.heavierBlocks << " of " << d.inkedBlocks
            << " blocks have more or less ink";
    }
}

TEST(Pdf, CoverWithoutStoredPictureIsHidden)
{
    DataRegistry registry;
    Report report = demoReport(registry);
    ASSERT_TRUE(report.setObjectVisible(QStringLiteral("PIC_FM"), false));
    report.prepare(registry);
    for (const DisplayItem& d : report.page(0).items)
        EXPECT_NE(d.kind, DisplayItem::Kind::Image);
}

TEST(Pdf, ABadPictureIsRefusedAndTheOldOneKept)
{
    DataRegistry registry;
    Report report = demoReport(registry);
    // a header claiming 30000 x 30000 pixels is refused before anything is decoded
    QByteArray huge = demoCoverJpeg();
    const qsizetype frame = huge.indexOf("\xff\xc0");
    ASSERT_GT(frame, 0);
    for (int at : {5, 7})
        huge.replace(frame + at, 2, QByteArray("\x75\x30", 2));
    for (const auto& [bytes, message] :
         {std::pair{QByteArray("not a jpeg"), "不是 JPEG"}, std::pair{huge, "尺寸不合理"}}) {
        EXPECT_FALSE(report.setPictureJpeg(QStringLiteral("pic_fm"), bytes));
        EXPECT_TRUE(report.errorString().contains(QString::fromUtf8(message)))
            << report.errorString().toStdString();
    }
    EXPECT_EQ(report.reportTemplate().pages.at(0).objects.at(0).image.size(), QSize(1240, 1754));
    QByteArray truncated = demoCoverJpeg();
    truncated.truncate(600);
    report.setPictureJpeg(QStringLiteral("pic_fm"), truncated); // may decode partly; must not crash
    EXPECT_FALSE(report.setPictureJpeg(QStringLiteral("no_such_picture"), demoCoverJpeg()));
    EXPECT_FALSE(report.reportTemplate().pages.at(0).objects.at(0).image.isNull());
}

const DisplayItem* pictureOn(const PageModel& page)
{
    for (const DisplayItem& d : page.items)
        if (d.kind == DisplayItem::Kind::Image)
            return &d;
    return nullptr;
}

// The cover's JPEG bytes go into a PDF as they are; only a raster device decodes them, once for
// the template and every page that shows the picture, however often it paints.
TEST(Pdf, AJpegPictureIsDecodedByItsFirstPaintOnly)
{
    DataRegistry registry;
    Report report = demoReport(registry);
    const Picture& stored = report.reportTemplate().pages.at(0).objects.at(0).image;
    EXPECT_EQ(stored.size(), QSize(1240, 1754));
    QString error;
    ASSERT_TRUE(report.writePdf(outputDir() + QStringLiteral("/lazy-cover.pdf"), &error))
        << error.toStdString();
    EXPECT_FALSE(stored.decoded()) << "writing the PDF decoded the cover";
    const DisplayItem* cover = pictureOn(report.page(0));
    ASSERT_NE(cover, nullptr);
    QImage page(420, 594, QImage::Format_RGB32);
    auto paint = [&] {
        page.fill(Qt::white);
        QPainter p(&page);
        report.paintPage(p, 0, QRectF(page.rect()));
    };
    paint();
    ASSERT_TRUE(stored.decoded());
    const qint64 decoded = stored.image().cacheKey();
    paint();
    EXPECT_EQ(cover->image.image().cacheKey(), decoded) << "decoded again";
    // the cover's gradient, light blue at the top, is on the painted page
    const QRect target = imageTarget(*cover).toRect();
    const QColor top = page.pixelColor(int(target.center().x() * page.width() / 21000.0),
                                       int((target.top() + 200) * page.height() / 29700.0));
    EXPECT_GT(top.blue(), top.red()) << top.name().toStdString();

    // a JPEG whose header reads but whose data is broken paints what it can, and the PDF
    // still takes it as it is
    QByteArray broken = demoCoverJpeg();
    const qsizetype scan = broken.indexOf("\xff\xda");
    ASSERT_GT(scan, 0);
    broken.replace(scan + 20, 2000, QByteArray(2000, '\x55'));
    ASSERT_TRUE(report.setPictureJpeg(QStringLiteral("pic_fm"), broken));
    report.prepare(registry);
    paint();
    const QString pdf = outputDir() + QStringLiteral("/broken-cover.pdf");
    ASSERT_TRUE(report.writePdf(pdf, &error)) << error.toStdString();
    int exit = -1;
    const QString check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &exit);
    EXPECT_EQ(exit, 0) << check.toStdString();
}

TEST(Jpeg, RoundTripAndGarbage)
{
    const QByteArray bytes = demoCoverJpeg();
    ASSERT_TRUE(looksLikeJpeg(bytes));
    QString error;
    const QImage image = decodeJpeg(bytes, &error);
    ASSERT_FALSE(image.isNull()) << error.toStdString();
    EXPECT_EQ(image.size(), QSize(1240, 1754));
    for (const QByteArray& bad :
         {QByteArray(), QByteArray("\xff\xd8\xff", 3), QByteArray(5000, '\xff')}) {
        error.clear();
        EXPECT_TRUE(decodeJpeg(bad, &error).isNull());
        EXPECT_FALSE(error.isEmpty());
    }
}

std::shared_ptr<DataSource> personSource(int count)
{
    QList<DataSource::Row> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({{"bianh", QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'))},
                     {"xingm", QStringLiteral("方文%1").arg(i)},
                     {"xingb", i % 2 ? QStringLiteral("男") : QStringLiteral("女")},
                     {"zunc", i % 2 ? QStringLiteral("先生") : QStringLiteral("女士")},
                     {"shenfzh", QStringLiteral("110105198001011234")},
                     {"nianl", 30 + i},
                     {"minz", QStringLiteral("汉族")},
                     {"zhiy", QStringLiteral("技术人员")},
                     {"hunyzk", QStringLiteral("已婚")},
                     {"wenhcd", QStringLiteral("大专")},
                     {"gongzdw", i % 7 ? QStringLiteral("人力资源部")
                                       : QStringLiteral("月湖区门诊部第一分部综合办公室行政科")},
                     {"tongxdz", QStringLiteral("文化路%1号").arg(i)},
                     {"lianxfs", QStringLiteral("13800138%1").arg(i, 3, 10, QLatin1Char('0'))},
                     {"youj", QStringLiteral("fw%1@example.cn").arg(i)},
                     {"lurrq", QDateTime(QDate(2026, 11, 1 + i % 28), QTime(9, 0))},
                     {"zhaop", QStringLiteral("P%1.jpg").arg(i)}});
    auto s = std::make_shared<DataSource>(QStringLiteral("frxDB_llda"));
    s->setRows(rows);
    return s;
}

TEST(Pdf, PersonListOfThreePages)
{
    Report report;
    ASSERT_TRUE(report.loadFile(shippedTemplate(QStringLiteral("jbxx.xml"))));
    DataRegistry registry;
    registry.add(personSource(58));
    report.prepare(registry);
    const QString pdf = outputDir() + QStringLiteral("/jbxx.pdf");
    ASSERT_TRUE(report.writePdf(pdf));
    pageImages(pdf, QStringLiteral("jbxx"));
    ASSERT_EQ(report.pageCount(), 3);
    EXPECT_EQ(pdfPageSizes(pdf), (std::vector<QSize>(3, QSize(842, 595))));
    expectFontsEmbedded(pdf);
    for (int page = 1; page <= 3; ++page) {
        const QString text = pdfText(pdf, page);
        EXPECT_TRUE(text.contains(QStringLiteral("身份证号"))) << "header on page " << page;
        EXPECT_TRUE(text.contains(QStringLiteral("共3页")));
    }
    EXPECT_TRUE(pdfText(pdf, 3).contains(QStringLiteral("方文58")));
}

TEST(Print, PageRangeOfThePrintDialogOnFullA4Pages)
{
    Report report;
    ASSERT_TRUE(report.loadFile(shippedTemplate(QStringLiteral("jbxx.xml"))));
    DataRegistry registry;
    registry.add(personSource(58));
    report.prepare(registry);
    ASSERT_EQ(report.pageCount(), 3);

    struct Case
    {
        QPrinter::PrintRange range;
        int from, to, current;
        QStringList expectedPages;
    };
    const Case cases[] = {
        {QPrinter::AllPages, 0, 0, 0, {"第1页", "第2页", "第3页"}},
        {QPrinter::PageRange, 2, 3, 0, {"第2页", "第3页"}},
        {QPrinter::CurrentPage, 0, 0, 1, {"第2页"}},
    };
    const QString direct = outputDir() + QStringLiteral("/jbxx-direct.pdf");
    ASSERT_TRUE(report.writePdf(direct));
    const QRectF expectedTitle = wordBox(direct, QStringLiteral("人员档案列表"));
    ASSERT_FALSE(expectedTitle.isNull());
    for (const Case& c : cases) {
        const QString pdf = outputDir() + QStringLiteral("/printed.pdf");
        QFile::remove(pdf);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::Letter)); // the report's own paper wins
        printer.setPageMargins(QMarginsF(25, 25, 25, 25), QPageLayout::Millimeter);
        printer.setPrintRange(c.range);
        if (c.range == QPrinter::PageRange)
            printer.setFromTo(c.from, c.to);
        QString error;
        ASSERT_TRUE(report.print(printer, c.current, &error)) << error.toStdString();
        // neither shifted by the printer's margins nor shrunk to its printable area
        const QRectF title = wordBox(pdf, QStringLiteral("人员档案列表"));
        EXPECT_NEAR(title.left(), expectedTitle.left(), 0.5);
        EXPECT_NEAR(title.top(), expectedTitle.top(), 0.5);
        EXPECT_NEAR(title.width(), expectedTitle.width(), 0.5);
        const auto sizes = pdfPageSizes(pdf);
        ASSERT_EQ(int(sizes.size()), c.expectedPages.size());
        for (int i = 0; i < c.expectedPages.size(); ++i) {
            EXPECT_EQ(sizes[size_t(i)], QSize(842, 595));
            EXPECT_TRUE(pdfText(pdf, i + 1).contains(c.expectedPages.at(i)))
                << c.expectedPages.at(i).toStdString();
        }
    }
    // nothing in the range: refused, no empty job
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(outputDir() + QStringLiteral("/nothing.pdf"));
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(7, 9);
    QString error;
    EXPECT_FALSE(report.print(printer, 0, &error));
    EXPECT_FALSE(error.isEmpty());
}

// A report holds a person's data: the PDF written by the program and the one printed into a
// file through the print dialog are the owner's only, even under a umask that would let anyone
// read them, and also when they replace a file anyone could read.
TEST(Pdf, WrittenAndPrintedFilesAreOwnerOnly)
{
    DataRegistry registry;
    Report report = demoReport(registry);
    const QString written = outputDir() + QStringLiteral("/private-written.pdf");
    const QString printed = outputDir() + QStringLiteral("/private-printed.pdf");
    const QString reprinted = outputDir() + QStringLiteral("/private-reprinted.pdf");
    for (const QString& path : {written, printed, reprinted})
        QFile::remove(path);
    {
        QFile old(reprinted);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier print");
    }
    ASSERT_TRUE(QFile::setPermissions(reprinted, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ReadOther));
    using ovantis::test::modeOf;
    const mode_t previous = ::umask(0);
    QString error;
    EXPECT_TRUE(report.writePdf(written, &error)) << error.toStdString();
    for (const QString& path : {printed, reprinted}) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        EXPECT_TRUE(report.print(printer, 0, &error)) << error.toStdString();
    }
    ::umask(previous);
    for (const QString& path : {written, printed, reprinted}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(modeOf(path), 0600);
        EXPECT_GT(pdfPageSizes(path).size(), 0u);
    }
}

TEST(Pdf, UnwritableTargetIsReportedAndNothingHalfWritten)
{
    DataRegistry registry;
    Report report = demoReport(registry);
    QString error;
    EXPECT_FALSE(report.writePdf(QStringLiteral("/nonexistent-folder/x.pdf"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("x.pdf")));
    Report empty;
    EXPECT_FALSE(empty.writePdf(outputDir() + QStringLiteral("/empty.pdf"), &error));
    EXPECT_FALSE(QFile::exists(outputDir() + QStringLiteral("/empty.pdf")));
}

// A disk that fills up while the PDF is written: the file size limit of the process makes
// every write past it fail, as a full disk does.
TEST(Pdf, FailedWriteKeepsTheEarlierFileAndIsReported)
{
    DataRegistry registry;
    Report report = demoReport(registry);
    const QString pdf = outputDir() + QStringLiteral("/full-disk.pdf");
    {
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the earlier report");
    }
    QString error;
    bool written = false;
    {
        const ovantis::test::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.isSet());
        written = report.writePdf(pdf, &error);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.contains(QStringLiteral("full-disk.pdf"))) << error.toStdString();
    QFile kept(pdf);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the earlier report"));
    EXPECT_TRUE(QDir(outputDir()).entryList({QStringLiteral("full-disk.pdf.*")}).isEmpty());
}

TEST(Pdf, TargetThatIsNoRegularFileIsRefused)
{
    DataRegistry registry;
    Report report = demoReport(registry);
    const QString fifo = outputDir() + QStringLiteral("/pipe.pdf");
    QFile::remove(fifo);
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString error;
    EXPECT_FALSE(report.writePdf(fifo, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("不是普通文件"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo(fifo).isFile());
    EXPECT_TRUE(QFileInfo::exists(fifo));
    QFile::remove(fifo);
    EXPECT_FALSE(report.writePdf(outputDir(), &error));
}

} // namespace
