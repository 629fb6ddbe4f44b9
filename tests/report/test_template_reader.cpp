// Reading templates: every kind of broken input gives one message with file, line and fault,
// and leaves the report as it was.

#include "Report.h"
#include "TemplateReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ovantis::report;

namespace {

// One malformed template, with the line and the fragment of text its error message must carry.
struct BrokenCase
{
    // Becomes the suffix of the generated test name through the INSTANTIATE lambda and PrintTo.
    // Google Test needs these names to be unique and made of letters, digits and underscores.
    const char* name;
    const char* xml;
    int line;
    const char* expected; // part of the message
};

// Google Test finds this through argument lookup. Without it, a failing case would be printed as
// the raw bytes of the struct instead of its name.
void PrintTo(const BrokenCase& c, std::ostream* os)
{
    *os << c.name;
}

// The cases run from bare XML syntax, through element, attribute and value checks, expression text
// inside <text>, and references between frames, tables and bands, to includes, pictures and entity
// expansion. In entity_bomb each entity repeats the one before ten times, so &e; would expand to
// 10 × 10^4 = 100000 characters. The only accepted outcome is an XML format error on the line of
// its use.
const BrokenCase kBroken[] = {
    {"empty", "", 1, "没有 <report>"},
    {"not_xml", "hello", 1, "XML 格式错误"},
    {"wrong_root", "<page/>", 1, "根元素应为 <report>"},
    {"unclosed_tag", "<report>\n<page>\n</report>", 3, "XML 格式错误"},
    {"unknown_element", "<report>\n<page>\n<circle x=\"1\"/>\n</page>\n</report>", 3,
     "不能有 <circle>"},
    {"unknown_attribute",
     "<report><page>\n<text x=\"1\" y=\"1\" w=\"5\" h=\"5\" "
     "colour=\"red\">a</text></page></report>",
     2, "不认识属性 colour"},
    {"missing_attribute", "<report><page>\n\n<rect x=\"1\" y=\"1\" h=\"5\"/></page></report>", 3,
     "缺少属性 w"},
    {"not_a_number", "<report><page><rect x=\"1cm\" y=\"1\" w=\"5\" h=\"5\"/></page></report>", 1,
     "不是数字"},
    {"negative_width", "<report><page><rect x=\"1\" y=\"1\" w=\"-5\" h=\"5\"/></page></report>", 1,
     "超出范围"},
    {"huge_number", "<report><page><rect x=\"1e308\" y=\"1\" w=\"5\" h=\"5\"/></page></report>", 1,
     "超出范围"},
    {"bad_colour",
     "<report><page><rect x=\"1\" y=\"1\" w=\"5\" h=\"5\" fill=\"#12\"/></page></report>", 1,
     "不是颜色"},
    {"bad_boolean",
     "<report><page><text x=\"1\" y=\"1\" w=\"5\" h=\"5\" bold=\"sure\">a</text></page></report>",
     1, "应为 true 或 false"},
    {"bad_alignment",
     "<report><page><text x=\"1\" y=\"1\" w=\"5\" h=\"5\" "
     "align=\"middle\">a</text></page></report>",
     1, "应为 left、center、right 之一"},
    {"bad_font_size",
     "<report><page><text x=\"1\" y=\"1\" w=\"5\" h=\"5\" size=\"0pt\">a</text></page></report>", 1,
     "超出范围"},
    {"bad_page_size", "<report><page size=\"A9\"/></report>", 1, "应为 a4"},
    {"margins_too_big", "<report><page margins=\"120,10,100,10\"/></report>", 1, "超出范围"},
    {"unclosed_expression",
     "<report><page>\n<text x=\"1\" y=\"1\" w=\"5\" "
     "h=\"5\">姓名[frxDB_jbxx.\"xingm\"</text></page></report>",
     2, "缺少 ]"},
    {"expression_without_quotes",
     "<report><page><text x=\"1\" y=\"1\" w=\"5\" "
     "h=\"5\">[frxDB_jbxx.xingm]</text></page></report>",
     1, "无法识别的表达式"},
    {"expression_without_dot",
     "<report><page><text x=\"1\" y=\"1\" w=\"5\" "
     "h=\"5\">[frxDB_jbxx\"xingm\"]</text></page></report>",
     1, "缺少 ."},
    {"element_inside_text",
     "<report><page><text x=\"1\" y=\"1\" w=\"5\" h=\"5\">a<b/>c</text></page></report>", 1,
     "文本中不能含有元素"},
    {"undefined_frame", "<report>\n<page frame=\"std\"/></report>", 2, "页框 std 没有定义"},
    {"duplicate_frame", "<report><frame name=\"a\"/>\n<frame name=\"A\"/></report>", 2,
     "已经定义过"},
    {"cell_outside_table",
     "<report><page><table x=\"1\" y=\"1\" columns=\"10,10\" rows=\"5\">\n<cell row=\"0\" "
     "col=\"2\">a</cell></table></page></report>",
     2, "超出范围"},
    {"overlapping_cells",
     "<report><page><table x=\"1\" y=\"1\" columns=\"10,10\" rows=\"5\"><cell row=\"0\" col=\"0\" "
     "colspan=\"2\">a</cell>\n"
     "<cell row=\"0\" col=\"1\">b</cell></table></page></report>",
     2, "重叠"},
    {"table_too_large",
     "<report><page><table x=\"1\" y=\"1\" columns=\"1*200\" rows=\"1*5000\"/></page></report>", 1,
     "单元格太多"},
    {"band_without_row",
     "<report><page><band dataset=\"d\" y=\"10\"><header height=\"5\"/></band></page></report>", 1,
     "缺少 <row>"},
    {"band_inside_frame",
     "<report><frame name=\"f\"><band dataset=\"d\" y=\"1\"/></frame></report>", 1,
     "不能有 <band>"},
    {"chart_without_value",
     "<report><page><chart x=\"1\" y=\"1\" w=\"5\" h=\"5\" dataset=\"d\" "
     "category=\"c\"/></page></report>",
     1, "缺少属性 value"},
    {"linechart_without_series",
     "<report><page><linechart x=\"1\" y=\"1\" w=\"5\" h=\"5\" dataset=\"d\" "
     "category=\"c\"/></page></report>",
     1, "至少需要一个 <series>"},
    {"linechart_series_without_value",
     "<report><page><linechart x=\"1\" y=\"1\" w=\"5\" h=\"5\" dataset=\"d\" "
     "category=\"c\">\n<series label=\"a\"/></linechart></page></report>",
     2, "缺少属性 value"},
    {"linechart_unknown_child",
     "<report><page><linechart x=\"1\" y=\"1\" w=\"5\" h=\"5\" dataset=\"d\" "
     "category=\"c\">\n<bar value=\"v\"/></linechart></page></report>",
     2, "不能有 <bar>"},
    {"linechart_axis_upside_down",
     "<report><page><linechart x=\"1\" y=\"1\" w=\"5\" h=\"5\" dataset=\"d\" "
     "category=\"c\" min=\"9\" max=\"3\"><series value=\"v\"/></linechart></page></report>",
     1, "max 应大于 min"},
    {"chart_mark_format_not_a_number_pattern",
     "<report><page><linechart x=\"1\" y=\"1\" w=\"5\" h=\"5\" dataset=\"d\" "
     "category=\"c\" marks=\"true\" format=\"yyyy\"><series value=\"v\"/></linechart>"
     "</page></report>",
     1, "format 应为数字格式"},
    {"include_missing_file", "<report>\n<include file=\"nothing.xml\"/></report>", 2,
     "无法打开模板文件 nothing.xml"},
    {"include_outside_folder", "<report><include file=\"../secret.xml\"/></report>", 1, "不含路径"},
    {"picture_missing_file",
     "<report><page><picture x=\"0\" y=\"0\" w=\"5\" h=\"5\" file=\"none.jpg\"/></page></report>",
     1, "无法打开图片文件 none.jpg"},
    {"content_after_root", "<report/>\n<report/>", 2, "XML 格式错误"},
    {"entity_bomb",
     "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
     "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
     "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>\n<report><page><text x=\"1\" y=\"1\" "
     "w=\"5\" h=\"5\">&e;</text></page></report>",
     2, "XML 格式错误"},
};

// An empty fixture; it only ties the parameter type BrokenCase to TEST_P.
class BrokenTemplate : public testing::TestWithParam<BrokenCase>
{
};

TEST_P(BrokenTemplate, GivesOneMessageWithFileLineAndFault)
{
    const BrokenCase& c = GetParam();
    // An empty folder is the base for relative names, so nothing.xml and none.jpg are never found.
    QTemporaryDir dir;
    Report report;
    ASSERT_TRUE(report.loadData(QByteArray("<report><page name=\"kept\"/></report>"),
                                QStringLiteral("good.xml"), dir.path()));
    // The name passed here, not any path, is the one the message must cite.
    const bool ok = report.loadData(QByteArray(c.xml), QStringLiteral("broken.xml"), dir.path());
    EXPECT_FALSE(ok);
    const QString message = report.errorString();
    // The whole prefix is fixed, including the full-width colon. For missing_attribute it must
    // read "报表模板 broken.xml 第 3 行：", and the fault text follows it.
    EXPECT_TRUE(message.startsWith(QStringLiteral("报表模板 broken.xml 第 %1 行：").arg(c.line)))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << message.toStdString();
    // If a broken read merged part of its pages or cleared the old ones, the count would no longer
    // be 1.
    EXPECT_EQ(report.templatePageCount(), 1) << "a failed read must not change the report";
}

// Produces test names such as Inputs/BrokenTemplate.GivesOneMessageWithFileLineAndFault/empty.
INSTANTIATE_TEST_SUITE_P(Inputs, BrokenTemplate, testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<BrokenCase>& info) {
                             return std::string(info.param.name);
                         });

