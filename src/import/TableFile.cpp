/*
 * Turns a CSV or XLSX file into a SheetData of header, rows and the source line of each row, and
 * writes an empty template holding only a header. readTableFile picks the reader by the .xlsx
 * extension. The CSV path reads the bytes, settles their encoding and hands the decoded text to
 * parseCsv. The XLSX path opens the zip, finds the first worksheet through the workbook and its
 * relationships, loads the shared strings and streams the sheet's XML. Both readers feed rows
 * through RowCells into one TableBuilder, which applies the limits and picks the header; every
 * failure ends as a message in *error and an empty optional.
 */
#include "TableFile.h"

#include "CheckedFile.h"
#include "CsvCell.h"
#include "SystemReason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMap>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUtf8StringView>
#include <QXmlStreamReader>

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <sys/stat.h>
#include <utility>

namespace ovantis::import {

namespace {

// Prefix of every message that refuses a file as a spreadsheet; the specific reason is appended to
// it.
const QString kNotXlsx = QStringLiteral("文件不是有效的 XLSX 表格:");

// Stores the message only when the caller passed an error slot, and always returns false so that
// bool functions can end with return fail(...).
bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

QString tooManyRows()
{
    return QStringLiteral("表格在表头之后超过 %1 行,请分成几个文件导入。").arg(kMaxRows);
}

QString tooManyColumns()
{
    return QStringLiteral("表格超过 %1 列,不予读取。").arg(kMaxColumns);
}

// True for an empty string too, since the loop finds nothing that is not space; such cells count
// as empty everywhere below.
bool isBlank(const QString& cell)
{
    for (QChar c : cell) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// Gathers the rows of either kind of file: the header is the first row that is not blank, blank
// rows are left out, the rows after the header are counted against the limit.
class TableBuilder
{
public:
    // encoding is only carried into the result; rows arrive by add, and finish moves the data out,
    // so it is the last call.
    explicit TableBuilder(const QString& encoding) { m_data.encoding = encoding; }

    // Rows holding only blank cells are dropped without using their line. Filled header cells
    // count against kMaxCells too, and the check runs before the row is kept, so the row that
    // crosses the limit is the one that fails.
    bool add(QStringList cells, int line, QString* error)
    {
        const auto filled = std::count_if(cells.cbegin(), cells.cend(),
                                          [](const QString& cell) { return !isBlank(cell); });
        if (filled == 0)
            return true;
        m_filled += filled;
        if (m_filled > kMaxCells)
            return fail(error, QStringLiteral("表格中有内容的单元格超过 %1 万个,"
                                              "请分成几个文件导入。")
                                   .arg(kMaxCells / 10000));
        if (!m_haveHeader) {
            // Header cells are trimmed and trailing empties dropped, so header.size() ends at the
            // last named column: cells ["ID", " Name ", ""] give ["ID", "Name"].
            for (QString& cell : cells)
                cell = cell.trimmed();
            while (!cells.isEmpty() && cells.constLast().isEmpty())
                cells.removeLast();
            m_data.header = cells;
            m_haveHeader = true;
            return true;
        }
        // Fails on the first data row past kMaxRows, before it is appended.
        if (m_data.rows.size() >= kMaxRows)
            return fail(error, tooManyRows());
        // Cells past the header width stay unless empty, and shorter rows are padded, so every
        // data row is at least as wide as the header.
        while (cells.size() > m_data.header.size() && cells.constLast().isEmpty())
            cells.removeLast();
        while (cells.size() < m_data.header.size())
            cells.append(QString());
        // rows and lines grow together, so lines[k] is the source line (CSV) or sheet row number
        // (XLSX) of rows[k].
        m_data.rows.append(cells);
        m_data.lines.append(line);
        return true;
    }

    std::optional<SheetData> finish(QString* error)
    {
        // A file without any non-blank row, an empty one included, fails here.
        if (!m_haveHeader) {
            fail(error, QStringLiteral("文件中没有表格内容(找不到表头)。"));
            return std::nullopt;
        }
        return std::move(m_data);
    }

private:
    SheetData m_data;
    bool m_haveHeader = false;
    // Running count of non-blank cells over header and rows, kept in 64 bits.
    qint64 m_filled = 0;
};

// The cells of one row as they are found, empty ones kept back until a later cell holds
// something: a row of a million separators costs nothing and is not refused, a cell with content
// past the column limit is.
class RowCells
{
public:
    // Blank values return before the column check, so only content past kMaxColumns fails. Gaps
    // are filled with empty strings: setting column 5 on an empty row gives six cells, the last
    // holding the value. A later call for the same column replaces the earlier value.
    bool set(int column, QString value, QString* error)
    {
        if (isBlank(value))
            return true;
        if (column >= kMaxColumns)
            return fail(error, tooManyColumns());
        while (m_cells.size() <= column)
            m_cells.append(QString());
        m_cells[column] = std::move(value);
        return true;
    }
    // Leaves the object empty, ready to gather another row.
    QStringList take() { return std::exchange(m_cells, {}); }

private:
    QStringList m_cells;
};

// --- CSV -----------------------------------------------------------------------------------

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Steps over the line end at i (CR LF counts once).
qsizetype skipLineEnd(const QString& text, qsizetype i)
{
    // Expects i in range and on a line end; a lone CR or a lone LF is one line end as well.
    if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
        return i + 2;
    return i + 1;
}

// Comma, semicolon or tab: whichever the first line that is not blank holds most often outside
// quotes (a quoted header cell may span lines). A comma when it holds none.
QChar detectSeparator(const QString& text)
{
    // Skips leading whitespace, blank lines included, then backs up to the start of that line, so
    // counting begins at the first line that holds something: in "\n\n  a;b" it begins at the two
    // spaces.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    while (i > 0 && !isLineEnd(text[i - 1]))
        --i;
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        // Each quote toggles the state, so a doubled quote inside a quoted cell leaves it
        // unchanged, and a line end inside quotes does not end the count.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (isLineEnd(c))
            break;
        else if (c == QLatin1Char(','))
            ++comma;
        else if (c == QLatin1Char(';'))
            ++semicolon;
        else if (c == QLatin1Char('\t'))
            ++tab;
    }
    // Ties go to the comma over either other character and to the semicolon over the tab: "a;b\tc"
    // (one semicolon, one tab) yields ';', "a,b;c" yields ','.
    if (semicolon > comma && semicolon >= tab)
        return QLatin1Char(';');
    if (tab > comma && tab > semicolon)
        return QLatin1Char('\t');
    return QLatin1Char(',');
}

// Walks the text once, record by record: each record's cells gather in a RowCells and go to the
// TableBuilder with the line on which the record began.
std::optional<SheetData> parseCsv(const QString& text, const QString& encoding, QString* error)
{
    const QChar sep = detectSeparator(text);
    const QChar quote = QLatin1Char('"');
    TableBuilder table(encoding);
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Counts every line end passed, those inside quoted cells too, so it follows the physical line
    // of the file.
    int line = 1;
    while (i < n) {
        const int recordLine = line;
        RowCells cells;
        int column = 0;
        while (true) {
            QString cell;
            // A quote opens a quoted cell only as the first character of the cell.
            if (text[i] == quote) {
                ++i;
                while (true) {
                    qsizetype run = i;
                    // Copies runs of plain characters at once; the scan stops on a quote or a line
                    // end so that each is handled below.
                    while (run < n && text[run] != quote && !isLineEnd(text[run]))
                        ++run;
                    cell.append(QStringView(text).mid(i, run - i));
                    i = run;
                    // End of text while still inside quotes; the message names the line on which
                    // the record began.
                    if (i >= n) {
                        fail(error, QStringLiteral("第 %1 行开始的带引号的单元格没有结束的引号,"
                                                   "文件可能不完整。")
                                        .arg(recordLine));
                        return std::nullopt;
                    }
                    // A line end of any kind inside quotes is stored as a single "\n", so CR LF
                    // inside a cell becomes LF.
                    if (isLineEnd(text[i])) {
                        cell.append(QLatin1Char('\n'));
                        i = skipLineEnd(text, i);
                        ++line;
                    } else if (i + 1 < n && text[i + 1] == quote) {
                        cell.append(quote);
                        i += 2;
                    } else {
                        ++i;
                        break;
                    }
                }
            }
            // Unquoted text, or what follows a closing quote up to the separator, kept as it is.
            qsizetype run = i;
            while (run < n && text[run] != sep && !isLineEnd(text[run]))
                ++run;
            cell.append(QStringView(text).mid(i, run - i));
            i = run;
            if (!cells.set(column, std::move(cell), error))
                return std::nullopt;
            ++column;
            // A separator at the very end of the text starts no further cell; that cell could only
            // be empty, and RowCells ignores those.
            if (i < n && text[i] == sep) {
                ++i;
                if (i < n)
                    continue;
            }
            break;
        }
        // Steps over the record's line end; at the end of text there is none.
        if (i < n) {
            i = skipLineEnd(text, i);
            ++line;
        }
        // Handed over even when empty: TableBuilder drops blank rows itself.
        if (!table.add(cells.take(), recordLine, error))
            return std::nullopt;
    }
    return table.finish(error);
}

// --- XLSX ----------------------------------------------------------------------------------

// One part of the zip as a device the XML reader pulls from, piece by piece: no part is ever
// unpacked whole, and one that unpacks to more than the limit (a zip bomb) is cut off.
class ZipEntryDevice : public QIODevice
{
public:
    // Takes the zip file handle, which the destructor closes; the device opens itself read-only so
    // the XML reader can pull from it at once.
    explicit ZipEntryDevice(zip_file_t* file) : m_file(file) { open(QIODevice::ReadOnly); }
    ~ZipEntryDevice() override { zip_fclose(m_file); }

