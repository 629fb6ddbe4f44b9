// Bar charts: order of the bars, the top-5 option, the value axis, colours, and the drawing.
// Line charts: a point per row, gaps for missing values, bands from fields or numbers, the
// drawing.

#include "PagePainter.h"
#include "ReportTestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>
#include <optional>

using namespace ovantis::report;

namespace {

std::shared_ptr<const ChartData> chartOf(const QString& attributes, const QList<QVariantList>& rows)
{
    Report report;
    const QString xml =
        QStringLiteral("<report><page><chart x=\"10\" y=\"10\" w=\"150\" h=\"80\" dataset=\"d\" "
                       "category=\"c\" value=\"v\" %1/></page></report>")
            .arg(attributes);
    EXPECT_TRUE(report.loadData(xml.toUtf8(), QStringLiteral("chart.xml"), QString()))
        << report.errorString().toStdString();
    DataRegistry registry;
    auto d = std::make_shared<DataSource>(QStringLiteral("d"));
    d->setTable({QStringLiteral("c"), QStringLiteral("v")}, rows);
    registry.add(d);
    report.prepare(registry);
    for (const DisplayItem& item : report.page(0).items)
        if (item.kind == DisplayItem::Kind::Chart)
            return item.chart;
    return nullptr;
}

QStringList labels(const ChartData& c)
{
    QStringList l;
    for (const ChartBar& b : c.bars)
        l.append(b.label);
    return l;
}

std::vector<double> values(const ChartData& c)
{
    std::vector<double> v;
    for (const ChartBar& b : c.bars)
        v.push_back(b.value);
    return v;
}

const QList<QVariantList> kGrades{
    {QStringLiteral("正常"), 30}, {QStringLiteral("正常高值"), 10},
    {QStringLiteral("一级"), 20}, {QStringLiteral("二级"), 5},
    {QStringLiteral("三级"), 40}, {QStringLiteral("单纯收缩"), 15},
    {QStringLiteral("理想"), 25}, {QStringLiteral("未测"), QVariant()}};

TEST(Chart, AscendingSortKeepsAllBarsWhenFiveOrFewer)
{
    const auto c = chartOf(QStringLiteral("sort=\"ascending\" top=\"5\""), kGrades.mid(0, 5));
    ASSERT_TRUE(c);
    EXPECT_EQ(labels(*c), (QStringList{QStringLiteral("二级"), QStringLiteral("正常高值"),
                                       QStringLiteral("一级"), QStringLiteral("正常"),
                                       QStringLiteral("三级")}));
}

TEST(Chart, TopFiveDrawsTheLargestFirstAndOneBarForTheRest)
{
    const auto c = chartOf(QStringLiteral("sort=\"ascending\" top=\"5\""), kGrades);
    ASSERT_TRUE(c);
    EXPECT_EQ(labels(*c),
              (QStringList{QStringLiteral("三级"), QStringLiteral("正常"), QStringLiteral("理想"),
                           QStringLiteral("一级"), QStringLiteral("单纯收缩"), QString()}));
    // the rest: 10 + 5 + a missing value counted as 0
    EXPECT_EQ(values(*c), (std::vector<double>{40, 30, 25, 20, 15, 15}));
}

TEST(Chart, TableOrderWithoutSorting)
{
    const auto c = chartOf(QString(), kGrades.mid(0, 3));
    ASSERT_TRUE(c);
    EXPECT_EQ(values(*c), (std::vector<double>{30, 10, 20}));
}

TEST(Chart, ValueAxisFixedOrRoundedUpFromTheData)
{
    auto fixed = chartOf(QStringLiteral("max=\"5\""),
                         {{QStringLiteral("蔬菜"), 3.5}, {QStringLiteral("水果"), 7}});
    ASSERT_TRUE(fixed);
    EXPECT_DOUBLE_EQ(fixed->axisMax, 5.0);
    EXPECT_DOUBLE_EQ(fixed->axisMin, 0.0);
    auto automatic = chartOf(QString(), {{QStringLiteral("a"), 37}, {QStringLiteral("b"), 12}});
    ASSERT_TRUE(automatic);
    EXPECT_GE(automatic->axisMax, 37.0);
    EXPECT_LE(automatic->axisMax, 50.0);
}

TEST(Chart, OneColourPerBarOrOneForAll)
{
    auto each = chartOf(QStringLiteral("colors=\"each\""), kGrades.mid(0, 6));
    ASSERT_TRUE(each);
    QSet<QRgb> distinct;
    for (const ChartBar& b : each->bars)
        distinct.insert(b.color.rgb());
    EXPECT_EQ(distinct.size(), 6);
    auto single = chartOf(QStringLiteral("colors=\"single\" color=\"#336699\""), kGrades.mid(0, 3));
    ASSERT_TRUE(single);
    for (const ChartBar& b : single->bars)
        EXPECT_EQ(b.color, QColor(0x33, 0x66, 0x99));
}

TEST(Chart, DrawnOnWhiteWithBarsInTheirColours)
{
    auto c = chartOf(QStringLiteral("marks=\"true\" title=\"糖尿病评估情况\" max=\"50\""),
                     kGrades.mid(0, 3));
    ASSERT_TRUE(c);
    QImage image(600, 320, QImage::Format_RGB32);
    image.fill(Qt::gray);
    {
        QPainter p(&image);
        // 150 x 80 mm chart at 4 pixels per mm
        p.scale(4.0 / LayoutUnitsPerMm, 4.0 / LayoutUnitsPerMm);
        paintChart(p, *c, QRectF(0, 0, 150 * LayoutUnitsPerMm, 80 * LayoutUnitsPerMm));
    }
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white)) << "white background, no frame";
    EXPECT_EQ(image.pixelColor(597, 317), QColor(Qt::white));
    int firstBarColour = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == c->bars[0].color)
                ++firstBarColour;
    EXPECT_GT(firstBarColour, 1000);
}

