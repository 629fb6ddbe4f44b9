// The statistics of a whole population (grouped counts plus the streaming pass through the
// analysis rules) and its CSV and XLSX exports, over 5 000 and 500 000 assessments (two per
// person), on SQLite always and on PostgreSQL when OVANTIS_TEST_PG_PORT names a server
// (host OVANTIS_TEST_PG_HOST, default 127.0.0.1; user OVANTIS_TEST_PG_USER, default postgres).
// The population is made once per size by set-based statements in the database.
//
//   build/bench/bench_stats [--sizes=5000,500000]

#include "Connection.h"
#include "DatabaseCreator.h"
#include "Export.h"
#include "Settings.h"
#include "Statistics.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace ovantis;

namespace {

// n assessments of n / 2 persons, values spread by simple arithmetic on the row number.
bool populate(QSqlDatabase& db, qint64 n, bool postgres)
{
    const QString rows = QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 "
                                        "from n where i < %1) ")
                             .arg(n);
    const QString when =
        postgres ? QStringLiteral("timestamp '2024-01-01' + i * interval '1 minute'")
                 : QStringLiteral("strftime('%Y-%m-%dT%H:%M:%S', '2024-01-01', '+' || i || "
                                  "' minutes')");
    const QString key = QStringLiteral("i, 'B' || ((i + 1) / 2)");
    const QStringList statements = {
        QStringLiteral("insert into qavo_jbxx (bianh, xingm, xingb, nianl, gongzdw, shenfzh) ") +
            rows +
            QStringLiteral("select 'B' || i, '姓名' || i, case when i % 2 = 0 then '男' else '女' "
                           "end, 18 + (i * 7) % 70, '单位' || (i % 20), '1101011980' || i from n "
                           "where i <= %1")
                .arg(n / 2),
        QStringLiteral("insert into qavo_id (qavo_id, bianh, zhuangt, lurrq) ") + rows +
            QStringLiteral("select %1, '结束', %2 from n").arg(key, when),
        QStringLiteral("insert into qavo_tgjc (qavo_id, bianh, sheng, tiz, tizzs, yaow, shousy, "
                       "shuzy, zongdgc, ganysz, gaomdzdb, dimdzdb, kongfxt) ") +
            rows +
            QStringLiteral("select %1, 1.70, 65, 17 + (i * 17 % 150) / 10.0, 70 + i % 40, 100 + "
                           "(i * 13) % 90, 60 + (i * 11) % 50, 3 + (i % 40) / 10.0, 0.5 + (i % "
                           "20) / 10.0, 0.8 + (i % 10) / 10.0, 2 + (i % 20) / 10.0, 4 + (i % 30) "
                           "/ 10.0 from n")
                .arg(key),
        QStringLiteral("insert into qavo_shfs (qavo_id, bianh, shifxy, shifyj) ") + rows +
            QStringLiteral("select %1, case when i % 3 = 0 then '是' else '否' end, case when i "
                           "% 4 = 0 then '是' else '否' end from n")
                .arg(key),
        QStringLiteral("insert into qavo_ydfs (qavo_id, bianh, yundjg) ") + rows +
            QStringLiteral("select %1, case when i % 5 = 0 then '充足' else '不足' end from n")
                .arg(key),
        QStringLiteral("insert into qavo_mqzk (qavo_id, bianh, gaoxy) ") + rows +
            QStringLiteral("select %1, '0' from n").arg(key),
        QStringLiteral("insert into qavo_ssyy (qavo_id, bianh, meitsy) ") + rows +
            QStringLiteral("select %1, null from n").arg(key),
    };
    db.transaction();
    for (const QString& sql : statements) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            std::fprintf(stderr, "populate: %s\n", qPrintable(q.lastError().text()));
            db.rollback();
            return false;
        }
    }
    db.commit();
    QSqlQuery(db).exec(QStringLiteral("analyze"));
    return true;
}

void runStats(benchmark::State& st, const QString& name, bool latest)
{
    QSqlDatabase db = QSqlDatabase::database(name, false);
    stats::Criteria c;
    c.latestOnly = latest;
    for (auto _ : st) {
        QString error;
        const auto r = stats::computeStatistics(db, c, &error);
        if (!r) {
            st.SkipWithError(qPrintable(error));
            return;
        }
        st.counters["assessments"] = double(r->total);
    }
}