    // Sequential: the data is inflated as it is read and cannot be sought.
    bool isSequential() const override { return true; }
    bool tooLarge() const { return m_tooLarge; }
    bool damaged() const { return m_damaged; }

protected:
    // After one failed or oversized read every later read fails too, so the XML reader cannot go
    // on past the fault. The count is of bytes unpacked, not the size the zip claims, and the read
    // that carries the total over kMaxXmlPartBytes hands back none of its data.
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_tooLarge || m_damaged)
            return -1;
        const zip_int64_t got = zip_fread(m_file, data, zip_uint64_t(maxSize));
        if (got < 0) {
            m_damaged = true;
            return -1;
        }
        m_total += got;
        if (m_total > kMaxXmlPartBytes) {
            m_tooLarge = true;
            return -1;
        }
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* m_file;
    qint64 m_total = 0;
    bool m_tooLarge = false;
    bool m_damaged = false;
};

QString partTooLarge()
{
    // The limit appears in whole MB, rounded down by integer division.
    return kNotXlsx + QStringLiteral("其中的内容解压后超过 %1 MB,不予读取(文件可能是恶意构造的)。")
                          .arg(kMaxXmlPartBytes / (1024 * 1024));
}

QString damagedZip()
{
    return kNotXlsx + QStringLiteral("压缩内容已损坏。");
}

// Text of an OOXML string: _xHHHH_ stands for the character HHHH (a line end or control
// character a spreadsheet keeps in a cell).
QString unescapeOoxml(const QString& s)
{
    // Without "_x" there is nothing to replace and the string is returned as it is.
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        // Needs seven characters, underscore, x, four hex digits, underscore: "_x000A_" becomes a
        // line feed. When the four are not hex, the underscore is copied and the scan resumes at
        // the next character, so the text stays as written.
        if (i + 7 <= s.size() && s[i] == QLatin1Char('_') && s[i + 1] == QLatin1Char('x') &&
            s[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const uint code = QStringView(s).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(char16_t(code)));
                i += 7;
                continue;
            }
        }
        out.append(s[i]);
        ++i;
    }
    return out;
}

