/*
 * Turns a statistics Result into a printed report by filling the tjfx.xml template from the
 * reports folder. It fills a head source with the centre name, the criteria text, the total and
 * today's date, and one body source with a row per category of every table. Each table also gets a
 * chart source named after its key.
 */
#include "StatsReport.h"

#include "DataSource.h"
#include "Sql.h"

#include <QDateTime>
#include <QDir>
#include <QSqlQuery>

namespace ovantis::stats {

// Each criterion appears only when it takes effect by the query rules: both dates, a non-blank
// sex, both age bounds, a non-blank work unit. The parts are joined with a full-width semicolon.
QString criteriaText(const Criteria& c)
{
    QStringList parts;
    if (c.from && c.to)
        parts << QStringLiteral("评估时间 %1 至 %2")
                     .arg(c.from->toString(QStringLiteral("yyyy-MM-dd")),
                          c.to->toString(QStringLiteral("yyyy-MM-dd")));
    if (!c.sex.trimmed().isEmpty())
        parts << QStringLiteral("性别 %1").arg(c.sex.trimmed());
    if (!c.ageFrom.trimmed().isEmpty() && !c.ageTo.trimmed().isEmpty())
        parts << QStringLiteral("年龄 %1 至 %2 岁").arg(c.ageFrom.trimmed(), c.ageTo.trimmed());
    if (!c.workUnit.trimmed().isEmpty())
        parts << QStringLiteral("工作单位 %1").arg(c.workUnit.trimmed());
    parts << (c.latestOnly ? QStringLiteral("每人最近一次评估") : QStringLiteral("全部评估"));
    return parts.join(QStringLiteral("；"));
}

// One decimal and a percent sign, so 12.345 gives "12.3%".
static QString percentText(double p)
{
    return QString::number(p, 'f', 1) + QLatin1Char('%');
}

std::unique_ptr<report::Report> composeStatsReport(QSqlDatabase db, const Result& r,
                                                   const Criteria& c, const QString& reportsDir,
                                                   QString* error)
{
    auto rep = std::make_unique<report::Report>();
    if (!rep->loadFile(QDir(reportsDir).filePath(QStringLiteral("tjfx.xml")))) {
        if (error)
            *error = rep->errorString();
        return nullptr;
    }
    report::DataRegistry data;

    QString centre;
    {
        QSqlQuery q(db);
        // The centre name comes from the first row of qavo_pgzx; with no row or a failed statement
        // it stays empty.
        if (sql::exec(q, QStringLiteral("select danwmc from qavo_pgzx")) && q.next())
            centre = q.value(0).toString();
    }
    auto head = std::make_shared<report::DataSource>(QStringLiteral("frxDB_tjfx_tj"));
    head->setRows({{{"danwmc", centre},
                    {"tiaoj", criteriaText(c)},
                    {"zongs", r.total},
                    {"rq", QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))}}});
    data.add(head);

    // Every table, its title on its first row; counts and shares of the total, men and women.
    QList<report::DataSource::Row> rows;
    for (const Table& t : r.tables) {
        for (int i = 0; i < t.categories.size(); ++i) {
            report::DataSource::Row row;
            // The title goes only on a table's first category row, so the template shows it once
            // per block.
            row.insert(QStringLiteral("xiangm"), i == 0 ? t.title : QString());
            row.insert(QStringLiteral("leib"), t.categories.at(i));
            const char* names[] = {"heji", "nan", "nv"};
            // Columns 0 to 2 of every table are the total, men and women (Result::columns), so
            // these are the only groups the report shows.
            for (int col = 0; col < 3; ++col) {
                row.insert(QString::fromLatin1(names[col]), t.counts.at(i).at(col));
                row.insert(QString::fromLatin1(names[col]) + QStringLiteral("_bfb"),
                           percentText(r.percent(t, i, col)));
            }
            rows << row;
        }
        // One chart source per table: the share of every category in the total.
        auto chart = std::make_shared<report::DataSource>(QStringLiteral("frxDB_tj_") + t.key);
        QList<report::DataSource::Row> bars;
        for (int i = 0; i < t.categories.size(); ++i)
            bars << report::DataSource::Row{{"leib", t.categories.at(i)},
                                            {"bfb", qRound(r.percent(t, i, 0) * 10) / 10.0}};
        chart->setRows(bars);
        data.add(chart);
    }
    auto body = std::make_shared<report::DataSource>(QStringLiteral("frxDB_tjfx"));
    body->setRows(rows);
    data.add(body);

    rep->prepare(data);
    return rep;
}

} // namespace ovantis::stats
