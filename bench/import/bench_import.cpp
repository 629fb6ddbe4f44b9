// The import of a company's annual check: a file of 2 000 rows (CSV and XLSX, twelve values
// each, by record number) read, previewed and imported into a register of 250 000 persons
// with one assessment each (half of them open, so half the rows fill an open assessment and
// half make a new one), on SQLite always and on PostgreSQL when OVANTIS_TEST_PG_PORT names a
// server. One run per figure: an import changes the register, so it is timed once.
//
//   build/bench/bench_import [--persons=250000] [--rows=2000]

#include "../support/BenchDatabases.h"
#include "Connection.h"
#include "DatabaseCreator.h"
#include "LabImport.h"
#include "Settings.h"
#include "TableFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>

using namespace ovantis;

namespace {

bool populate(QSqlDatabase& db, qint64 n, bool postgres)
{
    const QString rows = bench::numbers(n, postgres);
    const QStringList statements = {
        QStringLiteral("insert into qavo_jbxx (bianh, xingm, xingb, nianl, gongzdw) ") + rows +
            QStringLiteral("select 'P' || i, '姓名' || i, case when i % 2 = 0 then '男' else "
                           "'女' end, 20 + i % 60, '单位' || (i % 20) from n"),
        QStringLiteral("insert into qavo_id (qavo_id, bianh, id, zhuangt) ") + rows +
            QStringLiteral("select i, 'P' || i, 'P' || i, case when i % 2 = 0 then '评估' else "
                           "'结束' end from n"),
    };
    QStringList sections{QStringLiteral("qavo_mqzk"), QStringLiteral("qavo_ssyy"),
                         QStringLiteral("qavo_ydfs"), QStringLiteral("qavo_shfs")};
    QStringList all = statements;
    for (const QString& t : sections)
        all << QStringLiteral("insert into %1 (qavo_id, bianh) ").arg(t) + rows +
                   QStringLiteral("select i, 'P' || i from n");
    all << QStringLiteral("insert into qavo_tgjc (qavo_id, bianh, sheng, tiz, shousy, shuzy) ") +
               rows + QStringLiteral("select i, 'P' || i, 1.70, 65, 120, 80 from n");
    return bench::populate(db, all);
}

QStringList header()
{
    return {
        QStringLiteral("编号"),         QStringLiteral("身高"),     QStringLiteral("体重"),
        QStringLiteral("腰围"),         QStringLiteral("收缩压"),   QStringLiteral("舒张压"),
        QStringLiteral("总胆固醇"),     QStringLiteral("甘油三酯"), QStringLiteral("高密度脂蛋白"),
        QStringLiteral("低密度脂蛋白"), QStringLiteral("空腹血糖"), QStringLiteral("糖化血红蛋白"),
        QStringLiteral("血尿酸")};
}

QStringList row(int i, qint64 persons)
{
    // Spread over the register; the same height, weight and pressures as entered.
    const qint64 person = 1 + (qint64(i) * 104729) % persons;
    return {QStringLiteral("P%1").arg(person),
            QStringLiteral("1.70"),
            QStringLiteral("65"),
            QString::number(70 + i % 40),
            QStringLiteral("120"),
            QStringLiteral("80"),
            QString::number(3 + (i % 40) / 10.0),
            QString::number(0.5 + (i % 20) / 10.0) + QStringLiteral("mmol/L"),
            QString::number(0.8 + (i % 10) / 10.0),
            QString::number(2 + (i % 20) / 10.0),
            QString::number(4 + (i % 30) / 10.0),
            QString::number(4.5 + (i % 20) / 10.0),
            QString::number(200 + i % 300)};
}

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qint64 persons = 250000;
    int rows = 2000;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--persons=")))
            persons = a.mid(10).toLongLong();
        else if (a.startsWith(QLatin1String("--rows=")))
            rows = a.mid(7).toInt();
    }
    QTemporaryDir dir;
    QList<ConnectionSettings> engines{bench::sqliteSettings(dir.path(), QStringLiteral("import"))};
    if (const auto pg = bench::postgresSettings(QStringLiteral("bench_import_")))
        engines << *pg;

    // The file, as a laboratory's system writes it: CSV in UTF-8 with a byte-order mark.
    QString csv = header().join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (int i = 0; i < rows; ++i)
        csv += row(i, persons).join(QLatin1Char(',')) + QStringLiteral("\r\n");
    const QString csvPath = dir.filePath(QStringLiteral("annual.csv"));
    {
        QFile f(csvPath);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write("\xEF\xBB\xBF" + csv.toUtf8());
    }
    int rc = 0;
    for (const ConnectionSettings& s : engines) {
        const QString name = s.isPostgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite");
        QString error;
        if (!bench::createAndOpen(s, name, &error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(error));
            return 1;
        }
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            QElapsedTimer t;
            t.start();
            if (!populate(db, persons, s.isPostgres()))
                return 1;
            std::printf("%s: register of %lld persons made in %.1f s\n", qPrintable(name), persons,
                        seconds(t));

            t.restart();
            const auto sheet = import::readTableFile(csvPath, &error);
            const double read = seconds(t);
            if (!sheet) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            t.restart();
            import::ImportPlan plan;
            plan.fileName = QStringLiteral("annual.csv");
            if (!import::planImport(db, *sheet, import::automaticMapping(sheet->header), &plan,
                                    &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            const double preview = seconds(t);
            t.restart();
            import::ImportOutcome outcome;
            const auto result = import::applyImport(db, plan, {}, &outcome, &error);
            const double imported = seconds(t);
            if (result != import::ImportResult::Imported) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(error));
                rc = 1;
            }
            std::printf("%s: %d rows: read %.3f s, preview %.3f s (read + preview %.3f s), "
                        "import %.3f s (%d assessments, %d new, %d values)\n",
                        qPrintable(name), rows, read, preview, read + preview, imported,
                        outcome.changed, outcome.created, outcome.values);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        bench::dropDatabase(s);
    }
    return rc;
}
