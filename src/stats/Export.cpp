#include "Export.h"

#include "StoredResults.h"

#include "AnalysisRules.h"
#include "AssessmentRows.h"
#include "BackgroundRead.h"
#include "CheckedFile.h"
#include "CsvCell.h"
#include "Dialect.h"
#include "QuestionnaireCatalogue.h"
#include "Sql.h"
#include "SystemReason.h"
#include "WriteTransaction.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sodium.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

namespace ovantis::stats {

namespace {

// Appends the UTF-8 of s to out, the bytes s.toUtf8() makes, without a byte array of its own.
void appendUtf8(QByteArray& out, QStringView s)
{
    const qsizetype start = out.size();
    out.resize(start + 3 * s.size()); // a UTF-16 unit takes three bytes at most
    char* p = out.data() + start;
    const char16_t* u = s.utf16();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = u[i];
        if (c < 0x80) {
            *p++ = char(c);
        } else if (c < 0x800) {
            *p++ = char(0xc0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3f));
        } else if (!QChar::isSurrogate(c)) {
            *p++ = char(0xe0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3f));
            *p++ = char(0x80 | (c & 0x3f));
        } else if (QChar::isHighSurrogate(c) && i + 1 < s.size() &&
                   QChar::isLowSurrogate(u[i + 1])) {
            const char32_t cp = QChar::surrogateToUcs4(c, u[++i]);
            *p++ = char(0xf0 | (cp >> 18));
            *p++ = char(0x80 | ((cp >> 12) & 0x3f));
            *p++ = char(0x80 | ((cp >> 6) & 0x3f));
            *p++ = char(0x80 | (cp & 0x3f));
        } else {
            // A lone surrogate: Qt's own conversion decides what it becomes.
            out.truncate(start);
            out.append(s.toUtf8());
            return;
        }
    }
    out.truncate(p - out.constData());
}

// Appends csvField(s) to out. Most texts need neither quotes nor an apostrophe and go straight
// in; the others take csvCell's way.
void appendCsvField(QByteArray& out, QStringView s)
{
    bool plain = true;
    for (const QChar c : s) {
        if (c.unicode() > 0x3000 || !c.isSpace()) {
            // Only a text starting like this can be taken for a formula.
            plain = c != u'=' && c != u'+' && c != u'-' && c != u'@';
            break;
        }
    }
    for (qsizetype i = 0; plain && i < s.size(); ++i) {
        const QChar c = s.at(i);
        plain = c != u',' && c != u'"' && c != u'\n' && c != u'\r';
    }
    if (plain)
        appendUtf8(out, s);
    else
        out.append(csvCell(s.toString()).toUtf8());
}

} // namespace

QByteArray csvField(const QString& s)
{
    QByteArray out;
    appendCsvField(out, s);
    return out;
}