// The text of a shared string or an inline one (the reader stands on <si> or <is>): the <t>
// directly inside and those of the rich-text runs, without the phonetic guide.
QString readStringItem(QXmlStreamReader& xml)
{
    QString text;
    // depth starts at 1 for the <si> or <is> the reader stands on, and the loop ends at its
    // closing tag. <t> and <rPh> are read or skipped whole, end tag included, so they leave depth
    // alone; any other element, such as a rich-text run, adds a level that its end tag takes away.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("t")) {
                text += xml.readElementText(QXmlStreamReader::SkipChildElements);
            } else if (xml.name() == QLatin1String("rPh")) {
                xml.skipCurrentElement();
            } else {
                ++depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    // The escapes are decoded once, over the joined text.
    return unescapeOoxml(text);
}

// Counts mantissa digits without leading and trailing zeros: "0.00120" gives "000120", then "12",
// so 2; "1.5E+20" gives 2 because the exponent is cut off first. Sign and point are ignored.
int significantDigits(QStringView number)
{
    const qsizetype e = number.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    if (e >= 0)
        number = number.left(e);
    QString digits;
    for (QChar c : number) {
        if (c.isDigit())
            digits.append(c);
    }
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == QLatin1Char('0'))
        ++first;
    qsizetype last = digits.size();
    while (last > first && digits[last - 1] == QLatin1Char('0'))
        --last;
    return int(last - first);
}