void runExport(benchmark::State& st, const QString& name, const QString& suffix)
{
    QSqlDatabase db = QSqlDatabase::database(name, false);
    QTemporaryDir dir;
    stats::Criteria c;
    c.latestOnly = false;
    for (auto _ : st) {
        const auto out =
            stats::exportAssessments(db, c, dir.filePath(QStringLiteral("x.") + suffix), true);
        if (!out.ok) {
            st.SkipWithError(qPrintable(out.error));
            return;
        }
        st.counters["rows"] = double(out.rows);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<qint64> sizes{5000, 500000};
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--sizes="))) {
            sizes.clear();
            for (const QString& s : a.mid(8).split(u','))
                sizes << s.toLongLong();
        }
    }
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    QList<ConnectionSettings> engines;
    QStringList connections;
    for (qint64 size : sizes) {
        ConnectionSettings sqlite;
        sqlite.folder = dir.path();
        QDir(dir.path()).mkpath(QStringLiteral("Data"));
        sqlite.databaseName = QStringLiteral("bench%1").arg(size);
        engines << sqlite;
        if (qEnvironmentVariableIsSet("OVANTIS_TEST_PG_PORT")) {
            ConnectionSettings pg;
            pg.driver = QStringLiteral("postgres");
            pg.serverName =
                qEnvironmentVariable("OVANTIS_TEST_PG_HOST", QStringLiteral("127.0.0.1")) +
                QLatin1Char(',') + qEnvironmentVariable("OVANTIS_TEST_PG_PORT");
            pg.userId = qEnvironmentVariable("OVANTIS_TEST_PG_USER", QStringLiteral("postgres"));
            pg.databaseName = QStringLiteral("bench_stats_%1_").arg(size) +
                              QUuid::createUuid().toString(QUuid::Id128).left(8);
            engines << pg;
        }
    }
    for (int e = 0; e < engines.size(); ++e) {
        const ConnectionSettings& s = engines.at(e);
        const qint64 size = sizes.at(e / (engines.size() / sizes.size()));
        const QString name =
            QStringLiteral("%1/%2")
                .arg(s.isPostgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite"))
                .arg(size);
        QString error;
        if (createDatabase(s, QStringLiteral("bench"), &error) != CreateResult::Created ||
            !openConnection(s, name, &error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(error));
            return 1;
        }
        QSqlDatabase db = QSqlDatabase::database(name, false);
        QElapsedTimer t;
        t.start();
        if (!populate(db, size, s.isPostgres()))
            return 1;
        std::fprintf(stderr, "%s: population made in %.1f s\n", qPrintable(name),
                     double(t.elapsed()) / 1000.0);
        connections << name;
        const int iterations = size > 50000 ? 1 : 3;
        benchmark::RegisterBenchmark(qPrintable(QStringLiteral("StatsLatest/") + name),
                                     [name](benchmark::State& st) { runStats(st, name, true); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations);
        benchmark::RegisterBenchmark(qPrintable(QStringLiteral("StatsAll/") + name),
                                     [name](benchmark::State& st) { runStats(st, name, false); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations);
        for (const char* suffix : {"csv", "xlsx"})
            benchmark::RegisterBenchmark(
                qPrintable(QStringLiteral("ExportDeidentified/%1/").arg(QLatin1String(suffix)) +
                           name),
                [name, suffix](benchmark::State& st) {
                    runExport(st, name, QString::fromLatin1(suffix));
                })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations);
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (const QString& name : connections) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    for (const ConnectionSettings& s : engines) {
        if (!s.isPostgres())
            continue;
        {
            QSqlDatabase admin =
                prepareConnection(s, QStringLiteral("drop"), QStringLiteral("postgres"));
            if (admin.open())
                QSqlQuery(admin).exec(QStringLiteral("drop database if exists \"%1\" with (force)")
                                          .arg(s.databaseName));
            admin.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("drop"));
    }
    return 0;
}
