// Tables of laboratory results as files bring them: CSV as spreadsheet programs save it (GB18030
// or UTF-8 with byte-order mark, CR LF, quoted cells, three separators), XLSX as the XLSX writer
// makes it and as assembled part by part (inline and rich text, gaps, formulas, numbers with
// binary artefacts); damaged and hostile files are refused with a message; the blank template
// reads back to its header and a failed write leaves the earlier one.

#include "FileFaults.h"
#include "TableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <xlsxwriter.h>
#include <zip.h>

#include <functional>
#include <ostream>
#include <sys/stat.h>
#include <utility>

using namespace ovantis::import;

// Readable texts in failure messages.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
static void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << "{ ";
    for (const QString& s : l)
        *os << '"' << s.toStdString() << "\" ";
    *os << "}";
}

namespace {

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

// One part of a zip: its content is the pieces one after the other (a piece may be repeated
// without being copied).
using Part = std::pair<QString, QByteArrayList>;

// A zip of the given parts, deflated at the fastest level.
bool writeZip(const QString& path, const QList<Part>& parts)
{
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        return false;
    for (const auto& [name, pieces] : parts) {
        QList<zip_buffer_fragment_t> fragments;
        for (const QByteArray& piece : pieces)
            fragments.append({reinterpret_cast<zip_uint8_t*>(const_cast<char*>(piece.constData())),
                              zip_uint64_t(piece.size())});
        zip_source_t* source =
            zip_source_buffer_fragment(zip, fragments.data(), zip_uint64_t(fragments.size()), 0);
        const zip_int64_t index =
            source ? zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 || zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1)) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}

const QByteArray kMainNs = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";

QByteArray workbookXml()
{
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           "<workbook " +
           kMainNs +
           R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
           R"(<sheets><sheet name="结果" sheetId="2" r:id="rId7"/>)"
           R"(<sheet name="旧表" sheetId="1" r:id="rId1"/></sheets></workbook>)";
}

QByteArray relsXml()
{
    const QByteArray type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    return R"(<?xml version="1.0" encoding="UTF-8"?>)"
           R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
           R"(<Relationship Id="rId1" Type=")" +
           type +
           R"(worksheet" Target="worksheets/sheet1.xml"/>)"
           R"(<Relationship Id="rId7" Type=")" +
           type +
           R"(worksheet" Target="/xl/worksheets/results.xml"/>)"
           R"(<Relationship Id="rId9" Type=")" +
           type + R"(sharedStrings" Target="strings.xml"/></Relationships>)";
}

QByteArray sheetXml(const QByteArray& rows)
{
    return "<worksheet " + kMainNs + "><sheetData>" + rows + "</sheetData></worksheet>";
}

// A workbook assembled by hand, the way other programs than the XLSX writer save it: the first
// sheet is not sheet1.xml, the shared strings have another name, and the sheet holds what the
// writer never writes.
QList<Part> handMadeParts(const QByteArray& rows)
{
    const QByteArray strings =
        "<sst " + kMainNs +
        R"(><si><t>编号</t></si>)"
        R"(<si><r><rPr><b/></rPr><t>空腹</t></r><r><t xml:space="preserve">血糖 </t></r>)"
        R"(<rPh sb="0" eb="1"><t>くうふく</t></rPh></si>)"
        "<si><t>第一行_x000D_\n第二行</t></si>"
        "<si><t>00123</t></si></sst>";
    return {{"[Content_Types].xml", {"<Types/>"}},
            {"xl/workbook.xml", {workbookXml()}},
            {"xl/_rels/workbook.xml.rels", {relsXml()}},
            {"xl/strings.xml", {strings}},
            {"xl/worksheets/sheet1.xml", {sheetXml(R"(<row r="1"><c r="A1"><v>9</v></c></row>)")}},
            {"xl/worksheets/results.xml", {sheetXml(rows)}}};
}

const QByteArray kHandMadeRows =
    R"(<row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2" t="s"><v>1</v></c>)"
    R"(<c r="D2" t="inlineStr"><is><t>备注</t></is></c></row>)"
    R"(<row r="3"><c r="A3" t="s"><v>3</v></c><c r="B3"><v>5.2000000000000002</v></c>)"
    R"(<c r="D3" t="inlineStr"><is><r><t>富</t></r><r><rPr><i/></rPr><t>文本</t></r></is></c>)"
    R"(<c r="XFD3" s="1"/></row>)"
    R"(<row r="5" spans="1:4"><c r="A5" t="str"><f>"A"&amp;"7"</f><v>A7</v></c>)"
    R"(<c r="B5"><f>B3*2</f><v>10.4</v></c><c r="C5" t="e"><f>1/0</f><v>#DIV/0!</v></c>)"
    R"(<c r="D5" t="s"><v>2</v></c></row>)"
    R"(<row><c t="b"><v>1</v></c><c><v>0.30000000000000004</v></c>)"
    R"(<c><v>1.0000000000000001E-3</v></c></row>)"
    R"(<row r="7"><c r="A7" s="2"/><c r="B7" t="s"/><c r="C7"><v></v></c></row>)"
    R"(<row r="8"><c r="C8"><v>0.000012300000000000001</v></c></row>)";