// A number as the sheet stores it, except that the binary artefact of a decimal
// ("5.2000000000000002") becomes the shortest text that gives the same value at 15 significant
// digits, the precision a spreadsheet shows ("5.2").
QString numberText(const QString& stored)
{
    // Text of at most 15 significant digits is returned exactly as stored, trailing zeros
    // included.
    if (significantDigits(stored) <= 15)
        return stored;
    bool ok = false;
    const double value = stored.toDouble(&ok);
    // Text that does not parse, or gives infinity or NaN, is kept as stored.
    if (!ok || !std::isfinite(value))
        return stored;
    QString text = QString::number(value, 'g', 15);
    // When %g would switch to an exponent the stored text lacked, fixed notation is used with
    // enough decimals for 15 significant digits: "0.000012345678901234567" has exponent -5, so 19
    // decimals, "0.0000123456789012346". The clamp keeps the decimal count within 0 to 340.
    if (text.contains(QLatin1Char('e')) &&
        !stored.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        const int exponent = int(std::floor(std::log10(std::fabs(value))));
        text = QString::number(value, 'f', std::clamp(14 - exponent, 0, 340));
        // Trailing zeros are cut only when there is a point, so the zeros of a whole number stay.
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
    }
    return text;
}

// The 0-based column of a cell reference ("C7" -> 2), -1 when it is none.
int columnOf(QStringView ref)
{
    int column = 0;
    qsizetype i = 0;
    // Reads up to four letters, in either case, as base 26 with A as 1: "AB" is 1*26+2 = 28,
    // column 27 from zero. A fourth letter makes i 4 and the reference is refused, as is a value
    // over 16384 or a reference without letters.
    for (; i < ref.size() && i < 4; ++i) {
        const char16_t c = ref[i].toUpper().unicode();
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c - u'A' + 1);
    }
    if (i == 0 || i > 3 || column > 16384)
        return -1;
    // Only digits may follow the letters, and none need to: "C" alone yields 2, "C7x" yields -1.
    for (qsizetype j = i; j < ref.size(); ++j) {
        if (!ref[j].isDigit())
            return -1;
    }
    return column - 1;
}

// An absent attribute gives an empty string.
QString attribute(const QXmlStreamReader& xml, QLatin1String name)
{
    return xml.attributes().value(name).toString();
}

// Reads the first worksheet of an XLSX zip: read parses workbook.xml, then its relationships, then
// the shared strings and the sheet, each through parsePart, and hands the first fault's message in
// m_error to the caller.
class XlsxReader
{
public:
    // The reader owns zip from here on; the destructor discards it, closing the archive without
    // writing anything.
    XlsxReader(zip_t* zip) : m_zip(zip) {}
    ~XlsxReader() { zip_discard(m_zip); }

    std::optional<SheetData> read(QString* error);

private:
    using Body = std::function<bool(QXmlStreamReader&)>;
    // Runs body over the part's XML. false with m_error when the part is missing (and required),
    // damaged, too large, no XML, or when body found fault.
    bool parsePart(const QString& name, bool required, const Body& body);
    // Keeps only the first message, so a fault found deep in a callback is not replaced by a
    // later, more general one.
    bool failWith(const QString& message)
    {
        if (m_error.isEmpty())
            m_error = message;
        return false;
    }
    bool readSheet(QXmlStreamReader& xml, TableBuilder& table);
    bool readRow(QXmlStreamReader& xml, int rowNumber, TableBuilder& table);

    zip_t* m_zip;
    QString m_error;
    // Shared strings in document order; an "s" cell indexes into this list, so it is filled before
    // the sheet is read and never cleared.
    QStringList m_shared;
};

bool XlsxReader::parsePart(const QString& name, bool required, const Body& body)
{
    const QByteArray entry = name.toUtf8();
    // Names are matched regardless of case.
    const zip_int64_t index = zip_name_locate(m_zip, entry.constData(), ZIP_FL_NOCASE);
    if (index < 0) {
        if (!required)
            return true;
        return failWith(kNotXlsx + QStringLiteral("缺少其中的“%1”。").arg(name));
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // The size the zip records is checked first when it is known; a part whose unpacked data runs
    // past it is still stopped by the device.
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
        st.size > zip_uint64_t(kMaxXmlPartBytes))
        return failWith(partTooLarge());
    zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file) {
        // The zip error says why the entry would not open: encryption and an unsupported method
        // get their own messages, anything else counts as damage.
        const int code = zip_error_code_zip(zip_get_error(m_zip));
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
            return failWith(kNotXlsx + QStringLiteral("内容已加密。"));
        if (code == ZIP_ER_COMPNOTSUPP)
            return failWith(kNotXlsx + QStringLiteral("压缩方式不受支持。"));
        return failWith(damagedZip());
    }
    ZipEntryDevice device(file);
    QXmlStreamReader xml(&device);
    const bool bodyOk = body(xml);
    // Read to the end, so that a damaged or oversized rest is noticed too.
    while (bodyOk && !xml.atEnd())
        xml.readNext();
    // The device's faults are tested before the XML error, because a cut-off read reaches the XML
    // reader as a premature end and the real cause is the more useful message.
    if (device.tooLarge())
        return failWith(partTooLarge());
    if (device.damaged())
        return failWith(damagedZip());
    // The body has already recorded its message through failWith.
    if (!bodyOk)
        return false;
    if (xml.hasError()) {
        return failWith(
            kNotXlsx +
            QStringLiteral("“%1”的内容有误(第 %2 行)。").arg(name).arg(xml.lineNumber()));
    }
    return true;
}