// The file is closed and flushed when f goes out of scope. If it cannot be opened, ASSERT_TRUE
// ends only this helper, and the failure is still recorded for the test.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Checks that includes are read in the order they appear, that names defined in one file of a load
// are seen by later files, and that errors cite the included file itself.
TEST(TemplateReader, IncludedFilesAreReadInOrderAndNameTheirOwnLines)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("frame.xml"), "<report><frame name=\"std\" header=\"20\"/></report>");
    // This page asks for frame "STD" while frame.xml defines "std". The load only succeeds if the
    // frame name is matched without regard to case and an earlier include's frame is visible here.
    writeFile(dir.filePath("a.xml"), "<report><page name=\"A\" frame=\"STD\"/></report>");
    writeFile(dir.filePath("b.xml"),
              "<report>\n\n<page name=\"B\"><rect x=\"1\" y=\"1\" w=\"1\"/></page></report>");
    // frame.xml adds no pages, so this load should give exactly A from a.xml followed by the page
    // named own.
    writeFile(dir.filePath("all.xml"), "<report><include file=\"frame.xml\"/><include "
                                       "file=\"a.xml\"/><page name=\"own\"/></report>");
    writeFile(dir.filePath("all_bad.xml"),
              "<report><include file=\"a.xml\"/><include file=\"b.xml\"/></report>");

    Report report;
    // the frame comes from another file of the same load
    ASSERT_TRUE(report.loadFiles({dir.filePath("all.xml")})) << report.errorString().toStdString();
    ASSERT_EQ(report.templatePageCount(), 2);
    EXPECT_EQ(report.reportTemplate().pages[0].name, QStringLiteral("A"));
    EXPECT_EQ(report.reportTemplate().pages[1].name, QStringLiteral("own"));

    // a.xml reads cleanly before b.xml fails, yet the whole load is rejected.
    EXPECT_FALSE(report.loadFile(dir.filePath("all_bad.xml")));
    // An exact match, so there is only one message, and it names b.xml and its own line rather
    // than all_bad.xml.
    EXPECT_EQ(report.errorString(), QStringLiteral("报表模板 b.xml 第 3 行：<rect> 缺少属性 h"));
    // The pages from the earlier successful load of all.xml remain.
    EXPECT_EQ(report.templatePageCount(), 2);
}

