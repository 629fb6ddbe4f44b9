#include "RecallList.h"

#include "AnalysisRules.h"
#include "CsvCell.h"
#include "DataSource.h"
#include "Dialect.h"
#include "Export.h"
#include "ReportData.h"
#include "Sql.h"

#include <QDir>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <limits>

namespace ovantis::stats {

namespace {

// Whole months from a date to today (a month is reached on the same day of the month).
int wholeMonths(const QDate& from, const QDate& today)
{
    if (!from.isValid() || from > today)
        return 0;
    int m = (today.year() - from.year()) * 12 + today.month() - from.month();
    while (m > 0 && from.addMonths(m) > today)
        --m;
    return m;
}

// The examination values whose range the findings name, in the order they are named.
struct FindingValue
{
    const char* column;
    const char* label;
};
constexpr FindingValue kFindingValues[] = {
    {"tizzs", "体重指数"},        {"yaow", "腰围"},
    {"zongdgc", "总胆固醇"},      {"ganysz", "甘油三酯"},
    {"gaomdzdb", "高密度脂蛋白"}, {"dimdzdb", "低密度脂蛋白"},
    {"kongfxt", "空腹血糖"},
};
constexpr int kFindingValueCount = int(std::size(kFindingValues));

// Columns of the statement, by position.
enum Column
{
    ColBianh,
    ColXingm,
    ColXingb,
    ColNianl,
    ColLianxfs,
    ColTongxdz,
    ColYouj,
    ColGongzdw,
    ColQavoId,
    ColLurrq,
    ColExamined, // the examination row's assessment number: null when there is none
    ColShousy,
    ColShuzy,
    ColFirstValue, // kFindingValues in their order
    ColShifxy = ColFirstValue + kFindingValueCount,
};

// The main findings of an assessment: blood-pressure grade, the values outside their normal
// range, the metabolic level when raised, smoking. Everything that is the same for many rows
// (names, labels, the ranges of each sex, the grading of each pressure pair) is made once per
// list, so that a list of the whole register stays cheap.
class Findings
{
public:
    explicit Findings(const QHash<QString, rules::ReferenceRange>& ranges) : m_ranges(ranges)
    {
        m_sexKey = QStringLiteral("xingb");
        m_shousyKey = QStringLiteral("shousy");
        m_shuzyKey = QStringLiteral("shuzy");
        for (const FindingValue& v : kFindingValues) {
            m_columns << QString::fromLatin1(v.column);
            m_labels << QString::fromUtf8(v.label);
        }
    }

    QString of(const QSqlQuery& q, const QString& sex)
    {
        const bool examined = !q.value(ColExamined).isNull();
        QStringList out;
        if (examined) {
            const QVariant shousy = q.value(ColShousy), shuzy = q.value(ColShuzy);
            out << gradeOf(rules::wholeNumberOf(shousy), rules::wholeNumberOf(shuzy));
            const int slot = sexSlot(sex);
            QVariantMap t{{m_sexKey, sex}, {m_shousyKey, shousy}, {m_shuzyKey, shuzy}};
            for (int i = 0; i < kFindingValueCount; ++i) {
                const QVariant value = q.value(ColFirstValue + i);
                t.insert(m_columns.at(i), value);
                const QString text = abnormal(slot, i, value);
                if (!text.isEmpty())
                    out << text;
            }
            const int metabolic = rules::metabolicCount(t);
            if (metabolic >= 3)
                out << QStringLiteral("代谢紊乱（%1）").arg(rules::metabolicLevel(metabolic));
        }
        if (rules::smokesNow(q.value(ColShifxy)))
            out << QStringLiteral("吸烟");
        if (!out.isEmpty())
            return out.join(QStringLiteral("、"));
        return examined ? QStringLiteral("主要指标均在正常范围") : QStringLiteral("未做体格检查");
    }

private:
    // The grade and the abnormal rows of a pressure pair.
    const QStringList& gradeOf(std::optional<qint64> s, std::optional<qint64> d)
    {
        constexpr qint64 kNone = std::numeric_limits<qint64>::min();
        const std::pair<qint64, qint64> key{s.value_or(kNone), d.value_or(kNone)};
        auto it = m_grades.constFind(key);
        if (it != m_grades.constEnd())
            return it.value();
        QStringList texts;
        for (const rules::GradingRow& row : rules::gradeBloodPressure(s, d).rows) {
            if (row.text.startsWith(QStringLiteral("您为")) ||
                row.text.contains(QStringLiteral("异常")))
                texts << row.text.mid(2);
        }
        return m_grades.insert(key, texts).value();
    }