bool XlsxReader::readRow(QXmlStreamReader& xml, int rowNumber, TableBuilder& table)
{
    RowCells cells;
    // Starts at -1 so that a first cell without r is column 0; each cell without r sits one right
    // of the cell before it.
    int column = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        // Any end element here closes the row, because every child element is consumed whole
        // below.
        if (xml.isEndElement())
            break; // </row>
        if (!xml.isStartElement())
            continue;
        // Elements other than cells are skipped whole.
        if (xml.name() != QLatin1String("c")) {
            xml.skipCurrentElement();
            continue;
        }
        const QString ref = attribute(xml, QLatin1String("r"));
        if (ref.isEmpty()) {
            ++column;
        } else {
            column = columnOf(ref);
            if (column < 0)
                return failWith(kNotXlsx + QStringLiteral("单元格位置“%1”无效。").arg(ref));
        }
        const QString type = attribute(xml, QLatin1String("t"));
        QString stored;
        bool haveInline = false;
        // Reads the cell's children up to </c>; a later <v> or <is> replaces an earlier one.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement())
                break; // </c>
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("v")) {
                stored = xml.readElementText(QXmlStreamReader::SkipChildElements);
            } else if (xml.name() == QLatin1String("is")) {
                stored = readStringItem(xml);
                haveInline = true;
            } else {
                xml.skipCurrentElement(); // <f> and anything else
            }
        }
        QString value;
        // A missing or empty <v> leaves a shared-string cell empty; any other value must be a
        // valid index, so "3" with two shared strings fails, naming the row and the column counted
        // from 1.
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int at = stored.trimmed().toInt(&ok);
            if (!stored.isEmpty() && (!ok || at < 0 || at >= m_shared.size())) {
                return failWith(kNotXlsx +
                                QStringLiteral("第 %1 行第 %2 列引用的共享字符串不存在。")
                                    .arg(rowNumber)
                                    .arg(column + 1));
            }
            if (!stored.isEmpty())
                value = m_shared.at(at);
        } else if (type == QLatin1String("inlineStr")) {
            // Text from <is> was already decoded by readStringItem, so only a plain <v> is
            // unescaped here and nothing is decoded twice.
            value = haveInline ? stored : unescapeOoxml(stored);
        } else if (type == QLatin1String("str")) {
            value = unescapeOoxml(stored);
        } else if (type == QLatin1String("e")) {
            // Error cells are read as empty.
            value.clear();
        } else if (type.isEmpty() || type == QLatin1String("n")) {
            // Numbers, typed "n" or untyped, go through numberText to lose binary artefacts.
            value = numberText(stored.trimmed());
        } else {
            value = stored; // b (0 or 1), d (a date as ISO text)
        }
        // Empty values, error cells among them, are ignored by RowCells and never trip the column
        // limit.
        if (!cells.set(column, std::move(value), &m_error))
            return false;
    }
    // The row goes in with its sheet row number, so gaps between rows carry through to the line
    // numbers.
    return table.add(cells.take(), rowNumber, &m_error);
}

bool XlsxReader::readSheet(QXmlStreamReader& xml, TableBuilder& table)
{
    int rowNumber = 0;
    // Only <row> start elements are acted upon; readRow consumes each row through its end tag, and
    // the scan resumes after it.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("row"))
            continue;
        const QString r = attribute(xml, QLatin1String("r"));
        // A row without r follows the one before it; an explicit r must lie between 1 and 1048576.
        if (r.isEmpty()) {
            ++rowNumber;
        } else {
            bool ok = false;
            rowNumber = r.toInt(&ok);
            if (!ok || rowNumber < 1 || rowNumber > 1048576)
                return failWith(kNotXlsx + QStringLiteral("行号“%1”无效。").arg(r));
        }
        if (!readRow(xml, rowNumber, table))
            return false;
    }
    return true;
}

// A part named by a relationship of the workbook, as a name in the zip.
QString partPath(const QString& target)
{
    // A leading slash means a path from the zip's root, anything else is relative to xl/, where
    // workbook.xml lives; cleanPath folds "..", so "/xl/worksheets/sheet1.xml" and
    // "worksheets/sheet1.xml" both give "xl/worksheets/sheet1.xml".
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(QStringLiteral("xl/") + target);
}

