// A band over many rows breaks across pages, repeats its header on every page, and rows that
// grow with their text push the following rows down.

#include "ReportTestSupport.h"

#include <gtest/gtest.h>

using namespace ovantis::report;
using ovantis::test::pageText;

namespace {

QList<DataSource::Row> persons(int count)
{
    QList<DataSource::Row> rows;
    const QStringList names{QStringLiteral("张"), QStringLiteral("王"), QStringLiteral("李"),
                            QStringLiteral("欧阳")};
    for (int i = 1; i <= count; ++i) {
        rows.append({{"bianh", QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0'))},
                     {"xingm", names.at(i % names.size()) + QStringLiteral("人%1").arg(i)},
                     {"xingb", i % 2 ? QStringLiteral("男") : QStringLiteral("女")},
                     {"zunc", i % 2 ? QStringLiteral("先生") : QStringLiteral("女士")},
                     {"shenfzh",
                      QStringLiteral("11010519800101%1").arg(i % 10000, 4, 10, QLatin1Char('0'))},
                     {"nianl", 20 + i % 60},
                     {"minz", QStringLiteral("汉族")},
                     {"zhiy", QStringLiteral("教师")},
                     {"hunyzk", QStringLiteral("已婚")},
                     {"wenhcd", QStringLiteral("本科")},
                     {"gongzdw", QStringLiteral("月湖区人力局")},
                     {"tongxdz", QStringLiteral("方城路%1号").arg(i)},
                     {"lianxfs", QStringLiteral("1390000%1").arg(i, 4, 10, QLatin1Char('0'))},
                     {"youj", QStringLiteral("p%1@example.cn").arg(i)},
                     {"lurrq", QDateTime(QDate(2026, 1, 1 + i % 28), QTime(10, 0))},
                     {"zhaop", QStringLiteral("A%1.jpg").arg(i)}});
    }
    return rows;
}

TEST(Band, PersonListBreaksAcrossPagesWithHeaderOnEveryPage)
{
    Report report;
    ASSERT_TRUE(report.loadFile(ovantis::test::shippedTemplate(QStringLiteral("jbxx.xml"))))
        << report.errorString().toStdString();
    DataRegistry registry;
    auto source = std::make_shared<DataSource>(QStringLiteral("frxDB_llda"));
    source->setRows(persons(60));
    registry.add(source);
    std::vector<int> progress;
    report.prepare(registry, [&](int, int, int pages) { progress.push_back(pages); });
    EXPECT_TRUE(report.warnings().isEmpty()) << report.warnings().join(u';').toStdString();
    ASSERT_EQ(report.pageCount(), 3);
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));

    QString all;
    for (int p = 0; p < report.pageCount(); ++p) {
        const QString text = pageText(report.page(p));
        EXPECT_TRUE(text.contains(QStringLiteral("人员档案列表")));
        for (const char* caption : {"编号", "身份证号", "录入日期", "电子邮件"})
            EXPECT_EQ(text.count(QString::fromUtf8(caption)), 1)
                << "page " << p + 1 << " " << caption;
        EXPECT_TRUE(text.contains(QStringLiteral("第 %1 页  共 3 页").arg(p + 1)));
        all += text;
    }
    for (int i = 1; i <= 60; ++i) {
        const QString number = QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0'));
        EXPECT_EQ(all.count(number + u'\n'), 1)
            << number.toStdString() << " must appear exactly once";
    }

    // every row lies inside the body: under the header, above the footer rule
    for (int p = 0; p < report.pageCount(); ++p)
        for (const DisplayItem& d : report.page(p).items)
            if (d.kind == DisplayItem::Kind::Text && d.borderPt > 0) {
                EXPECT_GE(d.rect.top(), 25.9);
                EXPECT_LE(d.rect.bottom(), 190.01);
            }
}

// Record numbers take up to 10 characters: each stays on one line in the printed person list,
// as do the identity card and telephone numbers and the entry date, and the row keeps its
// height.
TEST(Band, PersonListKeepsNumbersOnOneLine)
{
    Report report;
    ASSERT_TRUE(report.loadFile(ovantis::test::shippedTemplate(QStringLiteral("jbxx.xml"))))
        << report.errorString().toStdString();
    const QStringList numbers{QStringLiteral("2026000001"), QStringLiteral("A000000001"),
                              QStringLiteral("HZ20260001"), QStringLiteral("BJZX-00123"),
                              QStringLiteral("ABCDEFGHKM")};
    QList<DataSource::Row> rows = persons(int(numbers.size()));
    for (int i = 0; i < rows.size(); ++i) {
        rows[i].insert(QStringLiteral("bianh"), numbers.at(i));
        rows[i].insert(QStringLiteral("shenfzh"), QStringLiteral("11010519800101888X"));
        rows[i].insert(QStringLiteral("lianxfs"), QStringLiteral("13912345678"));
    }
    DataRegistry registry;
    auto source = std::make_shared<DataSource>(QStringLiteral("frxDB_llda"));
    source->setRows(rows);
    registry.add(source);
    report.prepare(registry);
    ASSERT_EQ(report.pageCount(), 1);
    ASSERT_TRUE(report.writePdf(ovantis::test::outputDir() + QStringLiteral("/jbxx-numbers.pdf")));
    QStringList lines;
    QList<double> rowHeights;
    for (const DisplayItem& d : report.page(0).items) {
        if (d.kind != DisplayItem::Kind::Text)
            continue;
        for (const TextLine& l : d.lines)
            lines << l.text;
        if (d.borderPt > 0 && d.rect.left() < 11 && d.rect.top() > 33.9)
            rowHeights << d.rect.height();
    }
    for (const QString& whole :
         numbers + QStringList{QStringLiteral("11010519800101888X"), QStringLiteral("13912345678"),
                               QStringLiteral("2026-01-02")})
        EXPECT_TRUE(lines.contains(whole)) << whole.toStdString() << " is not one line";
    ASSERT_EQ(rowHeights.size(), numbers.size());
    for (double h : rowHeights)
        EXPECT_DOUBLE_EQ(h, 6.5);
}

