#include "RecallList.h"

#include "AnalysisRules.h"
#include "DataSource.h"
#include "Dialect.h"
#include "Export.h"
#include "ReportData.h"
#include "Sql.h"

#include <QDir>
#include <QSqlQuery>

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

// The main findings of an assessment: blood-pressure grade, the values outside their normal
// range, the metabolic level when raised, smoking.
QString findingsOf(const QVariantMap& t, const QVariant& smoking,
                   const QHash<QString, rules::ReferenceRange>& ranges, bool examined)
{
    QStringList out;
    if (examined) {
        const rules::BloodPressureGrading g =
            rules::gradeBloodPressure(rules::wholeNumberOf(t.value(QStringLiteral("shousy"))),
                                      rules::wholeNumberOf(t.value(QStringLiteral("shuzy"))));
        for (const rules::GradingRow& row : g.rows) {
            if (row.text.startsWith(QStringLiteral("您为")))
                out << row.text.mid(2);
            else if (row.text.contains(QStringLiteral("异常")))
                out << row.text.mid(2);
        }
        const std::pair<const char*, const char*> values[] = {
            {"tizzs", "体重指数"},        {"yaow", "腰围"},
            {"zongdgc", "总胆固醇"},      {"ganysz", "甘油三酯"},
            {"gaomdzdb", "高密度脂蛋白"}, {"dimdzdb", "低密度脂蛋白"},
            {"kongfxt", "空腹血糖"},
        };
        const QString sex = t.value(QStringLiteral("xingb")).toString();
        for (const auto& [column, label] : values) {
            const QString c = QString::fromLatin1(column);
            const QString text =
                rules::abnormalText(QString::fromUtf8(label), t.value(c),
                                    ranges.value(rules::referenceName(c, sex)), nullptr)
                    .toString();
            if (!text.isEmpty())
                out << text;
        }
        const int metabolic = rules::metabolicCount(t);
        if (metabolic >= 3)
            out << QStringLiteral("代谢紊乱（%1）").arg(rules::metabolicLevel(metabolic));
    }
    if (rules::smokesNow(smoking))
        out << QStringLiteral("吸烟");
    if (!out.isEmpty())
        return out.join(QStringLiteral("、"));
    return examined ? QStringLiteral("主要指标均在正常范围") : QStringLiteral("未做体格检查");
}

} // namespace

QDate recallCutoff(const QDate& today, int months)
{
    return today.addMonths(-months);
}

std::optional<QList<RecallRow>> recallList(QSqlDatabase db, int months, const QDate& today,
                                           QString* error)
{
    if (months < 1 || months > 120) {
        if (error)
            *error = QStringLiteral("月数须在 1 到 120 之间。");
        return std::nullopt;
    }
    QString why;
    ReportData data(db.connectionName());
    const auto ranges = data.rpdm2().referenceRanges(&why);
    if (!ranges) {
        if (error)
            *error = QStringLiteral("参考值读取失败：%1").arg(why);
        return std::nullopt;
    }
    // The latest assessment of each person: none of theirs is later by date, or by number on
    // the same date.
    QSqlQuery q(db);
    if (!sql::exec(q,
                   QStringLiteral("select j.bianh, j.xingm, j.xingb, j.nianl, j.lianxfs, "
                                  "j.tongxdz, j.youj, j.gongzdw, "
                                  "i.qavo_id, i.lurrq, t.qavo_id as tgjc_qavo_id, t.shousy, "
                                  "t.shuzy, t.tizzs, t.yaow, "
                                  "t.zongdgc, t.ganysz, t.gaomdzdb, t.dimdzdb, t.kongfxt, s.shifxy "
                                  "from qavo_id i "
                                  "inner join qavo_jbxx j on j.bianh = i.bianh "
                                  "left join qavo_tgjc t on t.qavo_id = i.qavo_id "
                                  "left join qavo_shfs s on s.qavo_id = i.qavo_id "
                                  "where i.lurrq < :before and not exists (select 1 from qavo_id x "
                                  "where x.bianh = i.bianh and (x.lurrq > i.lurrq or "
                                  "(x.lurrq = i.lurrq and x.qavo_id > i.qavo_id))) "
                                  "order by i.lurrq, i.qavo_id"),
                   {{"before", dialect::dayStart(recallCutoff(today, months).addDays(1))}}, &why)) {
        if (error)
            *error = QStringLiteral("随访名单查询失败：%1").arg(why);
        return std::nullopt;
    }
    QList<RecallRow> rows;
    while (q.next()) {
        RecallRow r;
        r.bianh = q.value(0).toString();
        r.xingm = q.value(1).toString();
        r.xingb = q.value(2).toString();
        r.nianl = q.value(3);
        r.lianxfs = q.value(4).toString();
        r.tongxdz = q.value(5).toString();
        r.youj = q.value(6).toString();
        r.gongzdw = q.value(7).toString();
        r.qavoid = q.value(8).toLongLong();
        r.lastDate = dialect::readDateTime(q.value(9));
        r.months = wholeMonths(r.lastDate.date(), today);
        QVariantMap t{{"xingb", r.xingb}};
        for (const char* c : {"shousy", "shuzy", "tizzs", "yaow", "zongdgc", "ganysz", "gaomdzdb",
                              "dimdzdb", "kongfxt"})
            t.insert(QString::fromLatin1(c), q.value(QString::fromLatin1(c)));
        r.findings = findingsOf(t, q.value(QStringLiteral("shifxy")), *ranges,
                                !q.value(QStringLiteral("tgjc_qavo_id")).isNull());
        rows << r;
    }
    return rows;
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
    QByteArray out("\xEF\xBB\xBF");
    out += QStringLiteral("编号,姓名,性别,年龄,联系电话,通讯地址,电子邮件,工作单位,最近评估日期,"
                          "距今月数,主要发现\r\n")
               .toUtf8();
    for (const RecallRow& r : rows) {
        QList<QByteArray> fields;
        for (const QString& c : cellsOf(r))
            fields << csvField(c);
        out += fields.join(',') + "\r\n";
    }
    return out;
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