std::optional<SheetData> XlsxReader::read(QString* error)
{
    // The workbook names its sheets in order, by relationship id; the relationships name the
    // parts.
    QStringList sheetIds;
    const bool workbookOk =
        parsePart(QStringLiteral("xl/workbook.xml"), true, [&](QXmlStreamReader& xml) {
            while (!xml.atEnd()) {
                xml.readNext();
                if (!xml.isStartElement() || xml.name() != QLatin1String("sheet"))
                    continue;
                for (const QXmlStreamAttribute& a : xml.attributes()) {
                    // Only an id attribute that carries a namespace is taken, so a plain attribute
                    // named id does not count as a relationship id.
                    if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
                        sheetIds.append(a.value().toString());
                }
            }
            return true;
        });
    struct Relationship
    {
        QString type;
        QString target;
    };
    QMap<QString, Relationship> relationships;
    QString sharedStringsPart = QStringLiteral("xl/sharedStrings.xml");
    // The relationships are parsed only after the workbook succeeded; && cuts the second call
    // short, so m_error keeps the workbook's message.
    const bool relsOk =
        workbookOk &&
        parsePart(QStringLiteral("xl/_rels/workbook.xml.rels"), true, [&](QXmlStreamReader& xml) {
            while (!xml.atEnd()) {
                xml.readNext();
                if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship"))
                    continue;
                // External targets are not parts of the zip and are left out.
                if (attribute(xml, QLatin1String("TargetMode")) == QLatin1String("External"))
                    continue;
                const Relationship rel{attribute(xml, QLatin1String("Type")),
                                       attribute(xml, QLatin1String("Target"))};
                // A repeated Id replaces the earlier entry.
                relationships.insert(attribute(xml, QLatin1String("Id")), rel);
                // A shared-strings relationship overrides the default name; without one, the
                // default part is looked for and may be absent.
                if (rel.type.endsWith(QLatin1String("/sharedStrings")))
                    sharedStringsPart = partPath(rel.target);
            }
            return true;
        });
    if (!relsOk) {
        fail(error, m_error);
        return std::nullopt;
    }
    QString sheetPart;
    // The first sheet in workbook order whose relationship is a worksheet is read; unknown ids and
    // other relationship types are passed over.
    for (const QString& id : sheetIds) {
        const auto rel = relationships.constFind(id);
        if (rel != relationships.cend() && rel->type.endsWith(QLatin1String("/worksheet"))) {
            sheetPart = partPath(rel->target);
            break;
        }
    }
    if (sheetPart.isEmpty()) {
        fail(error, kNotXlsx + QStringLiteral("工作簿中没有工作表。"));
        return std::nullopt;
    }
    // Not required: without shared strings m_shared stays empty, and any "s" cell with a value
    // then fails in readRow.
    const bool sharedOk = parsePart(sharedStringsPart, false, [&](QXmlStreamReader& xml) {
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                m_shared.append(readStringItem(xml));
        }
        return true;
    });
    // "XLSX" takes the place where CSV records its text encoding.
    TableBuilder table(QStringLiteral("XLSX"));
    if (!sharedOk ||
        !parsePart(sheetPart, true, [&](QXmlStreamReader& xml) { return readSheet(xml, table); })) {
        fail(error, m_error);
        return std::nullopt;
    }
    return table.finish(error);
}

// A file that can be read: a regular file (a named pipe would never end) of at most the size
// limit. Its size in *size.
bool checkReadable(const QString& path, qint64* size, QString* error)
{
    const QString name = QFileInfo(path).fileName();
    struct stat st
    {
    };
    // stat follows symbolic links, so a link to a regular file passes; the reason text comes from
    // errno.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return fail(error,
                    QStringLiteral("无法打开文件“%1”:%2").arg(name, systemReasonText(errno)));
    }
    if (!S_ISREG(st.st_mode))
        return fail(error, QStringLiteral("无法打开文件“%1”:它不是普通文件。").arg(name));
    // A size exactly at kMaxFileBytes passes.
    if (st.st_size > kMaxFileBytes) {
        return fail(error, QStringLiteral("文件“%1”超过 %2 MB,不予读取,请分成几个文件导入。")
                               .arg(name)
                               .arg(kMaxFileBytes / (1024 * 1024)));
    }
    *size = st.st_size;
    return true;
}

// Signatures tested at the start of a file: a zip, and the compound file that the message below
// ascribes to .xls or encrypted workbooks.
const QByteArray kZipMagic("PK\x03\x04", 4);
const QByteArray kCompoundMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