namespace {

constexpr int kSecretBytes = crypto_generichash_KEYBYTES; // 32
constexpr int kPseudonymBytes = 10;

// One column of the export: where its value comes from and its heading.
struct Column
{
    enum Source
    {
        Assessment,
        Person,
        Section,
        Result
    } source;
    QString table; // section table, for Section
    QString field;
    QString heading;
    int result = -1; // place in resultTexts, for Result
};

// Person columns left out of a de-identified export. The work unit goes too: within a small
// company, unit, sex and age name the person.
bool identifying(const QString& field)
{
    static const QStringList fields = {QStringLiteral("xingm"),   QStringLiteral("shenfzh"),
                                       QStringLiteral("tongxdz"), QStringLiteral("lianxfs"),
                                       QStringLiteral("youj"),    QStringLiteral("zhaop"),
                                       QStringLiteral("gongzdw")};
    return fields.contains(field);
}

// Captions of the stored columns that the questionnaire shows without one of their own.
QString captionOf(const QString& column)
{
    static const QHash<QString, QString> captions{
        {QStringLiteral("qitnr"), QStringLiteral("其他疾病名称")},
        {QStringLiteral("yundjg"), QStringLiteral("运动评价")},
        {QStringLiteral("tizzs"), QStringLiteral("体重指数")},
    };
    return captions.value(column);
}

QList<Column> exportColumns(QSqlDatabase db, bool deidentify)
{
    QList<Column> cols;
    // A de-identified export has no assessment number (numbers follow each other, so they date
    // a visit and link it to the register) and only the month of a visit.
    if (!deidentify)
        cols.append({Column::Assessment, {}, QStringLiteral("qavo_id"), QStringLiteral("评估号")});
    cols.append({Column::Assessment,
                 {},
                 QStringLiteral("bianh"),
                 deidentify ? QStringLiteral("假名编号") : QStringLiteral("编号")});
    cols.append({Column::Assessment, {}, QStringLiteral("zhuangt"), QStringLiteral("状态")});
    cols.append({Column::Assessment,
                 {},
                 QStringLiteral("lurrq"),
                 deidentify ? QStringLiteral("评估月份") : QStringLiteral("评估日期")});
    const QList<QPair<const char*, const char*>> person = {
        {"xingm", "姓名"},       {"xingb", "性别"},       {"zunc", "尊称"},
        {"shenfzh", "身份证号"}, {"nianl", "年龄"},       {"minz", "民族"},
        {"zhiy", "职业"},        {"hunyzk", "婚姻状况"},  {"wenhcd", "文化程度"},
        {"gongzdw", "工作单位"}, {"tongxdz", "通信地址"}, {"lianxfs", "联系电话"},
        {"youj", "电子邮件"},    {"zhaop", "照片"}};
    const QStringList personColumns = tableColumns(db, QStringLiteral("qavo_jbxx"));
    for (const auto& [field, heading] : person) {
        const QString f = QString::fromLatin1(field);
        if (personColumns.contains(f) && !(deidentify && identifying(f)))
            cols.append({Column::Person, {}, f, QString::fromUtf8(heading)});
    }
    for (const records::Section& s : records::questionnaireSections()) {
        const QStringList stored = tableColumns(db, s.table);
        QStringList seen;
        for (const records::Question& q : s.questions) {
            if (!stored.contains(q.column) || seen.contains(q.column))
                continue;
            seen << q.column;
            QString heading = !q.shortName.isEmpty()           ? q.shortName
                              : !q.caption.isEmpty()           ? q.caption
                              : !captionOf(q.column).isEmpty() ? captionOf(q.column)
                                                               : q.column;
            heading.remove(QLatin1Char(':')).remove(QChar(0xff1a));
            if (!q.lead.isEmpty() && q.shortName.isEmpty())
                heading = q.lead.trimmed().remove(QChar(0xff1a)).remove(QLatin1Char(':')) +
                          QLatin1Char('-') + heading;
            cols.append({Column::Section, s.table, q.column, heading.trimmed()});
        }
        // Stored columns the questionnaire does not ask (derived values) under their names.
        for (const QString& c : stored) {
            if (seen.contains(c) || c == s.idColumn || c == QLatin1String("qavo_id") ||
                c == QLatin1String("bianh") || c == QLatin1String("lurrq"))
                continue;
            const QString caption = captionOf(c);
            cols.append({Column::Section, s.table, c, caption.isEmpty() ? c : caption});
        }
    }
    const QList<QPair<const char*, const char*>> results = {{"bp", "血压分级"},
                                                            {"metabolic_count", "代谢紊乱项数"},
                                                            {"metabolic", "代谢紊乱"},
                                                            {"diet", "膳食评价"},
                                                            {"diet_score", "膳食评分"},
                                                            {"gxb", "冠心病指数"},
                                                            {"gxb_base", "冠心病同龄人指数"},
                                                            {"ncz", "脑卒中指数"},
                                                            {"ncz_base", "脑卒中同龄人指数"},
                                                            {"tnb", "糖尿病指数"},
                                                            {"tnb_base", "糖尿病同龄人指数"}};
    int result = 0;
    for (const auto& [field, heading] : results)
        cols.append(
            {Column::Result, {}, QString::fromLatin1(field), QString::fromUtf8(heading), result++});
    for (const rules::ExamValue& v : rules::examValues()) {
        const QString label = v.label.isEmpty() ? v.column : v.label;
        cols.append({Column::Result,
                     {},
                     v.judgementColumn,
                     QStringLiteral("判断-") +
                         (v.column == QLatin1String("yaow")     ? QStringLiteral("腰围")
                          : v.column == QLatin1String("tizzs")  ? QStringLiteral("体重指数")
                          : v.column == QLatin1String("shousy") ? QStringLiteral("收缩压")
                          : v.column == QLatin1String("shuzy")  ? QStringLiteral("舒张压")
                                                                : label),
                     result++});
    }
    return cols;
}

// The texts of the computed results of one assessment, in the order of the result columns (their
// Column::result), into texts: one list reused for every row.
void resultTexts(const AssessmentResults& r, QStringList& texts)
{
    auto num = [](const std::optional<double>& v) { return v ? rules::indexText(*v) : QString(); };
    texts.resize(0);
    texts << r.bpLevel << QString::number(r.metabolicCount) << r.metabolicLevel << r.diet
          << QString::number(r.dietScore) << num(r.gxb) << num(r.gxbBase) << num(r.ncz)
          << num(r.nczBase) << num(r.tnb) << num(r.tnbBase);
    for (const rules::ExamValue& v : rules::examValues())
        texts << r.judgements.value(v.column);
}

// The same texts from the stored results of the row (positions in resultTexts' order).
void storedTexts(const QSqlQuery& row, const std::vector<int>& at, QStringList& texts)
{
    texts.resize(0);
    for (size_t k = 0; k < at.size(); ++k) {
        const QVariant v = row.value(at[k]);
        if (v.isNull())
            texts << QString();
        else if (k == 1 || k == 4) // the metabolic count and the diet score
            texts << QString::number(v.toInt());
        else if (k >= 5 && k <= 10) // the indices and their peers
            texts << rules::indexText(v.toDouble());
        else
            texts << v.toString();
    }
}

// Texts stored from a date-time column on SQLite ("yyyy-MM-ddThh:mm:ss...").
bool looksLikeDateTime(const QString& s)
{
    return s.size() >= 19 && s.at(10) == QLatin1Char('T') && s.at(4) == QLatin1Char('-');
}

QString cellText(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
        return rules::shortestText(v);
    QString s = v.toString();
    if (looksLikeDateTime(s))
        s = s.left(19).replace(QLatin1Char('T'), QLatin1Char(' '));
    return s;
}

// The XLSX writer's failure, when the system gave no reason of its own.
QString workbookReason(lxw_error e)
{
    switch (e) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("内存不足");
    case LXW_ERROR_CREATING_XLSX_FILE:
        return QStringLiteral("无法建立文件");
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("无法使用临时文件");
    default:
        return QStringLiteral("无法生成工作簿（错误 %1）").arg(int(e));
    }
}

} // namespace

