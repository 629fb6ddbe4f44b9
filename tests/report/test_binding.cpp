// Data binding: texts read the first row of their dataset; missing datasets and fields render
// empty and are reported once; display formats for numbers and dates.

#include "EngineFixture.h"
#include "ReportTestSupport.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace ovantis::report;
using ovantis::test::pageText;

namespace {

struct FormatCase
{
    QVariant value;
    const char* format;
    const char* expected;
};

TEST(Binding, DisplayFormats)
{
    const FormatCase cases[] = {
        {QVariant(), "0.00", ""},
        {QVariant(QMetaType(QMetaType::Double)), "", ""}, // null number
        {3.14159, "0.00", "3.14"},
        {2.0, "0.0", "2.0"},
        {2.5, "0.##", "2.5"},
        {2.0, "0.##", "2"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {-1234.5, "#,##0", "-1,235"},
        {0.256, "0%", "26%"},
        {-0.0001, "0.0", "0.0"},
        {QStringLiteral("23.456"), "0.0", "23.5"}, // numbers stored as text
        {QStringLiteral("未测"), "0.0", "未测"},   // not a number: as stored
        {24, "", "24"},
        {23.5, "", "23.5"},
        {QDateTime(QDate(2026, 3, 4), QTime(8, 9, 10)), "", "2026-03-04 08:09:10"},
        {QDateTime(QDate(2026, 3, 4), QTime(8, 9, 10)), "yyyy-MM-dd", "2026-03-04"},
        {QStringLiteral("2026-03-04 08:09:10"), "yyyy-MM-dd", "2026-03-04"},
        {QStringLiteral("2026-03-04T08:09:10.123"), "yyyy年M月d日", "2026年3月4日"},
        {QDate(2026, 12, 1), "", "2026-12-01"},
        {QByteArray("\xff\xd8\xff", 3), "", ""},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(formatValue(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected))
            << c.value.toString().toStdString() << " with " << c.format;
}

TEST(Binding, ExpressionPieces)
{
    TextExpression e;
    ASSERT_TRUE(e.parse(
        QStringLiteral(
            "第 [Page#] 页 共 [TotalPages#] 页，[ frxDB_jbxx . \"xingm\" ]先生 [d.\"n\":0.0]"),
        nullptr));
    ASSERT_EQ(e.pieces().size(), 8);
    EXPECT_TRUE(e.usesPageVariables());
    EXPECT_EQ(e.pieces()[5].dataset, QStringLiteral("frxDB_jbxx"));
    EXPECT_EQ(e.pieces()[5].field, QStringLiteral("xingm"));
    EXPECT_EQ(e.pieces()[7].format, QStringLiteral("0.0"));
    int column = -1;
    QString error;
    EXPECT_FALSE(e.parse(QStringLiteral("ab[d.\"x\":]"), &error, &column));
    EXPECT_EQ(column, 2);
    EXPECT_TRUE(e.pieces().isEmpty());
}

const char* kBindingTemplate = R"(<report>
  <frame name="f" header="10" footer="10">
    <text x="10" y="10" w="100" h="6">页眉 [person."xingm"] [missing."x"] [person."nope"]</text>
  </frame>
  <page frame="f">
    <text x="10" y="30" w="150" h="6">姓名：[person."XINGM"]</text>
    <text x="10" y="40" w="150" h="6">年龄：[person."nianl"]岁</text>
    <text x="10" y="50" w="150" h="6">体重指数：[person."tizzs":0.0]</text>
    <text x="10" y="60" w="150" h="6">空值：[person."beiz"]。</text>
    <text x="10" y="70" w="150" h="6">未知：[person."nope"]。</text>
    <text x="10" y="80" w="150" h="6">无数据集：[missing."x"]。</text>
  </page>
  <page frame="f"/>
  <page frame="f"/>
</report>)";

TEST(Binding, FirstRowIsReadAndUnknownNamesAreWarnedOnce)
{
    Report report;
    ASSERT_TRUE(report.loadData(kBindingTemplate, QStringLiteral("binding.xml"), QString()));
    DataRegistry registry;
    auto person = std::make_shared<DataSource>(QStringLiteral("Person"));
    person->setRows({{{"xingm", QStringLiteral("李文方")},
                      {"nianl", 52},
                      {"tizzs", 24.3456},
                      {"beiz", QVariant()}},
                     {{"xingm", QStringLiteral("第二行")}, {"nianl", 30}}});
    registry.add(person);
    report.prepare(registry);
    ASSERT_EQ(report.pageCount(), 3);
    const QString text = pageText(report.page(0));
    EXPECT_TRUE(text.contains(QStringLiteral("页眉 李文方")));
    EXPECT_TRUE(text.contains(QStringLiteral("姓名：李文方")));
    EXPECT_TRUE(text.contains(QStringLiteral("年龄：52岁")));
    EXPECT_TRUE(text.contains(QStringLiteral("体重指数：24.3")));
    EXPECT_TRUE(text.contains(QStringLiteral("空值：。")));
    EXPECT_TRUE(text.contains(QStringLiteral("未知：。")));
    EXPECT_TRUE(text.contains(QStringLiteral("无数据集：。")));
    EXPECT_FALSE(text.contains(QStringLiteral("第二行")));
    // three pages use the unknown names, each is reported once
    EXPECT_EQ(report.warnings(), (QStringList{QStringLiteral("数据集 missing 不存在"),
                                              QStringLiteral("数据集 person 没有字段 nope")}));
}

TEST(Binding, ClosedSourceIsOpenedByItsHandlerAndPrepareHandlerRunsEveryTime)
{
    Report report;
    ASSERT_TRUE(report.loadData(
        "<report><page><text x=\"1\" y=\"1\" w=\"80\" h=\"6\">[calc.\"v\"]</text></page></report>",
        QStringLiteral("h.xml"), QString()));
    DataRegistry registry;
    auto calc = std::make_shared<DataSource>(QStringLiteral("calc"));
    int opened = 0, prepared = 0;
    calc->setOpenHandler([&](DataSource& s) {
        ++opened;
        s.setRows({{{"v", QStringLiteral("算好了")}}});
    });
    calc->setPrepareHandler([&](DataSource&) { ++prepared; });
    registry.add(calc);
    report.prepare(registry);
    report.prepare(registry);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(prepared, 2);
    EXPECT_TRUE(pageText(report.page(0)).contains(QStringLiteral("算好了")));
    EXPECT_TRUE(report.warnings().isEmpty());
}

class BindingFromQuery : public ovantis::test::EngineFixture
{
protected:
    BindingFromQuery() : EngineFixture(Setup().withoutDatabase()) {}
};

// The person list over rows read from the real database, on both engines.
TEST_P(BindingFromQuery, PersonListShowsQueriedRows)
{
    ovantis::test::TestDatabase tdb(GetParam());
    ASSERT_TRUE(tdb.create());
    QSqlDatabase db = tdb.open();
    QSqlQuery insert(db);
    ASSERT_TRUE(
        insert.prepare(QStringLiteral("insert into qavo_jbxx(bianh, xingm, xingb, zunc, nianl, "
                                      "lurrq) values(:bh, :xm, :xb, :zc, :nl, :rq)")));
    for (int i = 1; i <= 3; ++i) {
        insert.bindValue(QStringLiteral(":bh"), QStringLiteral("B%1").arg(i));
        insert.bindValue(QStringLiteral(":xm"), QStringLiteral("门文力%1").arg(i));
        insert.bindValue(QStringLiteral(":xb"), QStringLiteral("女"));
        insert.bindValue(QStringLiteral(":zc"), QStringLiteral("女士"));
        insert.bindValue(QStringLiteral(":nl"), 40 + i);
        insert.bindValue(QStringLiteral(":rq"), QDateTime(QDate(2026, 5, i), QTime(9, 30)));
        ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
    }
    QSqlQuery select(db);
    ASSERT_TRUE(select.exec(QStringLiteral("select * from qavo_jbxx order by bianh")));
    auto persons = std::make_shared<DataSource>(QStringLiteral("frxDB_llda"));
    QString error;
    ASSERT_TRUE(persons->fillFromQuery(select, &error)) << error.toStdString();
    EXPECT_EQ(persons->rowCount(), 3);
    EXPECT_EQ(persons->fields().size(), 16);
    DataRegistry registry;
    registry.add(persons);

    Report report;
    ASSERT_TRUE(report.loadFile(ovantis::test::shippedTemplate(QStringLiteral("jbxx.xml"))))
        << report.errorString().toStdString();
    report.prepare(registry);
    EXPECT_TRUE(report.warnings().isEmpty()) << report.warnings().join(u';').toStdString();
    ASSERT_EQ(report.pageCount(), 1);
    const QString text = pageText(report.page(0));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(text.contains(QStringLiteral("门文力%1").arg(i)));
        EXPECT_TRUE(text.contains(QStringLiteral("2026-05-0%1").arg(i))) << text.toStdString();
    }
    EXPECT_TRUE(text.contains(QStringLiteral("第 1 页  共 1 页")));

    // a query that was moved to its first row already (forward-only or not) still gives all rows
    for (bool forwardOnly : {false, true}) {
        QSqlQuery moved(db);
        moved.setForwardOnly(forwardOnly);
        ASSERT_TRUE(moved.exec(QStringLiteral("select * from qavo_jbxx order by bianh")));
        ASSERT_TRUE(moved.next());
        DataSource again(QStringLiteral("again"));
        ASSERT_TRUE(again.fillFromQuery(moved));
        EXPECT_EQ(again.rowCount(), 3);
        EXPECT_EQ(again.value(0, QStringLiteral("BIANH")).toString(), QStringLiteral("B1"));
    }

    QSqlQuery notRun(db);
    EXPECT_FALSE(persons->fillFromQuery(notRun, &error));
    EXPECT_EQ(persons->rowCount(), 0);
}

OVANTIS_ON_EVERY_ENGINE(BindingFromQuery);

} // namespace
