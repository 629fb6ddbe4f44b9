// The statistics of a whole population (grouped counts plus the streaming pass through the
// analysis rules) and its CSV and XLSX exports, over 5 000 and 500 000 assessments (two per
// person), on SQLite always and on PostgreSQL when OVANTIS_TEST_PG_PORT names a server
// (host OVANTIS_TEST_PG_HOST, default 127.0.0.1; user OVANTIS_TEST_PG_USER, default postgres).
// The population is made once per size by set-based statements in the database.
//
// The export is also run as `ovantis-report --export` in a process of its own, whose peak
// resident memory (peak_MB, the kernel's account of the finished child) is printed beside its
// time; on SQLite the shell `sqlite3 -csv` writes the same joined rows for comparison.
//
//   build/bench/bench_stats [--sizes=5000,500000]

#include "../support/BenchDatabases.h"
#include "Connection.h"
#include "DatabaseCreator.h"
#include "Export.h"
#include "Settings.h"
#include "Statistics.h"
#include "StoredResults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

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
    return bench::populate(db, statements);
}

// Milliseconds of the last run of each benchmark, for the ratio printed at the end.
QMap<QString, double>& lastRun()
{
    static QMap<QString, double> m;
    return m;
}

void runStats(benchmark::State& st, const QString& name, bool latest)
{
    QSqlDatabase db = QSqlDatabase::database(name, false);
    stats::Criteria c;
    c.latestOnly = latest;
    for (auto _ : st) {
        QElapsedTimer timer;
        timer.start();
        QString error;
        const auto r = stats::computeStatistics(db, c, &error);
        if (!r) {
            st.SkipWithError(qPrintable(error));
            return;
        }
        st.counters["assessments"] = double(r->total);
        lastRun()[QStringLiteral("ours ") +
                  (latest ? QStringLiteral("latest ") : QStringLiteral("all ")) + name] =
            double(timer.nsecsElapsed()) / 1e6;
    }
}

// Computing the stored results of a register that has none, as the first count after the
// upgrade does.
void runFill(benchmark::State& st, const QString& name)
{
    QSqlDatabase db = QSqlDatabase::database(name, false);
    for (auto _ : st) {
        const auto out = stats::refreshStoredResults(db);
        if (!out.ok) {
            st.SkipWithError(qPrintable(out.error));
            return;
        }
        st.counters["computed"] = double(out.computed);
    }
}

// The same counts written by hand as GROUP BY statements over the assessment tables, as an
// analyst would with the database's shell: the totals, body mass index, smoking and drinking,
// exercise, a blood-pressure grade, waist, the lipid and glucose values out of range and a
// metabolic count, each by sex and ten-year age band. (The diet grade and the three indices
// against peers cannot be written in SQL; the program counts those too.)
void runHandSql(benchmark::State& st, const QString& name, bool latest)
{
    QSqlDatabase db = QSqlDatabase::database(name, false);
    const QString from =
        QStringLiteral("from qavo_id i join qavo_jbxx j on j.bianh = i.bianh %1 where %2");
    const QString where = latest ? QStringLiteral("i.qavo_id in (select max(l.qavo_id) from "
                                                  "qavo_id l group by l.bianh)")
                                 : QStringLiteral("1 = 1");
    const QString by = QStringLiteral("j.xingb, cast(coalesce(i.nianl, j.nianl) as integer) / 10");
    const QString t = QStringLiteral("join qavo_tgjc t on t.qavo_id = i.qavo_id");
    const QString s = QStringLiteral("join qavo_shfs s on s.qavo_id = i.qavo_id");
    const QString y = QStringLiteral("join qavo_ydfs y on y.qavo_id = i.qavo_id");
    const QString m = QStringLiteral("join qavo_mqzk m on m.qavo_id = i.qavo_id");
    const QList<QPair<QString, QString>> counts = {
        {QString(), QStringLiteral("1")},
        {t, QStringLiteral("case when t.tizzs is null then 0 when t.tizzs < 18.5 then 1 when "
                           "t.tizzs < 24 then 2 when t.tizzs < 28 then 3 else 4 end")},
        {s, QStringLiteral("s.shifxy, s.shifyj")},
        {y, QStringLiteral("y.yundjg")},
        {t, QStringLiteral("case when t.shousy >= 180 or t.shuzy >= 110 then 3 when t.shousy >= "
                           "160 or t.shuzy >= 100 then 2 when t.shousy >= 140 or t.shuzy >= 90 "
                           "then 1 else 0 end")},
        {t, QStringLiteral("case when t.yaow is null then 0 when t.yaow >= case when j.xingb = "
                           "'男' then 90 else 85 end then 1 else 2 end")},
        {t, QStringLiteral("t.zongdgc > 5.19, t.ganysz > 1.69, t.gaomdzdb < 1.0, t.dimdzdb > "
                           "3.39, t.kongfxt > 6.0, t.kongfxt < 3.9")},
        {t + QLatin1Char(' ') + m,
         QStringLiteral("(case when t.tizzs >= 25 then 1 else 0 end) + (case when t.shousy >= "
                        "140 or t.shuzy >= 90 or m.gaoxy = '1' then 1 else 0 end) + (case when "
                        "t.ganysz >= 1.7 then 1 else 0 end) + (case when t.gaomdzdb < 0.9 then 1 "
                        "else 0 end) + (case when t.kongfxt >= 6.1 then 1 else 0 end)")},
    };
    for (auto _ : st) {
        QElapsedTimer timer;
        timer.start();
        qint64 rows = 0;
        for (const auto& [joins, expr] : counts) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("select %1, %2, count(*) %3 group by %1, %2")
                            .arg(by, expr, from.arg(joins, where)))) {
                st.SkipWithError(qPrintable(q.lastError().text()));
                return;
            }
            while (q.next())
                ++rows;
        }
        st.counters["groups"] = double(rows);
        lastRun()[QStringLiteral("hand ") +
                  (latest ? QStringLiteral("latest ") : QStringLiteral("all ")) + name] =
            double(timer.nsecsElapsed()) / 1e6;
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