struct CsvCase
{
    const char* name;
    QByteArray bytes;
    QString encoding;
    QStringList header;
    QList<QStringList> rows;
    QList<int> lines;
};

void PrintTo(const CsvCase& c, std::ostream* os)
{
    *os << c.name;
}

class CsvFiles : public ::testing::TestWithParam<CsvCase>
{
};

TEST_P(CsvFiles, ReadAsTheSpreadsheetProgramWroteThem)
{
    const CsvCase& c = GetParam();
    QString error;
    const std::optional<SheetData> sheet = readCsv(c.bytes, &error);
    ASSERT_TRUE(sheet) << error.toStdString();
    EXPECT_EQ(sheet->encoding, c.encoding);
    EXPECT_EQ(sheet->header, c.header);
    EXPECT_EQ(sheet->rows, c.rows);
    EXPECT_EQ(sheet->lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Import, CsvFiles,
    ::testing::Values(
        // Chinese Windows: GB18030 (a four-byte character in the last name), CR LF, a quoted
        // comma, doubled quotes and a line break inside quotes, trailing empty cells.
        CsvCase{
            "Gb18030",
            "\xD0\xD5\xC3\xFB,\xCF\xEE\xC4\xBF,\xBD\xE1\xB9\xFB\r\n\"\xD5\xC5\xC8\xFD,Jr\","
            "\xBF\xD5\xB8\xB9\xD1\xAA\xCC\xC7,5.6\r\n\xC0\xEE\xCB\xC4,\"\xB1\xB8\xD7\xA2\"\""
            "\xBC\xD7\"\"\n\xB5\xDA\xB6\xFE\xD0\xD0\",7\r\n\xCD\xF5\x81"
            "9\xEE"
            "9,,\r\n",
            "GB18030",
            {"姓名", "项目", "结果"},
            {{"张三,Jr", "空腹血糖", "5.6"}, {"李四", "备注\"甲\"\n第二行", "7"}, {"王㐀", "", ""}},
            {2, 3, 5}},
        // A European spreadsheet: byte-order mark, semicolons, a blank line and a row of empty
        // cells before the header (trimmed), a quoted semicolon and a CR LF inside quotes, a
        // blank row between, more trailing separators than columns, a short row.
        CsvCase{"Utf8BomSemicolon",
                "\xEF\xBB\xBF\r\n;;;\r\n \xE7\xBC\x96\xE5\x8F\xB7 ;\"a,b\";\xE5\xA4\x87\xE6\xB3\xA8"
                "\r\n001;\"x;y\";\"\xE4\xB8\x80\r\n\xE4\xBA\x8C\"\r\n;;\r\n002;;;;;\r\n003\r\n",
                "UTF-8 BOM",
                {"编号", "a,b", "备注"},
                {{"001", "x;y", "一\n二"}, {"002", "", ""}, {"003", "", ""}},
                {4, 7, 8}},
        // Tab-separated UTF-8 without mark, LF, a quoted tab, a cell past the header, no line
        // end after the last row, and a row of a hundred thousand separators after its cells.
        CsvCase{"Utf8Tab",
                "A\tB\n\"1\t2\"\t\"\"\"q\"\"\"\textra\n3\t4" + QByteArray(100000, '\t'),
                "UTF-8",
                {"A", "B"},
                {{"1\t2", "\"q\"", "extra"}, {"3", "4"}},
                {2, 3}},
        // Old line ends (CR only); the header's quoted commas do not outvote its semicolons;
        // text after a closing quote is kept.
        CsvCase{"CrOnlyQuotedSeparators",
                "\"x,y,z\";b\r1;\"2\"mm\r\r\"3\r4\";5",
                "UTF-8",
                {"x,y,z", "b"},
                {{"1", "2mm"}, {"3\n4", "5"}},
                {2, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refusal
{
    const char* name;
    QByteArray bytes;
    QString says;
};

void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.name;
}

class CsvRefusals : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(CsvRefusals, GiveAMessageAndNoTable)
{
    QString error;
    EXPECT_FALSE(readCsv(GetParam().bytes, &error));
    EXPECT_TRUE(error.contains(GetParam().says)) << error.toStdString();
}

QByteArray columns(int n)
{
    QByteArray line = "a";
    for (int i = 1; i < n; ++i)
        line += ",x";
    return line;
}

INSTANTIATE_TEST_SUITE_P(
    Import, CsvRefusals,
    ::testing::Values(Refusal{"Empty", "", "找不到表头"},
                      Refusal{"OnlyBlankRows", "\xEF\xBB\xBF\r\n  \r\n,,\t\r\n", "找不到表头"},
                      Refusal{"UnclosedQuote", "a,b\r\n1,2\r\n\"3,4\r\n5,6\r\n", "第 3 行"},
                      Refusal{"Binary", QByteArray("a,b\r\n1,\0\0\0", 10), "二进制"},
                      Refusal{"XlsxByAnotherName", QByteArray("PK\x03\x04\x14\0\0\0", 8), ".xlsx"},
                      Refusal{"OldExcel", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", ".xls"},
                      Refusal{"Utf16",
                              "\xFF\xFE"
                              "a\0,\0b\0",
                              "UTF-16"},
                      Refusal{"BomButNotUtf8", "\xEF\xBB\xBF\xD0\xD5\xC3\xFB,a\r\n", "UTF-8"},
                      Refusal{"NeitherEncoding", "a,b\r\n1,\xFF\xFF\r\n", "编码无法识别"},
                      Refusal{"TooManyColumns", "h\r\n" + columns(kMaxColumns + 1), "500 列"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CsvLimits, AHundredThousandRowsAreReadOneMoreIsRefused)
{
    QByteArray bytes = "编号\n";
    for (int i = 0; i < kMaxRows; ++i)
        bytes += "1\n";
    QString error;
    const std::optional<SheetData> full = readCsv(bytes + "\n\n", &error);
    ASSERT_TRUE(full) << error.toStdString();
    EXPECT_EQ(full->rows.size(), kMaxRows);
    EXPECT_EQ(full->lines.constLast(), kMaxRows + 1);

    EXPECT_FALSE(readCsv(bytes + "2\n", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("100000 行"))) << error.toStdString();
    // A header of exactly the limit's width is read.
    EXPECT_TRUE(readCsv(columns(kMaxColumns), &error)) << error.toStdString();
}

// Within the row and column limits a file could still fill gigabytes of memory: the cells that
// hold something are counted too.
TEST(CsvLimits, TenMillionCellsAreTheMost)
{
    const QByteArray line = columns(kMaxColumns) + "\n";
    QString error;
    EXPECT_FALSE(readCsv(line.repeated(kMaxCells / kMaxColumns) + "1", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("1000 万"))) << error.toStdString();
}

class XlsxFiles : public ::testing::Test
{
protected:
    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    // readTableFile's answer; the error is kept in m_error.
    std::optional<SheetData> read(const QString& file) { return readTableFile(file, &m_error); }

    QTemporaryDir m_dir;
    QString m_error;
};

// A workbook as the XLSX writer saves it (shared strings, rich text among them): the header in
// the second row, numbers stored as text and as numbers, a formula's number and text, a truth
// value, gaps and a blank row.
TEST_F(XlsxFiles, WrittenByTheXlsxWriter)
{
    const QString file = path("results.xlsx");
    lxw_workbook* book = workbook_new(QFile::encodeName(file).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "检验");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    const char* header[] = {"编号", "姓名", " 空腹血糖(mmol/L) ", "阳性"};
    for (lxw_col_t c = 0; c < 4; ++c)
        worksheet_write_string(sheet, 1, c, header[c], bold);
    worksheet_write_string(sheet, 2, 0, "00123", nullptr);
    lxw_rich_string_tuple family{nullptr, const_cast<char*>("张")};
    lxw_rich_string_tuple given{bold, const_cast<char*>("三")};
    lxw_rich_string_tuple* name[] = {&family, &given, nullptr};
    worksheet_write_rich_string(sheet, 2, 1, name, nullptr);
    worksheet_write_number(sheet, 2, 2, 5.6, nullptr);
    worksheet_write_boolean(sheet, 2, 3, 1, nullptr);
    worksheet_write_string(sheet, 4, 0, "1e3", nullptr);
    worksheet_write_formula_num(sheet, 4, 2, "=C3*2", nullptr, 11.2);
    worksheet_write_formula_str(sheet, 4, 3, "=IF(C5>7,\"阳性\",\"阴性\")", nullptr, "阳性");
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    const std::optional<SheetData> table = read(file);
    ASSERT_TRUE(table) << m_error.toStdString();
    EXPECT_EQ(table->encoding, "XLSX");
    EXPECT_EQ(table->header, QStringList({"编号", "姓名", "空腹血糖(mmol/L)", "阳性"}));
    EXPECT_EQ(table->rows,
              QList<QStringList>({{"00123", "张三", "5.6", "1"}, {"1e3", "", "11.2", "阳性"}}));
    EXPECT_EQ(table->lines, QList<int>({3, 5}));
}

// Inline and rich text, a phonetic guide left out, an escaped line end, gaps and cells without
// a position, a styled empty cell in the last column, a formula's error as an empty cell, and
// numbers whose binary artefacts a spreadsheet does not show.
TEST_F(XlsxFiles, AssembledByAnotherProgram)
{
    const QString file = path("assembled.xlsx");
    ASSERT_TRUE(writeZip(file, handMadeParts(kHandMadeRows)));
    const std::optional<SheetData> table = read(file);
    ASSERT_TRUE(table) << m_error.toStdString();
    EXPECT_EQ(table->header, QStringList({"编号", "空腹血糖", "", "备注"}));
    EXPECT_EQ(table->rows, QList<QStringList>({{"00123", "5.2", "", "富文本"},
                                               {"A7", "10.4", "", "第一行\r\n第二行"},
                                               {"1", "0.3", "0.001", ""},
                                               {"", "", "0.0000123", ""}}));
    EXPECT_EQ(table->lines, QList<int>({3, 5, 6, 8}));
}

struct XlsxRefusal
{
    const char* name;
    std::function<bool(const QString& path)> make;
    QString says;
};

void PrintTo(const XlsxRefusal& c, std::ostream* os)
{
    *os << c.name;
}

class XlsxRefusals : public ::testing::TestWithParam<XlsxRefusal>
{
};

TEST_P(XlsxRefusals, GiveAMessageAndNoTable)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("结果.xlsx"));
    ASSERT_TRUE(GetParam().make(file));
    QString error;
    EXPECT_FALSE(readTableFile(file, &error));
    EXPECT_TRUE(error.contains(GetParam().says)) << error.toStdString();
}

bool handMade(const QString& file, const QByteArray& rows)
{
    return writeZip(file, handMadeParts(rows));
}

// The hand-made workbook with one part replaced.
bool withPart(const QString& file, const QString& name, const QByteArrayList& data)
{
    auto parts = handMadeParts(kHandMadeRows);
    for (auto& part : parts) {
        if (part.first == name)
            part.second = data;
    }
    return writeZip(file, parts);
}

const QString kNotXlsx = QStringLiteral("文件不是有效的 XLSX 表格:");

INSTANTIATE_TEST_SUITE_P(
    Import, XlsxRefusals,
    ::testing::Values(
        XlsxRefusal{"Empty", [](const QString& f) { return writeBytes(f, {}); }, "文件是空的"},
        XlsxRefusal{"Text", [](const QString& f) { return writeBytes(f, "编号,结果\r\n"); },
                    kNotXlsx + "它不是 ZIP"},
        XlsxRefusal{"OldExcel",
                    [](const QString& f) {
                        return writeBytes(f, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") +
                                                 QByteArray(4096, '\0'));
                    },
                    ".xls"},
        XlsxRefusal{"Truncated",
                    [](const QString& f) {
                        if (!handMade(f, kHandMadeRows))
                            return false;
                        const QByteArray whole = readBytes(f);
                        return writeBytes(f, whole.left(whole.size() / 2));
                    },
                    kNotXlsx},
        XlsxRefusal{"DamagedDeflate",
                    [](const QString& f) {
                        // The sheet's compressed bytes overwritten after its local header.
                        if (!handMade(f, kHandMadeRows + kHandMadeRows.repeated(20)))
                            return false;
                        QByteArray whole = readBytes(f);
                        const qsizetype at = whole.indexOf("xl/worksheets/results.xml");
                        if (at < 0)
                            return false;
                        for (qsizetype i = at + 40; i < at + 140; ++i)
                            whole[i] = char(0xFF);
                        return writeBytes(f, whole);
                    },
                    kNotXlsx},
        XlsxRefusal{"NoWorkbook",
                    [](const QString& f) {
                        return writeZip(f, {{"word/document.xml", {"<w/>"}}});
                    },
                    kNotXlsx + "缺少"},
        XlsxRefusal{"BrokenSheetXml",
                    [](const QString& f) { return handMade(f, "<row r=\"2\"><c r=\"A2\"><v>1"); },
                    kNotXlsx + "“xl/worksheets/results.xml”的内容有误"},
        XlsxRefusal{"MissingSharedString",
                    [](const QString& f) {
                        return handMade(f, R"(<row r="1"><c r="A1" t="s"><v>4</v></c></row>)");
                    },
                    "第 1 行第 1 列引用的共享字符串不存在"},
        XlsxRefusal{"BadCellReference",
                    [](const QString& f) {
                        return handMade(f, R"(<row r="1"><c r="AAAA1"><v>4</v></c></row>)");
                    },
                    "“AAAA1”无效"},
        XlsxRefusal{"TooManyColumns",
                    [](const QString& f) {
                        return handMade(f, R"(<row r="1"><c r="A1"><v>1</v></c>)"
                                           R"(<c r="SG1"><v>2</v></c></row>)");
                    },
                    "500 列"},
        XlsxRefusal{"NoWorksheet",
                    [](const QString& f) {
                        return withPart(f, "xl/workbook.xml",
                                        {"<workbook " + kMainNs + "><sheets/></workbook>"});
                    },
                    "没有工作表"},
        // A sheet that unpacks to more than 200 MB from a few hundred kilobytes.
        XlsxRefusal{"ZipBomb",
                    [](const QString& f) {
                        const QByteArray megabyte(1024 * 1024, ' ');
                        QByteArrayList sheet{"<worksheet " + kMainNs + "><sheetData>"};
                        for (qint64 n = 0; n <= kMaxXmlPartBytes / megabyte.size(); ++n)
                            sheet.append(megabyte);
                        sheet.append("</sheetData></worksheet>");
                        return withPart(f, "xl/worksheets/results.xml", sheet);
                    },
                    "超过 200 MB"},
        XlsxRefusal{"OverTheFileSize",
                    [](const QString& f) {
                        QFile file(f);
                        return file.open(QIODevice::WriteOnly) && file.resize(kMaxFileBytes + 1);
                    },
                    "超过 100 MB"},
        XlsxRefusal{
            "NamedPipe",
            [](const QString& f) { return ::mkfifo(QFile::encodeName(f).constData(), 0600) == 0; },
            "不是普通文件"}),
    [](const auto& info) { return std::string(info.param.name); });

class Templates : public ::testing::TestWithParam<const char*>
{
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("模板.") + GetParam()); }

    QTemporaryDir m_dir;
    const QStringList m_header{"编号", "身份证号", "空腹血糖(mmol/L)", "收缩压(mmHg)", "尿糖"};
};

TEST_P(Templates, ReadBackToTheHeader)
{
    QString error;
    ASSERT_TRUE(writeTemplate(path(), m_header, &error)) << error.toStdString();
    EXPECT_EQ(filesIn(m_dir.path()), QStringList({QFileInfo(path()).fileName()}));
    const std::optional<SheetData> table = readTableFile(path(), &error);
    ASSERT_TRUE(table) << error.toStdString();
    EXPECT_EQ(table->header, m_header);
    EXPECT_TRUE(table->rows.isEmpty());
    EXPECT_EQ(table->encoding, QLatin1String(GetParam()) == "csv" ? "UTF-8 BOM" : "XLSX");
}

TEST_P(Templates, AFailedWriteKeepsTheEarlierFile)
{
    QString error;
    ASSERT_TRUE(writeTemplate(path(), {"旧"}, &error)) << error.toStdString();
    const QByteArray earlier = readBytes(path());
    {
        const ovantis::test::FileSizeLimit limit(16);
        ASSERT_TRUE(limit.isSet());
        EXPECT_FALSE(writeTemplate(path(), m_header, &error));
    }
    EXPECT_TRUE(error.contains(QStringLiteral("模板."))) << error.toStdString();
    EXPECT_EQ(readBytes(path()), earlier);
    EXPECT_EQ(filesIn(m_dir.path()), QStringList({QFileInfo(path()).fileName()}));
}

INSTANTIATE_TEST_SUITE_P(Import, Templates, ::testing::Values("csv", "xlsx"));

TEST(TemplateSuffix, OnlyCsvAndXlsx)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(writeTemplate(dir.filePath(QStringLiteral("模板.xls")), {"编号"}, &error));
    EXPECT_EQ(error, QStringLiteral("模板文件的扩展名须为 .csv 或 .xlsx。"));
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());
}

} // namespace