// a.xml includes b.xml, which includes a.xml again. The load must stop with a message instead of
// recursing.
TEST(TemplateReader, IncludeCycleIsAnErrorNotARecursion)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("a.xml"), "<report><include file=\"b.xml\"/></report>");
    writeFile(dir.filePath("b.xml"), "<report>\n<include file=\"a.xml\"/></report>");
    Report report;
    EXPECT_FALSE(report.loadFile(dir.filePath("a.xml")));
    EXPECT_EQ(report.errorString(),
              QStringLiteral("报表模板 b.xml 第 2 行：模板 a.xml 包含了它自己"));
}

// Templates are parsed once per process and copied afterwards: a change on disk, in the file or
// in a file it includes, is read again, a copy changed in one report leaves the next alone, and
// a file that clashes with what the report already holds still gives its message.
TEST(TemplateReader, ReadAgainOnlyWhileNothingChangedOnDisk)
{
    QTemporaryDir dir;
    const QString main = dir.filePath("main.xml"), part = dir.filePath("part.xml");
    writeFile(main, "<report><include file=\"part.xml\"/></report>");
    // Each generated part has one text object followed by a band whose row holds rect R. Only the
    // word in the text changes from call to call.
    const auto partXml = [](const char* word) {
        return QByteArray("<report><page name=\"P\"><text x=\"1\" y=\"1\" w=\"5\" h=\"5\">") +
               word +
               "</text><band dataset=\"d\" y=\"10\"><row height=\"5\"><rect name=\"R\" x=\"1\" "
               "y=\"0\" w=\"5\" h=\"5\"/></row></band></page></report>";
    };
    // Gives the first piece of the first object's text on the first page.
    const auto firstText = [](const Report& r) {
        return r.reportTemplate().pages.at(0).objects.at(0).text.pieces().at(0).text;
    };
    writeFile(part, partXml("甲"));

    Report first;
    ASSERT_TRUE(first.loadFile(main)) << first.errorString().toStdString();
    EXPECT_EQ(firstText(first), QStringLiteral("甲"));
    // Lists the main file, then each file it includes, in reading order.
    EXPECT_EQ(first.reportTemplate().files, QStringList({main, part}));
    // Hides R in this report's copy only.
    ASSERT_TRUE(first.setObjectVisible(QStringLiteral("R"), false));

    Report again;
    ASSERT_TRUE(again.loadFile(main));
    EXPECT_EQ(firstText(again), QStringLiteral("甲"));
    // Object 1 is the band and row 0 is R. It must still be visible even though the same template
    // was hidden in first.
    EXPECT_TRUE(again.reportTemplate().pages.at(0).objects.at(1).band->row.at(0).visible);

    writeFile(part, partXml("乙")); // same size, other bytes
    Report changedInclude;
    ASSERT_TRUE(changedInclude.loadFile(main));
    // Only the included file changed, yet the new word appears.
    EXPECT_EQ(firstText(changedInclude), QStringLiteral("乙"));

    writeFile(main, "<report><include file=\"part.xml\"/><page name=\"Q\"/></report>");
    Report changedFile;
    ASSERT_TRUE(changedFile.loadFile(main));
    // Page P from part.xml plus page Q now written in main.xml.
    EXPECT_EQ(changedFile.templatePageCount(), 2);

    const QString frame = dir.filePath("frame.xml");
    writeFile(frame, "<report>\n<frame name=\"std\"/></report>");
    Report twice;
    // The second reading of the same file comes from the same parse, yet its frame std clashes
    // with the first one's and must still be reported.
    EXPECT_FALSE(twice.loadFiles({frame, frame}));
    EXPECT_EQ(twice.errorString(),
              QStringLiteral("报表模板 frame.xml 第 2 行：页框 std 已经定义过"));

    // main.xml itself is unchanged, but the file it includes is gone, so the stored parse must not
    // be used.
    QFile::remove(part);
    Report gone;
    EXPECT_FALSE(gone.loadFile(main));
    EXPECT_TRUE(gone.errorString().startsWith(
        QStringLiteral("报表模板 main.xml 第 1 行：无法打开模板文件 part.xml")))
        << gone.errorString().toStdString();
}