    // The slot of a sex in m_rangesBySex, its ranges made the first time (the waist's
    // depends on the sex).
    int sexSlot(const QString& sex)
    {
        const int slot = int(m_sexes.indexOf(sex));
        if (slot >= 0)
            return slot;
        QList<rules::ReferenceRange> list;
        for (const QString& c : std::as_const(m_columns))
            list << m_ranges.value(rules::referenceName(c, sex));
        m_sexes << sex;
        m_rangesBySex << list;
        return int(m_sexes.size()) - 1;
    }

    // "总胆固醇偏高" or nothing for value i; a number's text is made once per sex and value
    // (values repeat: they are entered with a few decimals).
    QString abnormal(int slot, int i, const QVariant& value)
    {
        const rules::ReferenceRange& range = m_rangesBySex.at(slot).at(i);
        const int type = value.typeId();
        if (value.isNull() ||
            (type != QMetaType::Double && type != QMetaType::Int && type != QMetaType::LongLong))
            return rules::abnormalText(m_labels.at(i), value, range).toString();
        const double v = value.toDouble();
        const std::pair<int, double> key{slot * kFindingValueCount + i, v};
        auto it = m_abnormal.constFind(key);
        if (it != m_abnormal.constEnd())
            return it.value();
        const QString text = rules::abnormalText(m_labels.at(i), v, range).toString();
        m_abnormal.insert(key, text);
        return text;
    }

