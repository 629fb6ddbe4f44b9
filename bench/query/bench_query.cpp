// The query window's result at the size of a real register. For 5 000 and 500 000 assessments
// (one person per five assessments) it measures, per criteria combination, the time to the
// first screen (the first page of 100 rows read), the count apart, sorting by a column title,
// a deletion with the refreshed first screen, and the memory held; then it prints the ratio of
// the large to the small register. SQLite always; PostgreSQL too when OVANTIS_TEST_PG_PORT
// names a server (host OVANTIS_TEST_PG_HOST, user OVANTIS_TEST_PG_USER).
//
//   build/bench/bench_query [--sizes 5000,500000] [--repetitions 7]

#include "AssessmentQuery.h"
#include "Connection.h"
#include "DatabaseCreator.h"
#include "Dialect.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using namespace ovantis;
using namespace ovantis::records;

namespace {

QueryCriteria crit(const QString& bianh, const QString& xingm = {}, const QString& xingb = {},
                   const QString& ageFrom = {}, const QString& ageTo = {})
{
    QueryCriteria c;
    c.bianh = bianh;
    c.xingm = xingm;
    c.xingb = xingb;
    c.ageFrom = ageFrom;
    c.ageTo = ageTo;
    return c;
}

int g_repetitions = 7;

bool run(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Persons P1..P(n/5): names from 3 000, both sexes, ages 18 to 87; assessments 1..n spread
// over five years, each with its five section rows.
bool fill(QSqlDatabase& db, bool postgres, int assessments)
{
    const int persons = assessments / 5;
    const double step = 157680000.0 / assessments; // seconds between two assessments
    QString series, date;
    if (postgres) {
        series = QStringLiteral("generate_series(1, %1) as s(i)");
        date = QStringLiteral("to_char(timestamp '2021-01-01' + i * interval '%1 second', "
                              "'YYYY-MM-DD HH24:MI:SS.MS')::timestamp")
                   .arg(step, 0, 'f', 3);
    } else {
        series = QStringLiteral("(with recursive s(i) as (select 1 union all select i + 1 from s "
                                "where i < %1) select i from s)");
        date = QStringLiteral("strftime('%Y-%m-%d %H:%M:%S.000', '2021-01-01', "
                              "'+' || cast(i * %1 as integer) || ' seconds')")
                   .arg(step, 0, 'f', 3);
    }
    if (!db.transaction())
        return false;
    const bool ok =
        run(db, QStringLiteral("insert into qavo_jbxx (bianh, xingm, xingb, zunc, nianl, lurrq) "
                               "select 'P' || i, '名' || ((i * 37) % 3000), "
                               "case when i % 2 = 0 then '男' else '女' end, "
                               "case when i % 2 = 0 then '先生' else '女士' end, "
                               "18 + (i * 13) % 70, %1 from %2")
                    .arg(QString(date).replace(QLatin1String("i *"), QLatin1String("0 *")),
                         series.arg(persons))) &&
        run(db, QStringLiteral("insert into qavo_id (qavo_id, bianh, id, zhuangt, lurrq) "
                               "select i, 'P' || (1 + (i - 1) % %1), 'P' || (1 + (i - 1) % %1), "
                               "case when i % 10 = 0 then '评估' else '结束' end, %2 from %3")
                    .arg(persons)
                    .arg(date, series.arg(assessments)));
    bool sections = ok;
    for (const char* table : {"qavo_mqzk", "qavo_ssyy", "qavo_ydfs", "qavo_shfs", "qavo_tgjc"})
        sections = sections && run(db, QStringLiteral("insert into %1 (qavo_id, bianh, lurrq) "
                                                      "select qavo_id, bianh, lurrq from qavo_id")
                                           .arg(QLatin1String(table)));
    if (!sections) {
        db.rollback();
        return false;
    }
    // PostgreSQL gathers statistics by itself (autovacuum); a centre's SQLite file has none.
    return db.commit() && (!postgres || run(db, QStringLiteral("analyze")));
}

struct Combination
{
    const char* name;
    QueryCriteria criteria;
    const char* sort = "lurrq";
    Qt::SortOrder order = Qt::DescendingOrder;
};

std::vector<Combination> combinations()
{
    auto dates = [](QDate from, QDate to, QueryCriteria c = {}) {
        c.useDates = true;
        c.dateFrom = from;
        c.dateTo = to;
        return c;
    };
    const QDate first(2021, 1, 1), last(2025, 12, 31), day(2023, 6, 15);
    // P777 is called 名1749.
    return {
        {"no criteria", {}},
        {"number", crit("P777")},
        {"name", crit({}, u"名123"_qs)},
        {"number + name", crit("P777", u"名1749"_qs)},
        {"sex (broad)", crit({}, {}, u"男"_qs)},
        {"sex + age 40-45", crit({}, {}, u"男"_qs, "40", "45")},
        {"age 20-80 (broad)", crit({}, {}, {}, "20", "80")},
        {"one day", dates(day, day)},
        {"five years (broad)", dates(first, last)},
        {"name + five years", dates(first, last, crit({}, u"名123"_qs))},
        {"sex + age + one day", dates(day, day, crit({}, {}, u"女"_qs, "30", "60"))},
        {"sex + age + five years", dates(first, last, crit({}, {}, u"女"_qs, "30", "60"))},
        {"sorted by name", {}, "xingm", Qt::AscendingOrder},
        {"sorted by number", {}, "bianh", Qt::AscendingOrder},
        {"sorted by age desc", {}, "nianl", Qt::DescendingOrder},
        {"sorted by state", {}, "zhuangt", Qt::AscendingOrder},
        {"sorted by sex", {}, "xingb", Qt::AscendingOrder},
        {"oldest first", {}, "lurrq", Qt::AscendingOrder},
    };
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds, median of the repetitions.
double timeIt(const std::function<bool()>& once)
{
    std::vector<double> times;
    for (int r = 0; r < g_repetitions; ++r) {
        QElapsedTimer t;
        t.start();
        if (!once())
            return -1;
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(times);
}

struct Figures
{
    double firstScreen = 0;
    double count = 0;
    qint64 rows = 0;
};

bool firstScreen(QSqlDatabase& db, const Combination& c, AssessmentResultModel& model)
{
    QString error;
    const auto statement = buildQuery(c.criteria, db);
    model.setSort(c.sort, c.order);
    if (!statement || !model.setQuery(db, *statement, &error)) {
        std::fprintf(stderr, "%s: %s\n", c.name, qPrintable(error));
        return false;
    }
    const int shown = std::min(model.rowCount(), AssessmentResultModel::kPageSize);
    for (int r = 0; r < shown; ++r)
        model.record(r);
    return true;
}

using Results = std::map<std::string, Figures>;

Results measure(QSqlDatabase& db, int assessments)
{
    Results out;
    for (const Combination& c : combinations()) {
        AssessmentResultModel model;
        Figures f;
        f.firstScreen = timeIt([&] { return firstScreen(db, c, model); });
        f.count = timeIt([&] { return model.count() >= 0; });
        f.rows = model.rowCount();
        out[c.name] = f;
    }

    // Deletion of one assessment (five sections and the record, one transaction), then the
    // refreshed first screen and the count, as the window does.
    AssessmentResultModel model;
    firstScreen(db, combinations().front(), model);
    int victim = assessments / 2;
    Figures del, refresh;
    del.firstScreen = timeIt([&] {
        const QString bh = QStringLiteral("P%1").arg(1 + (victim - 1) % (assessments / 5));
        return deleteAssessment(db, bh, victim++);
    });
    refresh.firstScreen = timeIt([&] { return model.refresh(); });
    refresh.count = timeIt([&] { return model.count() >= 0; });
    refresh.rows = model.rowCount();
    out["delete one assessment"] = del;
    out["refresh after delete"] = refresh;

    // Jumps in a counted result, each in a fresh model (a page read once stays in memory).
    Figures jumpMiddle, jumpEnd, scroll;
    for (auto [figures, where] : {std::pair{&jumpMiddle, 2}, {&jumpEnd, 1}}) {
        std::vector<double> times;
        for (int r = 0; r < g_repetitions; ++r) {
            AssessmentResultModel fresh;
            firstScreen(db, combinations().front(), fresh);
            fresh.count();
            const int row = where == 2 ? fresh.rowCount() / 2 : fresh.rowCount() - 1;
            QElapsedTimer t;
            t.start();
            fresh.record(row);
            times.push_back(t.nsecsElapsed() / 1e6);
        }
        figures->firstScreen = median(times);
    }
    out["jump to the middle page"] = jumpMiddle;
    out["jump to the last page"] = jumpEnd;

    // Memory: the first screen, then a jump to the middle and to the end of the result, then
    // 200 pages read one after another.
    const long before = rssKb();
    AssessmentResultModel all;
    firstScreen(db, combinations().front(), all);
    all.count();
    all.record(all.rowCount() / 2);
    all.record(all.rowCount() - 1);
    QElapsedTimer t;
    t.start();
    int pages = 0;
    for (; pages < 200 && pages * AssessmentResultModel::kPageSize < all.rowCount(); ++pages)
        all.record(pages * AssessmentResultModel::kPageSize);
    scroll.firstScreen = t.nsecsElapsed() / 1e6 / std::max(1, pages);
    out["one page while scrolling"] = scroll;
    std::printf("  memory: %ld kB before the result, %ld kB after first screen, jumps and %d "
                "pages (%d pages held)\n",
                before, rssKb(), pages, all.pagesHeld());
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QList<int> sizes{5000, 500000};
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString& s : args[i + 1].split(QLatin1Char(',')))
                sizes << s.toInt();
        } else if (args[i] == QLatin1String("--repetitions")) {
            g_repetitions = std::max(1, args[i + 1].toInt());
        }
    }

    QTemporaryDir dir;
    QList<ConnectionSettings> engines;
    ConnectionSettings sqlite;
    sqlite.folder = dir.path();
    engines << sqlite;
    if (qEnvironmentVariableIsSet("OVANTIS_TEST_PG_PORT")) {
        ConnectionSettings pg;
        pg.driver = QStringLiteral("postgres");
        pg.serverName = qEnvironmentVariable("OVANTIS_TEST_PG_HOST", QStringLiteral("127.0.0.1")) +
                        QLatin1Char(',') + qEnvironmentVariable("OVANTIS_TEST_PG_PORT");
        pg.userId = qEnvironmentVariable("OVANTIS_TEST_PG_USER", QStringLiteral("postgres"));
        engines << pg;
    }

    int status = 0;
    for (ConnectionSettings s : engines) {
        const QString engine =
            s.isPostgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite");
        std::map<int, Results> bySize;
        for (int n : sizes) {
            s.databaseName = QStringLiteral("bench_query_") +
                             QUuid::createUuid().toString(QUuid::Id128).left(12);
            QDir(dir.path()).mkpath(QStringLiteral("Data"));
            const QString name = engine + QString::number(n);
            QString error;
            QElapsedTimer load;
            load.start();
            if (createDatabase(s, QStringLiteral("bench"), &error) != CreateResult::Created ||
                !openConnection(s, name, &error)) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(error));
                return 1;
            }
            {
                QSqlDatabase db = QSqlDatabase::database(name, false);
                if (!fill(db, s.isPostgres(), n)) {
                    status = 1;
                    break;
                }
                std::printf("%s, %d assessments (%d persons), filled in %.1f s\n",
                            qPrintable(engine), n, n / 5, load.elapsed() / 1000.0);
                bySize[n] = measure(db, n);
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
            if (s.isPostgres()) {
                {
                    QSqlDatabase admin =
                        prepareConnection(s, QStringLiteral("drop"), QStringLiteral("postgres"));
                    if (admin.open())
                        QSqlQuery(admin).exec(
                            QStringLiteral("drop database if exists \"%1\" with (force)")
                                .arg(s.databaseName));
                    admin.close();
                }
                QSqlDatabase::removeDatabase(QStringLiteral("drop"));
            }
        }
        if (bySize.size() < 2)
            continue;
        const int small = bySize.begin()->first, large = bySize.rbegin()->first;
        std::printf("\n%s: milliseconds, median of %d (first screen = first 100 rows read)\n",
                    qPrintable(engine), g_repetitions);
        std::printf("%-26s %10s %10s %7s | %10s %10s %10s\n", "", "screen@S", "screen@L", "ratio",
                    "count@S", "count@L", "rows@L");
        for (const auto& [what, big] : bySize[large]) {
            const Figures& f = bySize[small][what];
            std::printf("%-26s %10.2f %10.2f %7.2f | %10.2f %10.2f %10lld\n", what.c_str(),
                        f.firstScreen, big.firstScreen,
                        f.firstScreen > 0 ? big.firstScreen / f.firstScreen : 0.0, f.count,
                        big.count, static_cast<long long>(big.rows));
        }
        std::printf("(S = %d, L = %d assessments)\n\n", small, large);
    }
    return status;
}