std::optional<ExportFormat> exportFormatOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return ExportFormat::Csv;
    if (suffix == QLatin1String("xlsx"))
        return ExportFormat::Xlsx;
    return std::nullopt;
}

std::optional<QByteArray> pseudonymSecret(QSqlDatabase db, QString* error)
{
    auto read = [&]() -> std::optional<QByteArray> {
        QSqlQuery q(db);
        if (!sql::exec(q, QStringLiteral("select miy from sys_pseudonym_key where id = 1"))) {
            if (error)
                *error = sql::reason(q);
            return std::nullopt;
        }
        return q.next() ? q.value(0).toByteArray() : QByteArray();
    };
    auto secret = read();
    if (!secret || secret->size() == kSecretBytes)
        return secret;
    if (sodium_init() < 0) {
        if (error)
            *error = QStringLiteral("无法初始化加密库。");
        return std::nullopt;
    }
    // Made once: the write lock keeps two workstations from making two secrets.
    WriteTransaction tx(db);
    if (!tx.begin(error))
        return std::nullopt;
    secret = read();
    if (!secret)
        return std::nullopt;
    if (secret->size() == kSecretBytes)
        return secret;
    QByteArray key(kSecretBytes, Qt::Uninitialized);
    crypto_generichash_keygen(reinterpret_cast<unsigned char*>(key.data()));
    QSqlQuery q(db);
    if (!sql::exec(q, QStringLiteral("delete from sys_pseudonym_key")) ||
        !q.prepare(QStringLiteral("insert into sys_pseudonym_key (id, miy) values (1, :k)"))) {
        if (error)
            *error = sql::reason(q);
        return std::nullopt;
    }
    q.bindValue(QStringLiteral(":k"), key);
    if (!sql::exec(q)) {
        if (error)
            *error = sql::reason(q);
        return std::nullopt;
    }
    if (!tx.commit(error))
        return std::nullopt;
    return key;
}

