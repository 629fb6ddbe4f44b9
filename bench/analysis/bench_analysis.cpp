// Loading one assessment for its report (LoadAssessment: the grading and the three indices)
// and then the computations of the complete report (its reopen list and the report's own open
// events), on SQLite always and on PostgreSQL when OVANTIS_TEST_PG_PORT names a server
// (host OVANTIS_TEST_PG_HOST, default 127.0.0.1; user OVANTIS_TEST_PG_USER, default postgres).
//
//   build/bench/bench_analysis

#include "Connection.h"
#include "DatabaseCreator.h"
#include "ReportData.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace ovantis;

namespace {

bool addAssessment(QSqlDatabase& db)
{
    const char* statements[] = {
        "insert into qavo_jbxx (bianh, xingm, xingb, zunc, nianl, zhiy, gongzdw) "
        "values ('A001', '张三', '男', '先生', 45, '干部', '某单位')",
        "insert into qavo_id (qavo_id, bianh, zhuangt) values (1, 'A001', '评估')",
        "insert into qavo_mqzk (qavo_id, bianh, guanxb, erxtnb, naocx, gaoxy, jiazs_nzz, "
        "jiazs_2tnb) "
        "values (1, 'A001', '0', '0', '0', '高血压', '父', '0')",
        "insert into qavo_ssyy (qavo_id, bianh, zufsbl, douzpsrl, naizpsrl, meitsc, meitsg, "
        "meitjd, "
        "meitzyr, meityxb, meitjye, meitgr, meitjl, meitbj, meitgj, meitzwy, meitsy, meitjcfp) "
        "values "
        "(1, 'A001', '主食为主', '每天吃', '偶尔吃', '250-350克', '≤100克', '1个', '200-350克', "
        "'50-100克', '100-150克', '≤50克', '1-2次', '100克左右', '≤100克', '25-50克', '6-12克', "
        "'3(早):4(中):3(晚)')",
        "insert into qavo_ydfs (qavo_id, bianh, duanlfs, duanlcs, yundjg) "
        "values (1, 'A001', '太极拳,上楼梯', '2-4次', '一般')",
        "insert into qavo_shfs (qavo_id, bianh, shifxy, xiyzs, shifyj, meirjl) "
        "values (1, 'A001', '是', '20支以上', '是', '100')",
        "insert into qavo_tgjc (qavo_id, bianh, sheng, tiz, tizzs, yaow, shousy, shuzy, zongdgc, "
        "ganysz, gaomdzdb, dimdzdb, kongfxt, canhexsxt, tanghxhdb, xuens, zhifg_bc) values "
        "(1, 'A001', 1.72, 80, 27.04, 92, 140, 90, 6.2, 2.1, 1.0, 3.5, 5.8, 7.0, 5.9, '380', "
        "'轻度')",
    };
    QSqlQuery q(db);
    for (const char* s : statements) {
        if (!q.exec(QString::fromUtf8(s))) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return false;
        }
    }
    return true;
}

void runReport(benchmark::State& state, const QString& connection)
{
    ReportData data(connection);
    QString error;
    for (auto _ : state) {
        if (!data.LoadAssessment(QStringLiteral("A001"), 1, &error) ||
            !data.reopenSection(QStringLiteral("评估报告"), &error) ||
            !data.reportDatasets(&error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    QList<ConnectionSettings> engines;
    ConnectionSettings sqlite;
    sqlite.folder = dir.path();
    sqlite.databaseName = QStringLiteral("bench");
    engines << sqlite;
    if (qEnvironmentVariableIsSet("OVANTIS_TEST_PG_PORT")) {
        ConnectionSettings pg;
        pg.driver = QStringLiteral("postgres");
        pg.serverName = qEnvironmentVariable("OVANTIS_TEST_PG_HOST", QStringLiteral("127.0.0.1")) +
                        QLatin1Char(',') + qEnvironmentVariable("OVANTIS_TEST_PG_PORT");
        pg.userId = qEnvironmentVariable("OVANTIS_TEST_PG_USER", QStringLiteral("postgres"));
        pg.databaseName =
            QStringLiteral("bench_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        engines << pg;
    }

    QStringList connections;
    for (const ConnectionSettings& s : engines) {
        const QString name = s.isPostgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite");
        QString error;
        if (createDatabase(s, QStringLiteral("bench"), &error) != CreateResult::Created ||
            !openConnection(s, name, &error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(error));
            return 1;
        }
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!addAssessment(db))
            return 1;
        connections << name;
        benchmark::RegisterBenchmark(
            qPrintable(QStringLiteral("LoadAssessmentAndCompleteReport/") + name),
            [name](benchmark::State& st) { runReport(st, name); })
            ->Unit(benchmark::kMillisecond);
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