QString compoundFileMessage()
{
    return QStringLiteral("这是旧版 Excel 表格(.xls)或加密的工作簿,无法读取:请在表格程序中另存为"
                          "不加密的 .xlsx 或 .csv 后再导入。");
}

// Width of a column that shows the text: Chinese characters count twice.
double columnWidth(const QString& text)
{
    double width = 0;
    for (QChar c : text)
        width += c.unicode() >= 0x1100 ? 2 : 1;
    return std::clamp(width + 4, 10.0, 60.0);
}

} // namespace

// Checks run in order: size, zip and compound signatures, UTF-16 byte-order marks, then the
// encoding itself, so a binary file is named for what it is before decoding is tried.
std::optional<SheetData> readCsv(const QByteArray& bytes, QString* error)
{
    if (bytes.size() > kMaxFileBytes) {
        fail(error, QStringLiteral("文件超过 %1 MB,不予读取,请分成几个文件导入。")
                        .arg(kMaxFileBytes / (1024 * 1024)));
        return std::nullopt;
    }
    // A zip in a file not named .xlsx is refused with a hint to rename it, rather than parsed as
    // text.
    if (bytes.startsWith(kZipMagic)) {
        fail(error, QStringLiteral("文件看来是 XLSX 表格,但扩展名不是 .xlsx:请把扩展名改为 .xlsx "
                                   "后再导入。"));
        return std::nullopt;
    }
    if (bytes.startsWith(kCompoundMagic)) {
        fail(error, compoundFileMessage());
        return std::nullopt;
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        fail(error, QStringLiteral("文件是 UTF-16 编码的文本,无法读取:请在表格程序中另存为"
                                   " CSV(UTF-8)或 .xlsx 后再导入。"));
        return std::nullopt;
    }
    QString text;
    QString encoding;
    // With a UTF-8 byte-order mark the body must be valid UTF-8 and no other decoding is tried;
    // without one, valid UTF-8 is taken as UTF-8 and anything else is decoded as GB18030.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        const QByteArray body = bytes.mid(3);
        if (!QUtf8StringView(body).isValidUtf8()) {
            fail(error, QStringLiteral("文件标明为 UTF-8 编码,但内容不是有效的 UTF-8,"
                                       "文件可能已损坏。"));
            return std::nullopt;
        }
        text = QString::fromUtf8(body);
        encoding = QStringLiteral("UTF-8 BOM");
    } else if (QUtf8StringView(bytes).isValidUtf8()) {
        text = QString::fromUtf8(bytes);
        encoding = QStringLiteral("UTF-8");
    } else {
        // The whole buffer is decoded at once, so hasError then covers every sequence; isValid is
        // false when the Qt build lacks the codec.
        QStringDecoder decoder("GB18030", QStringDecoder::Flag::Stateless);
        if (!decoder.isValid()) {
            fail(error, QStringLiteral("文件不是 UTF-8 编码,而本程序所用的 Qt 缺少 GB18030 "
                                       "解码(ICU),无法读取:请把文件另存为 UTF-8 编码的 CSV 或"
                                       " .xlsx 后再导入。"));
            return std::nullopt;
        }
        text = decoder.decode(bytes);
        if (decoder.hasError()) {
            fail(error, QStringLiteral("文件的编码无法识别(既不是 UTF-8 也不是 GB18030),"
                                       "可能不是文本表格。"));
            return std::nullopt;
        }
        encoding = QStringLiteral("GB18030");
    }
    // A NUL character, which valid UTF-8 or GB18030 can still carry, marks binary data.
    if (text.contains(QChar(0))) {
        fail(error, QStringLiteral("文件不是文本表格(CSV):其中有二进制数据。"));
        return std::nullopt;
    }
    return parseCsv(text, encoding, error);
}