    const QHash<QString, rules::ReferenceRange>& m_ranges;
    QString m_sexKey, m_shousyKey, m_shuzyKey;
    QStringList m_columns, m_labels;
    QStringList m_sexes;
    QList<QList<rules::ReferenceRange>> m_rangesBySex;
    QHash<std::pair<int, double>, QString> m_abnormal;
    QHash<std::pair<qint64, qint64>, QStringList> m_grades;
};

// The latest assessment of each person (by date, then number) when it lies before :before,
// oldest first; only its number. An assessment without a date is never due, nor is a person
// whose latest is one, so the undated ones are left out before the latest is taken. SQLite
// finds each person's latest assessment at the end of its index entries (bianh, lurrq,
// qavo_id); PostgreSQL reads that index backwards and keeps the first entry of each person.
QString numbersStatement(Engine engine)
{
    if (engine == Engine::Postgres)
        return QStringLiteral("select i.qavo_id from (select distinct on (bianh) bianh, qavo_id, "
                              "lurrq from qavo_id where lurrq is not null "
                              "order by bianh desc, lurrq desc, qavo_id desc) i "
                              "where i.lurrq < :before and exists "
                              "(select 1 from qavo_jbxx j where j.bianh = i.bianh) "
                              "order by i.lurrq, i.qavo_id");
    return QStringLiteral("select i.qavo_id from qavo_jbxx j inner join qavo_id i on i.qavo_id = "
                          "(select x.qavo_id from qavo_id x where x.bianh = j.bianh "
                          "order by x.lurrq desc, x.qavo_id desc limit 1) "
                          "where i.lurrq < :before order by i.lurrq, i.qavo_id");
}

// The listed assessments with the person, the examination values and the smoking answer;
// the numbers (whole numbers read from the database) are written into the statement. SQLite
// looks each of them up in its index; PostgreSQL is handed them as an array, which it also
// looks up one by one when they are few (a list of them it would rather answer by reading every
// assessment) and joins with the persons at once when they are many.
QString detailsStatement(Engine engine, const QList<qint64>& numbers)
{
    QStringList list;
    list.reserve(numbers.size());
    for (qint64 n : numbers)
        list << QString::number(n);
    static const QString columns =
        QStringLiteral("select j.bianh, j.xingm, j.xingb, j.nianl, j.lianxfs, j.tongxdz, j.youj, "
                       "j.gongzdw, i.qavo_id, i.lurrq, t.qavo_id, t.shousy, t.shuzy, t.tizzs, "
                       "t.yaow, t.zongdgc, t.ganysz, t.gaomdzdb, t.dimdzdb, t.kongfxt, s.shifxy ");
    static const QString joins = QStringLiteral("inner join qavo_jbxx j on j.bianh = i.bianh "
                                                "left join qavo_tgjc t on t.qavo_id = i.qavo_id "
                                                "left join qavo_shfs s on s.qavo_id = i.qavo_id ");
    if (engine == Engine::Postgres)
        return columns +
               QStringLiteral("from unnest('{%1}'::bigint[]) as x(n) "
                              "inner join qavo_id i on i.qavo_id = x.n ")
                   .arg(list.join(QLatin1Char(','))) +
               joins;
    return columns + QStringLiteral("from qavo_id i ") + joins +
           QStringLiteral("where i.qavo_id in (%1)").arg(list.join(QLatin1Char(',')));
}

// Numbers read by one statement of details: on SQLite a part of a long list at a time, on
// PostgreSQL all of them.
qsizetype detailsChunk(Engine engine)
{
    return engine == Engine::Postgres ? std::numeric_limits<qsizetype>::max() : 1000;
}

} // namespace

struct RecallReader::Data
{
    explicit Data(QHash<QString, rules::ReferenceRange> r) : ranges(std::move(r)), findings(ranges)
    {
    }
    QHash<QString, rules::ReferenceRange> ranges;
    Findings findings;
};

RecallReader::RecallReader(std::unique_ptr<Data> data) : d(std::move(data)) {}

RecallReader::~RecallReader() = default;

std::unique_ptr<RecallReader> RecallReader::make(QSqlDatabase db, QString* error)
{
    QString why;
    ReportData data(db.connectionName());
    auto ranges = data.rpdm2().referenceRanges(&why);
    if (!ranges) {
        if (error)
            *error = QStringLiteral("参考值读取失败：%1").arg(why);
        return nullptr;
    }
    return std::unique_ptr<RecallReader>(
        new RecallReader(std::make_unique<Data>(std::move(*ranges))));
}

std::optional<QList<RecallRow>> RecallReader::read(QSqlDatabase db, const QList<qint64>& numbers,
                                                   const QDate& today, QString* error,
                                                   const std::function<bool(qsizetype)>& progress)
{
    const Engine engine = engineOf(db);
    const qsizetype chunk = detailsChunk(engine);
    QHash<qint64, RecallRow> found;
    found.reserve(numbers.size());
    for (qsizetype from = 0; from < numbers.size(); from += std::min(chunk, numbers.size())) {
        if (progress && !progress(from)) {
            if (error)
                *error = QStringLiteral("已取消。");
            return std::nullopt;
        }
        QSqlQuery q(db);
        q.setForwardOnly(true);
        QString why;
        if (!sql::exec(q, detailsStatement(engine, numbers.mid(from, chunk)), {}, &why)) {
            if (error)
                *error = QStringLiteral("随访名单查询失败：%1").arg(why);
            return std::nullopt;
        }
        while (q.next()) {
            RecallRow r;
            r.bianh = q.value(ColBianh).toString();
            r.xingm = q.value(ColXingm).toString();
            r.xingb = q.value(ColXingb).toString();
            r.nianl = q.value(ColNianl);
            r.lianxfs = q.value(ColLianxfs).toString();
            r.tongxdz = q.value(ColTongxdz).toString();
            r.youj = q.value(ColYouj).toString();
            r.gongzdw = q.value(ColGongzdw).toString();
            r.qavoid = q.value(ColQavoId).toLongLong();
            r.lastDate = dialect::readDateTime(q.value(ColLurrq));
            r.months = wholeMonths(r.lastDate.date(), today);
            r.findings = d->findings.of(q, r.xingb);
            found.insert(r.qavoid, std::move(r));
        }
        if (q.lastError().isValid()) {
            if (error)
                *error = QStringLiteral("随访名单查询失败：%1").arg(sql::reason(q));
            return std::nullopt;
        }
    }
    QList<RecallRow> rows;
    rows.reserve(numbers.size());
    for (qint64 n : numbers) {
        auto it = found.find(n);
        if (it != found.end())
            rows.append(std::move(it.value()));
    }
    return rows;
}

QDate recallCutoff(const QDate& today, int months)
{
    return today.addMonths(-months);
}

std::optional<QList<qint64>> recallNumbers(QSqlDatabase db, int months, const QDate& today,
                                           QString* error)
{
    if (months < 1 || months > 120) {
        if (error)
            *error = QStringLiteral("月数须在 1 到 120 之间。");
        return std::nullopt;
    }
    // PostgreSQL would check the persons through a hash of their record numbers under the
    // case-insensitive collation, a collation key for each; merged along the two indexes the
    // check takes half as long. Set for this statement only, reset afterwards.
    const Engine engine = engineOf(db);
    if (engine == Engine::Postgres)
        QSqlQuery(db).exec(QStringLiteral("set enable_hashjoin = off"));
    const auto reset = qScopeGuard([&] {
        if (engine == Engine::Postgres)
            QSqlQuery(db).exec(QStringLiteral("reset enable_hashjoin"));
    });
    // Forward only on SQLite; PostgreSQL hands the whole result over at once, quicker than the
    // row-at-a-time mode forward only means for it.
    QSqlQuery q(db);
    q.setForwardOnly(engine == Engine::Sqlite);
    q.prepare(numbersStatement(engine));
    q.bindValue(QStringLiteral(":before"),
                dialect::dayStart(recallCutoff(today, months).addDays(1)));
    QString why;
    if (!sql::exec(q, &why)) {
        if (error)
            *error = QStringLiteral("随访名单查询失败：%1").arg(why);
        return std::nullopt;
    }
    QList<qint64> numbers;
    while (q.next())
        numbers.append(q.value(0).toLongLong());
    if (q.lastError().isValid()) {
        if (error)
            *error = QStringLiteral("随访名单查询失败：%1").arg(sql::reason(q));
        return std::nullopt;
    }
    return numbers;
}

std::optional<QList<RecallRow>> recallList(QSqlDatabase db, int months, const QDate& today,
                                           QString* error)
{
    const auto numbers = recallNumbers(db, months, today, error);
    if (!numbers)
        return std::nullopt;
    const auto reader = RecallReader::make(db, error);
    if (!reader)
        return std::nullopt;
    return reader->read(db, *numbers, today, error);
}

namespace {
QStringList cellsOf(const RecallRow& r)
{
    return {r.bianh,
            r.xingm,
            r.xingb,
            r.nianl.isNull() ? QString() : rules::shortestText(r.nianl),
            r.lianxfs,
            r.tongxdz,
            r.youj,
            r.gongzdw,
            r.lastDate.isValid() ? r.lastDate.toString(QStringLiteral("yyyy-MM-dd")) : QString(),
            QString::number(r.months),
            r.findings};
}
} // namespace

QByteArray recallCsv(const QList<RecallRow>& rows)
{
    QList<QStringList> lines;
    lines.reserve(rows.size());
    for (const RecallRow& r : rows)
        lines << cellsOf(r);
    return csvDocument(QStringLiteral("编号,姓名,性别,年龄,联系电话,通讯地址,电子邮件,工作单位,"
                                      "最近评估日期,距今月数,主要发现")
                           .split(QLatin1Char(',')),
                       lines);
}

std::unique_ptr<report::Report> composeRecallReport(QSqlDatabase db, const QList<RecallRow>& rows,
                                                    int months, const QDate& today,
                                                    const QString& reportsDir, QString* error)
{
    auto rep = std::make_unique<report::Report>();
    if (!rep->loadFile(QDir(reportsDir).filePath(QStringLiteral("sfzh.xml")))) {
        if (error)
            *error = rep->errorString();
        return nullptr;
    }
    QString centre;
    {
        QSqlQuery q(db);
        if (sql::exec(q, QStringLiteral("select danwmc from qavo_pgzx")) && q.next())
            centre = q.value(0).toString();
    }
    report::DataRegistry data;
    auto head = std::make_shared<report::DataSource>(QStringLiteral("frxDB_sfzh_tj"));
    head->setRows(
        {{{"danwmc", centre},
          {"tiaoj", QStringLiteral("最近一次评估在 %1 或更早（已满 %2 个月）")
                        .arg(recallCutoff(today, months).toString(QStringLiteral("yyyy-MM-dd")))
                        .arg(months)},
          {"zongs", int(rows.size())},
          {"rq", today.toString(QStringLiteral("yyyy-MM-dd"))}}});
    data.add(head);
    const QStringList fields{"bianh", "xingm",   "xingb",  "nianl", "lianxfs", "tongxdz",
                             "youj",  "gongzdw", "zuijrq", "yues",  "faxian"};
    QList<QVariantList> table;
    for (const RecallRow& r : rows) {
        QVariantList row;
        for (const QString& c : cellsOf(r))
            row << c;
        table << row;
    }
    auto body = std::make_shared<report::DataSource>(QStringLiteral("frxDB_sfzh"));
    body->setTable(fields, table);
    data.add(body);
    rep->prepare(data);
    return rep;
}

} // namespace ovantis::stats