QString pseudonym(const QByteArray& secret, const QString& bianh)
{
    const QByteArray in = bianh.trimmed().toUpper().toUtf8();
    unsigned char out[kPseudonymBytes];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(in.constData()),
                       static_cast<unsigned long long>(in.size()),
                       reinterpret_cast<const unsigned char*>(secret.constData()),
                       static_cast<size_t>(secret.size()));
    return QStringLiteral("P") +
           QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), sizeof out).toHex());
}

ExportOutcome exportAssessments(QSqlDatabase db, const Criteria& c, const QString& path,
                                bool deidentify, const Progress& progress)
{
    ExportOutcome out;
    const auto format = exportFormatOf(path);
    if (!format) {
        out.error = QStringLiteral("导出文件的扩展名须为 .csv 或 .xlsx。");
        return out;
    }
    if (!isReplaceableFile(path, &out.error))
        return out;
    // Shown before the first statement: counting a large register takes a moment.
    if (progress && !progress(0, 0)) {
        out.cancelled = true;
        return out;
    }
    QString error;
    const auto filter = buildFilter(c, &error);
    const auto total = filter ? countMatching(db, c, &error) : std::nullopt;
    const auto analyzer = total ? Analyzer::load(db, &error) : std::nullopt;
    std::optional<QByteArray> secret;
    if (analyzer && deidentify)
        secret = pseudonymSecret(db, &error);
    if (!analyzer || (deidentify && !secret)) {
        out.error = QStringLiteral("读取评估数据失败：%1").arg(error);
        return out;
    }
    const QList<Column> cols = exportColumns(db, deidentify);
    if (*format == ExportFormat::Xlsx && *total >= qint64(LXW_ROW_MAX)) {
        out.error = QStringLiteral("XLSX 工作表最多容纳 %1 行评估，请缩小范围或导出为 CSV。")
                        .arg(LXW_ROW_MAX - 1);
        return out;
    }
    // Where each column's value is found in a row, resolved once. The results come from the
    // stored row when it is current, and from the rules otherwise.
    // Only the columns the file or the rules need: the sections' own numbers, person number and
    // date and the stored columns the file does not show are left out of the read (a quarter of
    // its values; the rules read none of them).
    QStringList storedNames = {
        QStringLiteral("xueyfj"),  QStringLiteral("daixs"),   QStringLiteral("daixjb"),
        QStringLiteral("shanspj"), QStringLiteral("shansdf"), QStringLiteral("gxb"),
        QStringLiteral("gxb_tl"),  QStringLiteral("ncz"),     QStringLiteral("ncz_tl"),
        QStringLiteral("tnb"),     QStringLiteral("tnb_tl")};
    for (const rules::ExamValue& v : rules::examValues())
        storedNames << v.judgementColumn;
    QStringList sectionKeys = {QStringLiteral("qavo_id"), QStringLiteral("bianh"),
                               QStringLiteral("lurrq")};
    for (const records::Section& s : records::questionnaireSections())
        sectionKeys << s.idColumn;
    RowLayout layout = RowLayout::of(db, true, [&](RowLayout::Part part, const QString& column) {
        switch (part) {
        case RowLayout::Assessment:
            return true;
        case RowLayout::Person:
            return column != QLatin1String("lurrq"); // the registration, not the visit
        case RowLayout::Stored:
            return column == QLatin1String("qavo_id") || storedNames.contains(column);
        default:
            return !sectionKeys.contains(column);
        }
    });
    // PostgreSQL's own text of the visit's date and time, the cell's text as it is: the driver
    // would make a date-time of it, which looks up the local time zone (the zone file) for
    // every row.
    if (engineOf(db) == Engine::Postgres)
        layout.selectAs(RowLayout::Assessment, QStringLiteral("lurrq"),
                        QStringLiteral("to_char(i.lurrq, 'YYYY-MM-DD HH24:MI:SS')"));
    const QString stamp = resultsStamp(*analyzer);
    std::vector<int> at(size_t(cols.size()), -1);
    for (qsizetype i = 0; i < cols.size(); ++i) {
        const Column& col = cols.at(i);
        const RowLayout::Part part = col.source == Column::Assessment ? RowLayout::Assessment
                                     : col.source == Column::Person   ? RowLayout::Person
                                     : col.table == QLatin1String("qavo_mqzk") ? RowLayout::Mqzk
                                     : col.table == QLatin1String("qavo_ssyy") ? RowLayout::Ssyy
                                     : col.table == QLatin1String("qavo_ydfs") ? RowLayout::Ydfs
                                     : col.table == QLatin1String("qavo_shfs") ? RowLayout::Shfs
                                                                               : RowLayout::Tgjc;
        if (col.source != Column::Result)
            at[size_t(i)] = layout.position(part, col.field);
    }
    // Columns whose text is not the value's own: the pseudonym and the month of a visit.
    std::vector<bool> changed(size_t(cols.size()), false);
    for (qsizetype i = 0; i < cols.size(); ++i)
        changed[size_t(i)] = deidentify && cols.at(i).source == Column::Assessment &&
                             (cols.at(i).field == QLatin1String("bianh") ||
                              cols.at(i).field == QLatin1String("lurrq"));
    const int personAge = layout.position(RowLayout::Person, QStringLiteral("nianl"));
    const int assessmentAge = layout.position(RowLayout::Assessment, QStringLiteral("nianl"));
    const int storedId = layout.position(RowLayout::Stored, QStringLiteral("qavo_id"));
    std::vector<int> storedAt; // in the order of the result texts
    for (const QString& c : std::as_const(storedNames))
        storedAt.push_back(layout.position(RowLayout::Stored, c));
    const bool storedComplete =
        storedId >= 0 && std::find(storedAt.begin(), storedAt.end(), -1) == storedAt.end();

    // Rows go to the file beside the target as they are made: the CSV through the checked
    // writer's buffer; the XLSX by the library, which keeps one row in memory (constant_memory),
    // its scratch files in a private folder, and writes the workbook itself into the file that
    // the checked writer reserved. Neither is ever held whole in memory.
    CheckedFileWriter file(path);
    QTemporaryDir scratch;
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    QByteArray line; // the CSV row being made, or one XLSX cell; reused
    if (*format == ExportFormat::Xlsx) {
        if (!file.reserve(&out.error))
            return out;
        lxw_workbook_options opts{};
        opts.constant_memory = LXW_TRUE;
        const QByteArray tmpDir = QFile::encodeName(scratch.path());
        opts.tmpdir = const_cast<char*>(tmpDir.constData());
        book = scratch.isValid()
                   ? workbook_new_opt(QFile::encodeName(file.temporaryPath()).constData(), &opts)
                   : nullptr;
        sheet = book ? workbook_add_worksheet(book, "评估数据") : nullptr;
        if (!sheet) {
            if (book)
                workbook_close(book);
            out.error = QStringLiteral("无法建立导出文件。");
            return out;
        }
    } else {
        if (!file.open(&out.error))
            return out;
        line.reserve(64 * 1024);
        line.append("\xEF\xBB\xBF");
    }

    // One cell of the current row; an empty one is left out of the XLSX.
    auto cell = [&](lxw_row_t r, qsizetype i, QStringView text) {
        if (sheet) {
            if (text.isEmpty())
                return;
            line.truncate(0);
            appendUtf8(line, text);
            line.append('\0');
            worksheet_write_string(sheet, r, static_cast<lxw_col_t>(i), line.constData(), nullptr);
        } else {
            if (i)
                line += ',';
            appendCsvField(line, text);
        }
    };
    // Ends the row; false once the file could not be written.
    auto endRow = [&] {
        if (sheet)
            return true;
        line += "\r\n";
        const bool written = file.write(line);
        line.truncate(0);
        return written;
    };
    for (qsizetype i = 0; i < cols.size(); ++i)
        cell(0, i, cols.at(i).heading);
    bool writeFailed = !endRow();

    qint64 done = 0;
    bool cancelled = !writeFailed && progress && !progress(0, *total);
    QStringList results; // of the row being written
    QVariantList values; // of a row without current stored results, for the rules
    QHash<quint64, QByteArray> numberTexts; // CSV field of a number, by its bits
    auto visit = [&](const QSqlQuery& row) {
        if (storedComplete && !row.isNull(storedId)) {
            storedTexts(row, storedAt, results);
        } else {
            values.resize(0);
            for (int c = 0; c < int(layout.size()); ++c)
                values.append(row.value(c));
            resultTexts(analyzer->compute(layout.mapsOf(values)), results);
        }
        const auto r = static_cast<lxw_row_t>(done + 1);
        for (qsizetype i = 0; i < cols.size(); ++i) {
            const Column& col = cols.at(i);
            if (col.source == Column::Result) {
                cell(r, i, results.at(col.result));
                continue;
            }
            int p = at[size_t(i)];
            // The person's age is the one at the assessment when it was saved with it.
            if (p == personAge && assessmentAge >= 0 && !row.isNull(assessmentAge))
                p = assessmentAge;
            const QVariant v = p < 0 ? QVariant() : row.value(p);
            if (!changed[size_t(i)] && v.typeId() == QMetaType::QString) {
                // Most values are texts that go in as they are: no copy of their own.
                const QString& s = *static_cast<const QString*>(v.constData());
                if (!looksLikeDateTime(s)) {
                    cell(r, i, s);
                    continue;
                }
            }
            if (!sheet && !changed[size_t(i)] && v.typeId() == QMetaType::LongLong && !v.isNull()) {
                // A whole number's digits, as QString::number writes them; a negative one
                // takes csvField's way (its minus sign).
                const qlonglong n = *static_cast<const qlonglong*>(v.constData());
                if (n >= 0) {
                    char digits[24];
                    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
                    if (i)
                        line += ',';
                    line.append(digits, end - digits);
                    continue;
                }
            }
            if (!sheet && !changed[size_t(i)] && v.typeId() == QMetaType::Double && !v.isNull()) {
                // Measurements repeat: the CSV text of each number is made once.
                // By its bits: -0 and 0 are written differently.
                quint64 bits = 0;
                std::memcpy(&bits, v.constData(), sizeof bits);
                auto known = numberTexts.constFind(bits);
                if (known == numberTexts.cend()) {
                    if (numberTexts.size() >= 4096) // a bounded cache: memory stays flat
                        numberTexts.clear();
                    known = numberTexts.insert(bits, csvField(cellText(v)));
                }
                if (i)
                    line += ',';
                line += *known;
                continue;
            }
            QString text;
            if (secret && col.source == Column::Assessment && col.field == QLatin1String("bianh"))
                text = pseudonym(*secret, v.toString());
            else
                text = cellText(v);
            if (deidentify && col.source == Column::Assessment &&
                col.field == QLatin1String("lurrq"))
                text = text.left(7); // "yyyy-MM"
            cell(r, i, text);
        }
        ++done;
        if (!endRow()) {
            writeFailed = true;
            return false;
        }
        if (progress && (done % 500 == 0 || done == *total) && !progress(done, *total)) {
            cancelled = true;
            return false;
        }
        return true;
    };
    bool read = writeFailed || cancelled;
    if (!read) {
        // One statement over all the rows on a connection of the export's own: while it runs,
        // nothing else may use its connection, and the progress callback lets the window's
        // events run (a timer of the window may read meanwhile).
        ClonedConnection reader(db.connectionName());
        read = reader.open(&error);
        // On PostgreSQL without parallel workers: this process takes the rows no faster than
        // one server process makes them, and workers gathered in order only competed with it
        // for the processors (500 000 rows on two cores: 14-22 s without, 17-32 s with them).
        if (read && engineOf(db) == Engine::Postgres) {
            QSqlQuery serial(reader.db());
            read = sql::exec(serial, QStringLiteral("set max_parallel_workers_per_gather = 0"));
            if (!read)
                error = sql::reason(serial);
        }
        read = read && streamAssessments(reader.db(), *filter, layout, stamp, visit, &error);
    }
    lxw_error closed = LXW_NO_ERROR;
    int closeErrno = 0;
    if (book) {
        errno = 0;
        closed = workbook_close(book);
        closeErrno = errno;
    }
    if (!read) {
        out.error = QStringLiteral("读取评估数据失败：%1").arg(error);
        return out;
    }
    if (cancelled) {
        out.cancelled = true;
        return out;
    }
    if (closed != LXW_NO_ERROR) {
        out.error = QStringLiteral("写入文件“%1”失败: %2")
                        .arg(QFileInfo(path).fileName(),
                             closeErrno ? systemReasonText(closeErrno) : workbookReason(closed));
        return out;
    }
    // A failed write is reported by commit, which also removes the file beside the target.
    if (!file.commit(&out.error))
        return out;
    out.ok = true;
    out.rows = done;
    return out;
}

} // namespace ovantis::stats