std::optional<SheetData> readXlsx(const QString& path, QString* error)
{
    qint64 size = 0;
    // The stat check runs first so that a pipe or an oversized file is refused before anything
    // opens it.
    if (!checkReadable(path, &size, error))
        return std::nullopt;
    const QString name = QFileInfo(path).fileName();
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            fail(
                error,
                QStringLiteral("无法打开文件“%1”:%2").arg(name, chineseReason(file.errorString())));
            return std::nullopt;
        }
        if (file.read(8).startsWith(kCompoundMagic)) {
            fail(error, kNotXlsx + compoundFileMessage());
            return std::nullopt;
        }
    }
    // An empty file is refused after the open, so a file that cannot be opened reports that
    // instead.
    if (size == 0) {
        fail(error, kNotXlsx + QStringLiteral("文件是空的。"));
        return std::nullopt;
    }
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!zip) {
        switch (code) {
        case ZIP_ER_NOZIP:
            fail(error, kNotXlsx + QStringLiteral("它不是 ZIP 压缩格式,可能已损坏或并非表格。"));
            break;
        case ZIP_ER_OPEN:
        case ZIP_ER_READ:
            // errno is left from the failed system call; when it is 0, the text for EIO is shown.
            fail(error, QStringLiteral("无法打开文件“%1”:%2")
                            .arg(name, systemReasonText(errno ? errno : EIO)));
            break;
        case ZIP_ER_MEMORY:
            fail(error, QStringLiteral("无法读取文件“%1”:内存不足。").arg(name));
            break;
        default:
            fail(error, damagedZip());
        }
        return std::nullopt;
    }
    // reader discards the zip when it goes out of scope, on every path out of read.
    XlsxReader reader(zip);
    return reader.read(error);
}

std::optional<SheetData> readTableFile(const QString& path, QString* error)
{
    // Only the .xlsx extension, in any case, selects the XLSX reader; every other name is read as
    // text, and readCsv notices zip content.
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return readXlsx(path, error);
    qint64 size = 0;
    if (!checkReadable(path, &size, error))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, QStringLiteral("无法打开文件“%1”:%2")
                        .arg(QFileInfo(path).fileName(), chineseReason(file.errorString())));
        return std::nullopt;
    }
    // One byte past the limit is requested, so a file that grew after the stat still reaches
    // readCsv's size check and fails there.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        fail(error, QStringLiteral("无法读取文件“%1”:%2")
                        .arg(QFileInfo(path).fileName(), chineseReason(file.errorString())));
        return std::nullopt;
    }
    return readCsv(bytes, error);
}

bool writeTemplate(const QString& path, const QStringList& header, QString* error)
{
    // The extension, compared in lower case, picks the format; the CSV template is the header
    // record alone, written through writeFileChecked.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return writeFileChecked(path, csvDocument(header, {}), error);
    if (suffix != QLatin1String("xlsx"))
        return fail(error, QStringLiteral("模板文件的扩展名须为 .csv 或 .xlsx。"));

    // The library writes the workbook by its name into the file the checked writer reserved
    // beside the target; commit() then checks it and puts it in place.
    CheckedFileWriter file(path);
    if (!file.reserve(error))
        return false;
    // scratch gives libxlsxwriter its own directory for temporary files; tmpDir must outlive
    // workbook_close because opts only points into it.
    QTemporaryDir scratch;
    lxw_workbook_options opts{};
    const QByteArray tmpDir = QFile::encodeName(scratch.path());
    opts.tmpdir = const_cast<char*>(tmpDir.constData());
    // Without a valid scratch directory no workbook is made, and the check below reports the
    // failure.
    lxw_workbook* book =
        scratch.isValid()
            ? workbook_new_opt(QFile::encodeName(file.temporaryPath()).constData(), &opts)
            : nullptr;
    lxw_worksheet* sheet = book ? workbook_add_worksheet(book, "检验结果") : nullptr;
    if (!sheet) {
        // workbook_close also frees the workbook, so it is the cleanup when the sheet could not be
        // added.
        if (book)
            workbook_close(book);
        return fail(error,
                    QStringLiteral("无法建立模板文件“%1”。").arg(QFileInfo(path).fileName()));
    }
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    for (int c = 0; c < header.size(); ++c) {
        const auto column = static_cast<lxw_col_t>(c);
        worksheet_set_column(sheet, column, column, columnWidth(header.at(c)), nullptr);
        // Each header cell goes in row 0 in bold, its column sized by columnWidth; the text is
        // passed as UTF-8.
        worksheet_write_string(sheet, 0, column, header.at(c).toUtf8().constData(), bold);
    }
    // Freezes the first row so the header stays in view while scrolling.
    worksheet_freeze_panes(sheet, 1, 0);
    // errno is cleared before and saved straight after workbook_close, so a nonzero value comes
    // from the close; when it is zero the message shows the library's error code.
    errno = 0;
    const lxw_error closed = workbook_close(book);
    const int closeErrno = errno;
    if (closed != LXW_NO_ERROR) {
        return fail(error,
                    QStringLiteral("写入文件“%1”失败: %2")
                        .arg(QFileInfo(path).fileName(),
                             closeErrno
                                 ? systemReasonText(closeErrno)
                                 : QStringLiteral("无法生成工作簿(错误 %1)").arg(int(closed))));
    }
    // Only a workbook closed without error reaches commit, which checks the reserved file and puts
    // it in place of the target.
    return file.commit(error);
}

} // namespace ovantis::import
