// 随访召回 (the latest assessment of each person, due when it is a year old, with its findings)
// and the query window's count, over 5 000 and 500 000 assessments (two per person, a year
// apart, spread over 2024 and 2025), on SQLite always and on PostgreSQL when
// OVANTIS_TEST_PG_PORT names a server (host OVANTIS_TEST_PG_HOST, default 127.0.0.1; user
// OVANTIS_TEST_PG_USER, default postgres). The list is made on 2026-06-15: about 46 % of the
// persons are due. "Recall" reads the whole list (what the CSV and the printed list read);
// "InBackground" is what the windows wait for: a clone of the connection opened in the worker
// thread, the read (for 随访召回 the due numbers and the details of the first page), the clone
// removed.
//
//   build/bench/bench_recall [--sizes=5000,500000]

#include "../support/BenchDatabases.h"
#include "AssessmentQuery.h"
#include "BackgroundRead.h"
#include "Connection.h"
#include "DatabaseCreator.h"
#include "RecallList.h"
#include "Settings.h"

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

const QDate kToday(2026, 6, 15);

bool populate(QSqlDatabase& db, qint64 n, bool postgres)
{
    const QString rows = bench::numbers(n, postgres);
    // Two years of seconds over n assessments; person k has assessments k and k + n / 2.
    const qint64 step = 63072000 / n;
    const QString when =
        postgres ? QStringLiteral("timestamp '2024-01-01' + i * interval '%1 second'").arg(step)
                 : QStringLiteral("strftime('%Y-%m-%d %H:%M:%S.000', '2024-01-01', '+' || (i * "
                                  "%1) || ' seconds')")
                       .arg(step);
    const QString key = QStringLiteral("i, 'B' || (1 + (i - 1) % %1)").arg(n / 2);
    const QStringList statements = {
        QStringLiteral("insert into qavo_jbxx (bianh, xingm, xingb, nianl, lianxfs, tongxdz, "
                       "gongzdw) ") +
            rows +
            QStringLiteral("select 'B' || i, '姓名' || i, case when i % 2 = 0 then '男' else '女' "
                           "end, 18 + (i * 7) % 70, '138' || i, '地址' || i, '单位' || (i % 20) "
                           "from n where i <= %1")
                .arg(n / 2),
        QStringLiteral("insert into qavo_id (qavo_id, bianh, zhuangt, lurrq) ") + rows +
            QStringLiteral("select %1, '结束', %2 from n").arg(key, when),
        // Every tenth assessment without an examination.
        QStringLiteral("insert into qavo_tgjc (qavo_id, bianh, sheng, tiz, tizzs, yaow, shousy, "
                       "shuzy, zongdgc, ganysz, gaomdzdb, dimdzdb, kongfxt) ") +
            rows +
            QStringLiteral("select %1, 1.70, 65, 17 + (i * 17 % 150) / 10.0, 70 + i % 40, 100 + "
                           "(i * 13) % 90, 60 + (i * 11) % 50, 3 + (i % 40) / 10.0, 0.5 + (i % "
                           "20) / 10.0, 0.8 + (i % 10) / 10.0, 2 + (i % 20) / 10.0, 4 + (i % 30) "
                           "/ 10.0 from n where i % 10 <> 0")
                .arg(key),
        QStringLiteral("insert into qavo_shfs (qavo_id, bianh, shifxy) ") + rows +
            QStringLiteral("select %1, case when i % 3 = 0 then '是' else '否' end from n")
                .arg(key),
    };
    return bench::populate(db, statements);
}

void runRecall(benchmark::State& st, const QString& name)
{
    QSqlDatabase db = QSqlDatabase::database(name, false);
    for (auto _ : st) {
        QString error;
        const auto rows = stats::recallList(db, 12, kToday, &error);
        if (!rows) {
            st.SkipWithError(qPrintable(error));
            return;
        }
        st.counters["due"] = double(rows->size());
    }
}

void runRecallInBackground(benchmark::State& st, const QString& name)
{
    struct Read
    {
        qint64 rows = -1;
        QString error;
    };
    for (auto _ : st) {
        QFuture<Read> future = readInBackground<Read>(name, [](QSqlDatabase db, const QString& e) {
            Read r;
            r.error = e;
            if (!e.isEmpty())
                return r;
            const auto numbers = stats::recallNumbers(db, 12, kToday, &r.error);
            const auto reader = numbers ? stats::RecallReader::make(db, &r.error) : nullptr;
            if (reader && reader->read(db, numbers->mid(0, 100), kToday, &r.error))
                r.rows = numbers->size();
            return r;
        });
        const Read r = future.result();
        if (r.rows < 0) {
            st.SkipWithError(qPrintable(r.error));
            return;
        }
        st.counters["due"] = double(r.rows);
    }
}

void runCount(benchmark::State& st, const QString& name, const records::QueryCriteria& c)
{
    QSqlDatabase db = QSqlDatabase::database(name, false);
    const auto statement = records::buildQuery(c, db);
    for (auto _ : st) {
        QString error;
        const qint64 n = records::countRows(db, *statement, &error);
        if (n < 0) {
            st.SkipWithError(qPrintable(error));
            return;
        }
        st.counters["rows"] = double(n);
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
    QList<qint64> engineSizes;
    QStringList connections;
    for (qint64 size : sizes) {
        engines << bench::sqliteSettings(dir.path(), QStringLiteral("recall%1").arg(size));
        engineSizes << size;
        if (const auto pg = bench::postgresSettings(QStringLiteral("bench_recall_%1_").arg(size))) {
            engines << *pg;
            engineSizes << size;
        }
    }
    for (int e = 0; e < engines.size(); ++e) {
        const ConnectionSettings& s = engines.at(e);
        const qint64 size = engineSizes.at(e);
        const QString name =
            QStringLiteral("%1/%2")
                .arg(s.isPostgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite"))
                .arg(size);
        QString error;
        if (!bench::createAndOpen(s, name, &error)) {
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
        const int iterations = size > 50000 ? 3 : 10;
        benchmark::RegisterBenchmark(qPrintable(QStringLiteral("Recall/") + name),
                                     [name](benchmark::State& st) { runRecall(st, name); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations);
        benchmark::RegisterBenchmark(
            qPrintable(QStringLiteral("RecallInBackground/") + name),
            [name](benchmark::State& st) { runRecallInBackground(st, name); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations);
        records::QueryCriteria all, men;
        men.xingb = QStringLiteral("男");
        benchmark::RegisterBenchmark(qPrintable(QStringLiteral("CountAll/") + name),
                                     [name, all](benchmark::State& st) { runCount(st, name, all); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations);
        benchmark::RegisterBenchmark(qPrintable(QStringLiteral("CountMen/") + name),
                                     [name, men](benchmark::State& st) { runCount(st, name, men); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations);
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    backgroundReads()->waitForDone();

    for (const QString& name : connections) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    for (const ConnectionSettings& s : engines)
        bench::dropDatabase(s);
    return 0;
}
