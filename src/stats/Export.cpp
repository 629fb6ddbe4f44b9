#include "Export.h"

#include "AnalysisRules.h"
#include "AssessmentRows.h"
#include "CheckedFile.h"
#include "CsvCell.h"
#include "QuestionnaireCatalogue.h"
#include "Sql.h"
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

namespace ovantis::stats {

QByteArray csvField(const QString& s)
{
    return csvCell(s).toUtf8();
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
    for (const auto& [field, heading] : results)
        cols.append({Column::Result, {}, QString::fromLatin1(field), QString::fromUtf8(heading)});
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
                                                                : label)});
    }
    return cols;
}

QVariantMap resultMap(const AssessmentResults& r)
{
    auto num = [](const std::optional<double>& v) {
        return v ? QVariant(rules::indexText(*v)) : QVariant();
    };
    QVariantMap m{{QStringLiteral("bp"), r.bpLevel},
                  {QStringLiteral("metabolic_count"), r.metabolicCount},
                  {QStringLiteral("metabolic"), r.metabolicLevel},
                  {QStringLiteral("diet"), r.diet},
                  {QStringLiteral("diet_score"), r.dietScore},
                  {QStringLiteral("gxb"), num(r.gxb)},
                  {QStringLiteral("gxb_base"), num(r.gxbBase)},
                  {QStringLiteral("ncz"), num(r.ncz)},
                  {QStringLiteral("ncz_base"), num(r.nczBase)},
                  {QStringLiteral("tnb"), num(r.tnb)},
                  {QStringLiteral("tnb_base"), num(r.tnbBase)}};
    for (const rules::ExamValue& v : rules::examValues())
        m.insert(v.judgementColumn, r.judgements.value(v.column));
    return m;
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
    // Texts stored from a date-time column on SQLite.
    if (s.size() >= 19 && s.at(10) == QLatin1Char('T') && s.at(4) == QLatin1Char('-'))
        s = s.left(19).replace(QLatin1Char('T'), QLatin1Char(' '));
    return s;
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

    // The XLSX is written by the library into a private folder, then moved into place through
    // the checked writer; the CSV is built in memory.
    QTemporaryDir tmp;
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    QByteArray csv;
    const QString xlsxTemp = tmp.filePath(QStringLiteral("export.xlsx"));
    if (*format == ExportFormat::Xlsx) {
        lxw_workbook_options opts{};
        opts.constant_memory = LXW_TRUE;
        const QByteArray tmpDir = tmp.path().toUtf8();
        opts.tmpdir = const_cast<char*>(tmpDir.constData());
        book = workbook_new_opt(xlsxTemp.toUtf8().constData(), &opts);
        sheet = book ? workbook_add_worksheet(book, "评估数据") : nullptr;
        if (!tmp.isValid() || !sheet) {
            if (book)
                workbook_close(book);
            out.error = QStringLiteral("无法建立导出文件。");
            return out;
        }
    } else {
        csv = QByteArray("\xEF\xBB\xBF");
    }

    auto writeRow = [&](lxw_row_t r, const QStringList& cells) {
        if (sheet) {
            for (int i = 0; i < cells.size(); ++i)
                if (!cells.at(i).isEmpty())
                    worksheet_write_string(sheet, r, static_cast<lxw_col_t>(i),
                                           cells.at(i).toUtf8().constData(), nullptr);
        } else {
            for (int i = 0; i < cells.size(); ++i) {
                if (i)
                    csv += ',';
                csv += csvField(cells.at(i));
            }
            csv += "\r\n";
        }
    };
    QStringList headings;
    for (const Column& col : cols)
        headings << col.heading;
    writeRow(0, headings);

    qint64 done = 0;
    bool cancelled = progress && !progress(0, *total);
    const bool read =
        cancelled ||
        forEachAssessment(
            db, *filter,
            [&](const AssessmentRow& row) {
                const QVariantMap results = resultMap(analyzer->compute(row));
                QStringList cells;
                cells.reserve(cols.size());
                for (const Column& col : cols) {
                    QVariant v;
                    switch (col.source) {
                    case Column::Assessment:
                        v = row.assessment.value(col.field);
                        if (secret && col.field == QLatin1String("bianh"))
                            v = pseudonym(*secret, v.toString());
                        break;
                    case Column::Person:
                        v = row.person.value(col.field);
                        break;
                    case Column::Section: {
                        const QVariantMap& m = col.table == QLatin1String("qavo_mqzk")   ? row.mqzk
                                               : col.table == QLatin1String("qavo_ssyy") ? row.ssyy
                                               : col.table == QLatin1String("qavo_ydfs") ? row.ydfs
                                               : col.table == QLatin1String("qavo_shfs") ? row.shfs
                                                                                         : row.tgjc;
                        v = m.value(col.field);
                        break;
                    }
                    case Column::Result:
                        v = results.value(col.field);
                        break;
                    }
                    QString text = cellText(v);
                    if (deidentify && col.source == Column::Assessment &&
                        col.field == QLatin1String("lurrq"))
                        text = text.left(7); // "yyyy-MM"
                    cells << text;
                }
                ++done;
                writeRow(static_cast<lxw_row_t>(done), cells);
                if (progress && (done % 500 == 0 || done == *total) && !progress(done, *total)) {
                    cancelled = true;
                    return false;
                }
                return true;
            },
            &error);
    QByteArray data;
    if (book) {
        const lxw_error closed = workbook_close(book);
        if (read && !cancelled && closed != LXW_NO_ERROR) {
            out.error =
                QStringLiteral("无法建立导出文件：%1").arg(QString::fromUtf8(lxw_strerror(closed)));
            return out;
        }
        QFile f(xlsxTemp);
        if (read && !cancelled && f.open(QIODevice::ReadOnly))
            data = f.readAll();
    } else {
        data = std::move(csv);
    }
    if (!read) {
        out.error = QStringLiteral("读取评估数据失败：%1").arg(error);
        return out;
    }
    if (cancelled) {
        out.cancelled = true;
        return out;
    }
    if (!writeFileChecked(path, data, &out.error))
        return out;
    out.ok = true;
    out.rows = done;
    return out;
}

} // namespace ovantis::stats