TEST(TemplateReader, MissingFileIsNamed)
{
    QTemporaryDir dir;
    Report report;
    EXPECT_FALSE(report.loadFile(dir.filePath("gone.xml")));
    // Only the fault is checked here, not the file-and-line prefix.
    EXPECT_TRUE(report.errorString().contains(QStringLiteral("无法打开模板文件 gone.xml")))
        << report.errorString().toStdString();
}

// No base folder is given, which is why this template contains no file references.
TEST(TemplateReader, ObjectsAreFoundWithoutRegardToCaseAndKeepTheirSettings)
{
    Report report;
    ASSERT_TRUE(
        report.loadData("<report><page size=\"A5\" orientation=\"landscape\" margins=\"5,6,7,8\">\n"
                        "<picture name=\"Pic_fm\" x=\"0\" y=\"0\" w=\"210\" h=\"297\" fit=\"keep\" "
                        "center=\"true\"/>\n"
                        "<text name=\"T\" x=\"1\" y=\"2\" w=\"30\" h=\"4\" font=\"黑体\" "
                        "size=\"24px\" bold=\"true\" italic=\"yes\" "
                        "underline=\"1\" color=\"#123456\" align=\"right\" valign=\"bottom\" "
                        "wrap=\"false\" spacing=\"0.5\" grow=\"true\">"
                        "\n   第一行\n   第二行 [[方括号]\n</text>\n"
                        "</page></report>",
                        QStringLiteral("t.xml"), QString()));
    const PageSpec& page = report.reportTemplate().pages.at(0);
    // A5 is 148 × 210 mm, and landscape swaps the sides to 210 × 148.
    EXPECT_EQ(page.paperMm, QSizeF(210, 148));
    // QMarginsF takes left, top, right, bottom, so the attribute's four numbers map to them in
    // that order.
    EXPECT_EQ(page.marginsMm, QMarginsF(5, 6, 7, 8));
    // The object was named Pic_fm, so the lookup ignores case.
    EXPECT_TRUE(report.hasObject(QStringLiteral("pic_FM")));
    // Objects keep their document order, with the picture at index 0 and the text at index 1.
    const ReportObject& text = page.objects.at(1);
    // 24 × 72 / 96 = 18.
    EXPECT_DOUBLE_EQ(text.style.font.sizePt, 18.0); // 24 pixels at 96 per inch
    // The three flags were written as true, yes and 1, so all three spellings count as true.
    EXPECT_TRUE(text.style.font.bold && text.style.font.italic && text.style.font.underline);
    EXPECT_EQ(text.style.color, QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(text.style.hAlign, Qt::AlignRight);
    EXPECT_EQ(text.style.vAlign, Qt::AlignBottom);
    EXPECT_FALSE(text.style.wrap);
    EXPECT_TRUE(text.grow);
    ASSERT_EQ(text.text.pieces().size(), 1);
    // The leading and trailing line breaks and each line's indentation are dropped, and [[ gives a
    // literal [. This leaves one plain piece rather than an expression.
    EXPECT_EQ(text.text.pieces().at(0).text, QStringLiteral("第一行\n第二行 [方括号]"));
    // The lookup ignores case here as well, and it returns true only when an object with that name
    // exists.
    EXPECT_TRUE(report.setObjectVisible(QStringLiteral("PIC_FM"), false));
    EXPECT_FALSE(report.reportTemplate().pages.at(0).objects.at(0).visible);
    EXPECT_FALSE(report.setObjectVisible(QStringLiteral("nothing"), false));
}

} // namespace