// Starts a program (found on PATH) with its standard output in outFile; its process id, or -1.
pid_t spawn(const QStringList& args, const QString& outFile)
{
    std::vector<QByteArray> bytes;
    for (const QString& a : args)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const QByteArray out = QFile::encodeName(outFile);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Waits for a child; its peak resident memory in kB, or -1 when it failed.
long waitPeak(pid_t pid)
{
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

// `bench_stats --peak-of OUTFILE PROGRAM ARGS...`: runs the program and prints its peak resident
// memory in kB. A child's peak counts the memory of the process it was started from (the kernel
// keeps the larger of the two across exec), so the measured program is started from this small
// fresh process, not from the benchmark that holds a population. The launcher's own memory
// (about 11 MB, its libraries) is the floor of every figure: a smaller program shows that.
int peakOf(int argc, char** argv)
{
    QStringList args;
    for (int i = 3; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const long peak = waitPeak(spawn(args, QString::fromLocal8Bit(argv[2])));
    std::printf("%ld\n", peak);
    return peak < 0 ? 1 : 0;
}

// Runs a program to its end with its standard output in outFile; its peak resident memory in MB,
// or -1 when it could not run or failed.
double runChild(const QStringList& args, const QString& outFile)
{
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("peak"));
    const pid_t pid = spawn(
        QStringList{QStringLiteral("/proc/self/exe"), QStringLiteral("--peak-of"), outFile} + args,
        report);
    if (waitPeak(pid) < 0)
        return -1;
    QFile f(report);
    bool ok = f.open(QIODevice::ReadOnly);
    const double kB = ok ? f.readAll().trimmed().toDouble(&ok) : 0;
    return ok && kB >= 0 ? kB / 1024.0 : -1;
}

// The de-identified export of every assessment by ovantis-report, in a process of its own.
void runExportProcess(benchmark::State& st, const QString& ini, const QString& suffix)
{
    QTemporaryDir dir;
    const QString program = QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-report");
    for (auto _ : st) {
        const double peak =
            runChild({program, QStringLiteral("--settings"), ini, QStringLiteral("--export"),
                      dir.filePath(QStringLiteral("x.") + suffix), QStringLiteral("--deidentify"),
                      QStringLiteral("--all")},
                     QStringLiteral("/dev/null"));
        if (peak < 0) {
            st.SkipWithError("ovantis-report --export failed");
            return;
        }
        st.counters["peak_MB"] = peak;
    }
}

// The same rows joined and written as CSV by the sqlite3 shell: what reading and writing them
// costs without the analysis rules.
void runSqliteShell(benchmark::State& st, const QString& file)
{
    QTemporaryDir dir;
    const QString sql =
        QStringLiteral("select * from qavo_id a join qavo_jbxx p on p.bianh = a.bianh "
                       "left join qavo_mqzk m on m.qavo_id = a.qavo_id "
                       "left join qavo_ssyy s on s.qavo_id = a.qavo_id "
                       "left join qavo_ydfs y on y.qavo_id = a.qavo_id "
                       "left join qavo_shfs f on f.qavo_id = a.qavo_id "
                       "left join qavo_tgjc t on t.qavo_id = a.qavo_id order by a.qavo_id");
    for (auto _ : st) {
        const double peak =
            runChild({QStringLiteral("sqlite3"), QStringLiteral("-csv"), QStringLiteral("-header"),
                      QStringLiteral("-readonly"), file, sql},
                     dir.filePath(QStringLiteral("x.csv")));
        if (peak < 0) {
            st.SkipWithError("sqlite3 -csv failed (is the sqlite3 package installed?)");
            return;
        }
        st.counters["peak_MB"] = peak;
    }
}

// The same rows joined and written as CSV by PostgreSQL's own copy through psql: what reading and
// writing them costs on the server without the analysis rules.
void runPsqlCopy(benchmark::State& st, const ConnectionSettings& s)
{
    QTemporaryDir dir;
    const QStringList server = s.serverName.split(QLatin1Char(','));
    const QString sql =
        QStringLiteral("\\copy (select * from qavo_id a join qavo_jbxx p on p.bianh = a.bianh "
                       "left join qavo_mqzk m on m.qavo_id = a.qavo_id "
                       "left join qavo_ssyy s on s.qavo_id = a.qavo_id "
                       "left join qavo_ydfs y on y.qavo_id = a.qavo_id "
                       "left join qavo_shfs f on f.qavo_id = a.qavo_id "
                       "left join qavo_tgjc t on t.qavo_id = a.qavo_id order by a.qavo_id) "
                       "to '%1' csv header")
            .arg(dir.filePath(QStringLiteral("x.csv")));
    if (!s.password.isEmpty())
        qputenv("PGPASSWORD", s.password.toUtf8());
    for (auto _ : st) {
        const double peak =
            runChild({QStringLiteral("psql"), QStringLiteral("-X"), QStringLiteral("-q"),
                      QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
                      server.value(0), QStringLiteral("-p"),
                      server.value(1, QStringLiteral("5432")), QStringLiteral("-U"), s.userId,
                      QStringLiteral("-d"), s.databaseName, QStringLiteral("-c"), sql},
                     QStringLiteral("/dev/null"));
        if (peak < 0) {
            st.SkipWithError("psql \\copy failed (is the postgresql-client package installed?)");
            return;
        }
        st.counters["peak_MB"] = peak;
    }
}

// Settings file of a connection, for ovantis-report.
QString writeIni(const QString& folder, const QString& name, const ConnectionSettings& s)
{
    const QString path = QDir(folder).filePath(name + QStringLiteral(".ini"));
    QFile ini(path);
    if (ini.open(QIODevice::WriteOnly))
        ini.write(QStringLiteral("[data]\nserver_name=%1\ndatabase_name=%2\nUser ID=%3\n"
                                 "Password=%4\ndriver=%5\n")
                      .arg(s.serverName, s.databaseName, s.userId, s.password, s.driver)
                      .toUtf8());
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 3 && std::strcmp(argv[1], "--peak-of") == 0)
        return peakOf(argc, argv);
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
        engines << bench::sqliteSettings(dir.path(), QStringLiteral("bench%1").arg(size));
        if (const auto pg = bench::postgresSettings(QStringLiteral("bench_stats_%1_").arg(size)))
            engines << *pg;
    }
    for (int e = 0; e < engines.size(); ++e) {
        const ConnectionSettings& s = engines.at(e);
        const qint64 size = sizes.at(e / (engines.size() / sizes.size()));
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
        const int iterations = size > 50000 ? 1 : 3;
        benchmark::RegisterBenchmark(qPrintable(QStringLiteral("FillStoredResults/") + name),
                                     [name](benchmark::State& st) { runFill(st, name); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        for (const bool latest : {true, false})
            benchmark::RegisterBenchmark(
                qPrintable(
                    (latest ? QStringLiteral("HandSqlLatest/") : QStringLiteral("HandSqlAll/")) +
                    name),
                [name, latest](benchmark::State& st) { runHandSql(st, name, latest); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations);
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
        const QString ini =
            writeIni(dir.path(), QString(name).replace(QLatin1Char('/'), QLatin1Char('_')), s);
        for (const char* suffix : {"csv", "xlsx"})
            benchmark::RegisterBenchmark(
                qPrintable(QStringLiteral("ExportProcess/%1/").arg(QLatin1String(suffix)) + name),
                [ini, suffix](benchmark::State& st) {
                    runExportProcess(st, ini, QString::fromLatin1(suffix));
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(1);
        if (!s.isPostgres())
            benchmark::RegisterBenchmark(
                qPrintable(QStringLiteral("Sqlite3Csv/") + name),
                [file = s.sqliteFile()](benchmark::State& st) { runSqliteShell(st, file); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(1);
        else
            benchmark::RegisterBenchmark(qPrintable(QStringLiteral("PsqlCopyCsv/") + name),
                                         [s](benchmark::State& st) { runPsqlCopy(st, s); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(1);
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The statistics beside the hand-written statements on the same database.
    for (const QString& name : connections)
        for (const char* which : {"latest", "all"}) {
            const QString key = QLatin1String(which) + QLatin1Char(' ') + name;
            const double ours = lastRun().value(QStringLiteral("ours ") + key, -1);
            const double hand = lastRun().value(QStringLiteral("hand ") + key, -1);
            if (ours > 0 && hand > 0)
                std::printf("statistics %-7s %-16s ours %9.1f ms  hand-written SQL %9.1f ms  "
                            "ratio %.2f\n",
                            which, qPrintable(name), ours, hand, ours / hand);
        }

    for (const QString& name : connections) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    for (const ConnectionSettings& s : engines)
        bench::dropDatabase(s);
    return 0;
}