TEST(Band, GrowingRowsPushTheFollowingRowsDown)
{
    Report report;
    ASSERT_TRUE(report.loadData(R"(<report><page margins="10">
      <band dataset="d" y="20">
        <header height="6"><text x="10" y="0" w="40" h="6">标题</text></header>
        <row height="6">
          <text x="10" y="0" w="40" h="6" border="0.5" grow="true">[d."t"]</text>
          <text x="50" y="0" w="40" h="6" border="0.5">[d."n"]</text>
        </row>
      </band></page></report>)",
                                QStringLiteral("grow.xml"), QString()));
    DataRegistry registry;
    auto d = std::make_shared<DataSource>(QStringLiteral("d"));
    const QString longText = QString(QStringLiteral("很长的通讯地址")).repeated(8);
    d->setTable({QStringLiteral("t"), QStringLiteral("n")},
                {{QStringLiteral("短"), 1}, {longText, 2}, {QStringLiteral("短"), 3}});
    registry.add(d);
    report.prepare(registry);
    ASSERT_EQ(report.pageCount(), 1);
    std::vector<QRectF> first, second;
    for (const DisplayItem& item : report.page(0).items) {
        if (item.kind != DisplayItem::Kind::Text || item.borderPt <= 0)
            continue;
        (item.rect.left() < 45 ? first : second).push_back(item.rect);
    }
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_DOUBLE_EQ(first[0].top(), 26.0);
    EXPECT_GT(first[1].height(), 12.0) << "the long text needs several lines";
    EXPECT_DOUBLE_EQ(second[1].height(), first[1].height())
        << "the neighbour stretches with the row";
    EXPECT_DOUBLE_EQ(first[2].top(), first[1].bottom());
}

TEST(Band, HeaderMovesWithTheFirstRowAndOversizedRowsStillProgress)
{
    Report report;
    ASSERT_TRUE(report.loadData(R"(<report><page margins="10">
      <text x="10" y="10" w="100" h="6">标题</text>
      <band dataset="d" y="276">
        <header height="8"><text x="10" y="0" w="40" h="8">表头</text></header>
        <row height="6"><text x="10" y="0" w="40" h="6" grow="true">[d."t"]</text></row>
      </band></page></report>)",
                                QStringLiteral("low.xml"), QString()));
    DataRegistry registry;
    auto d = std::make_shared<DataSource>(QStringLiteral("d"));
    // the second row needs more than a whole page
    d->setTable({QStringLiteral("t")}, {{QStringLiteral("一")},
                                        {QString(QStringLiteral("很长的文字")).repeated(400)},
                                        {QStringLiteral("三")}});
    registry.add(d);
    report.prepare(registry);
    ASSERT_EQ(report.pageCount(), 4);
    EXPECT_EQ(ovantis::test::pageText(report.page(0)), QStringLiteral("标题"));
    EXPECT_TRUE(ovantis::test::pageText(report.page(1)).startsWith(QStringLiteral("表头\n一")));
    EXPECT_TRUE(
        ovantis::test::pageText(report.page(2)).startsWith(QStringLiteral("表头\n很长的文字")));
    EXPECT_EQ(ovantis::test::pageText(report.page(3)), QStringLiteral("表头\n三"));
}

TEST(Band, EmptyOrMissingDatasetLeavesTheHeaderOnly)
{
    Report report;
    ASSERT_TRUE(report.loadFile(ovantis::test::shippedTemplate(QStringLiteral("jbxx.xml"))));
    DataRegistry none;
    report.prepare(none);
    ASSERT_EQ(report.pageCount(), 1);
    EXPECT_TRUE(pageText(report.page(0)).contains(QStringLiteral("身份证号")));
    EXPECT_EQ(report.warnings(), QStringList{QStringLiteral("数据集 frxDB_llda 不存在")});
}

} // namespace
