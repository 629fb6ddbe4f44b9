// The preview pane, embedded in a window offscreen: progress while preparing, navigation,
// zoom that follows the window, the sheet showing the page as the report paints it, printing only
// with pages.

#include "DemoReport.h"
#include "PagePainter.h"
#include "widgets/ReportPageView.h"
#include "widgets/ReportPreview.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace ovantis::report;
using namespace ovantis::test;
using ovantis::gui::ReportPreview;

namespace {

// The sheet the pane shows (without its border and shadow), and the same page painted by the
// report engine at that size.
QImage shownSheet(QScrollArea* area)
{
    const QImage view = area->widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int b = ovantis::gui::ReportPageView::Border;
    return view.copy(QRect(b, b, view.width() - 2 * b, view.height() - 2 * b));
}

QImage paintedPage(const PageModel& page, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, page, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

bool hasInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

TEST(Preview, ShowsPreparedPagesWithProgressAndNavigation)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* preview = new ReportPreview(&window);
    layout->addWidget(preview);
    window.resize(700, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto report = std::make_shared<Report>();
    ASSERT_TRUE(report->loadFile(fixture(QStringLiteral("demo/report.xml"))));
    ASSERT_TRUE(report->setPictureJpeg(QStringLiteral("Pic_fm"), demoCoverJpeg()));
    DataRegistry registry;
    fillDemoData(registry);

    QSignalSpy progress(preview, &ReportPreview::preparationProgress);
    QSignalSpy finished(preview, &ReportPreview::preparationFinished);
    preview->prepareAndShow(report, registry);
    ASSERT_EQ(progress.size(), 2);
    EXPECT_EQ(progress.at(1).at(0).toInt(), 2);
    EXPECT_EQ(progress.at(1).at(1).toInt(), 2);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 2);
    EXPECT_FALSE(
        preview->findChild<QProgressBar*>(QStringLiteral("ProgressBar_prepare"))->isVisible());

    EXPECT_EQ(preview->pageCount(), 2);
    EXPECT_EQ(preview->findChild<QLabel*>(QStringLiteral("Lab_pages"))->text(),
              QStringLiteral("/ 2 页"));
    auto* next = preview->findChild<QToolButton*>(QStringLiteral("Btn_next"));
    auto* prev = preview->findChild<QToolButton*>(QStringLiteral("Btn_prev"));
    EXPECT_FALSE(prev->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(preview->currentPage(), 1);
    EXPECT_FALSE(next->isEnabled());
    QTest::keyClick(preview, Qt::Key_Home);
    EXPECT_EQ(preview->currentPage(), 0);
    QTest::keyClick(preview, Qt::Key_PageDown);
    EXPECT_EQ(preview->currentPage(), 1);

    // fits the window's width, and follows it
    auto* area = preview->findChild<QScrollArea*>(QStringLiteral("ReportPreviewArea"));
    const int viewWidth = area->widget()->width();
    EXPECT_LE(viewWidth, area->viewport()->width());
    EXPECT_GT(viewWidth, area->viewport()->width() * 8 / 10);
    const double zoomBefore = preview->zoom();
    window.resize(1000, 900);
    QCoreApplication::processEvents();
    EXPECT_GT(preview->zoom(), zoomBefore * 1.3);

    preview->setZoomMode(ReportPreview::ZoomMode::FitPage);
    QCoreApplication::processEvents(); // the scroll area settles its scroll bars
    EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << "the whole page fits";
    const QImage shot = window.grab().toImage();
    shot.save(outputDir() + QStringLiteral("/preview.png"));
    // The sheet shows the current page as the report paints it, and only that page.
    for (int index : {1, 0}) {
        SCOPED_TRACE(index);
        preview->setCurrentPage(index);
        QCoreApplication::processEvents();
        const QImage shown = shownSheet(area);
        const QImage page = paintedPage(report->page(index), shown.size());
        EXPECT_TRUE(hasInk(page)) << "the demo page has text and chart lines";
        EXPECT_TRUE(shown == page);
        EXPECT_FALSE(shown == paintedPage(report->page(1 - index), shown.size()));
    }

    preview->clear();
    EXPECT_FALSE(preview->hasPages());
    const QImage empty = area->widget()->grab().toImage();
    EXPECT_EQ(empty.pixel(empty.rect().center()), preview->palette().color(QPalette::Dark).rgb())
        << "no sheet is left in the empty pane";
    EXPECT_FALSE(preview->findChild<QToolButton*>(QStringLiteral("Btn_print"))->isEnabled());
    preview->print(); // nothing to print: no dialog, no effect
}

} // namespace