std::shared_ptr<const ChartData> lineChartOf(const QString& series, const QList<QVariantList>& rows)
{
    Report report;
    const QString xml = QStringLiteral("<report><page><linechart x=\"10\" y=\"10\" w=\"150\" "
                                       "h=\"80\" dataset=\"d\" category=\"c\" marks=\"true\">"
                                       "%1</linechart></page></report>")
                            .arg(series);
    EXPECT_TRUE(report.loadData(xml.toUtf8(), QStringLiteral("line.xml"), QString()))
        << report.errorString().toStdString();
    DataRegistry registry;
    auto d = std::make_shared<DataSource>(QStringLiteral("d"));
    d->setTable({QStringLiteral("c"), QStringLiteral("v"), QStringLiteral("w"),
                 QStringLiteral("lo"), QStringLiteral("hi")},
                rows);
    registry.add(d);
    report.prepare(registry);
    EXPECT_TRUE(report.warnings().isEmpty()) << report.warnings().join(u'\n').toStdString();
    for (const DisplayItem& item : report.page(0).items)
        if (item.kind == DisplayItem::Kind::Chart)
            return item.chart;
    return nullptr;
}

const QList<QVariantList> kVisits{
    {QStringLiteral("2024-01"), 150, 95, 90, 139},
    {QStringLiteral("2024-07"), QVariant(), 88, QVariant(), QVariant()},
    {QStringLiteral("2025-01"), QStringLiteral("132"), QStringLiteral("未测"), QVariant(),
     QVariant()}};

TEST(LineChart, APointPerRowWithGapsAndBandsFromFieldsOrNumbers)
{
    auto c = lineChartOf(QStringLiteral("<series value=\"v\" label=\"收缩压\" band-min=\"lo\" "
                                        "band-max=\"hi\"/><series value=\"w\" band-max=\"90\"/>"),
                         kVisits);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->kind, ChartData::Kind::Lines);
    EXPECT_EQ(c->categories, (std::vector<QString>{"2024-01", "2024-07", "2025-01"}));
    ASSERT_EQ(c->series.size(), 2u);
    EXPECT_EQ(c->series[0].values, (std::vector<std::optional<double>>{150.0, {}, 132.0}));
    EXPECT_EQ(c->series[1].values, (std::vector<std::optional<double>>{95.0, 88.0, {}}));
    EXPECT_EQ(c->series[0].bandMin, 90.0) << "the first row's field";
    EXPECT_EQ(c->series[0].bandMax, 139.0);
    EXPECT_FALSE(c->series[1].bandMin);
    EXPECT_EQ(c->series[1].bandMax, 90.0) << "a number as written";
    EXPECT_NE(c->series[0].color, c->series[1].color);
    // the axis holds every value and band limit, on round steps
    EXPECT_LE(c->axisMin, 88.0);
    EXPECT_GE(c->axisMax, 150.0);
    EXPECT_LT(c->axisMax - c->axisMin, 150.0);
}

TEST(LineChart, DrawnWithTheBandShadedBehindTheLine)
{
    auto c = lineChartOf(QStringLiteral("<series value=\"v\" color=\"#d8603b\" band-min=\"lo\" "
                                        "band-max=\"hi\"/>"),
                         kVisits);
    ASSERT_TRUE(c);
    QImage image(600, 320, QImage::Format_RGB32);
    image.fill(Qt::gray);
    {
        QPainter p(&image);
        p.scale(4.0 / LayoutUnitsPerMm, 4.0 / LayoutUnitsPerMm);
        paintChart(p, *c, QRectF(0, 0, 150 * LayoutUnitsPerMm, 80 * LayoutUnitsPerMm));
    }
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
    int line = 0, band = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor px = image.pixelColor(x, y);
            if (px == QColor(0xd8, 0x60, 0x3b))
                ++line;
            // the light tint of the series colour: reddish, far from white and from the line
            if (px.red() > 240 && px.green() > 200 && px.green() < 240 && px.blue() < 235 &&
                px.blue() > 190)
                ++band;
        }
    EXPECT_GT(line, 30) << "points and the dashed bridge";
    EXPECT_GT(band, 10000) << "the band covers part of the plot";
}

} // namespace
