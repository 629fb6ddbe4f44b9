// The export file as it lands on disk, on both engines: its bytes for a small population whose
// texts need quoting, an apostrophe or more than two bytes per character; a full disk or Cancel
// during the export keeps the earlier file and leaves nothing beside it; the file beside the
// target is readable by its owner only while the rows are written.

#include "EngineFixture.h"
#include "Export.h"
#include "FileFaults.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sys/stat.h>
#include <utility>

using namespace ovantis;
using namespace ovantis::stats;
using ovantis::test::EngineFixture;
using ovantis::test::modeOf;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString golden(const char* name)
{
    return QStringLiteral(OVANTIS_SOURCE_DIR "/tests/stats/fixtures/") + QLatin1String(name);
}

// The worksheet of an XLSX file, as the spreadsheet program reads it.
QByteArray sheetOf(const QString& path)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {"-p", path, "xl/worksheets/sheet1.xml"});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

// Everything in the folder, hidden files too.
QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

class ExportFiles : public EngineFixture
{
protected:
    ExportFiles() : EngineFixture(Setup().withConnection(QStringLiteral("test"))) {}

    void SetUp() override
    {
        EngineFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Texts a CSV must quote (comma, quote, line break), texts a spreadsheet would run as a
        // formula, a number with a sign (kept), characters outside the basic plane.
        exec("insert into qavo_jbxx (bianh, xingm, xingb, nianl, gongzdw, tongxdz, lianxfs, youj) "
             "values (?, ?, ?, ?, ?, ?, ?, ?)",
             {"C001", QStringLiteral("𠮷田,一"), QStringLiteral("男"), 45,
              QStringLiteral("单位\"甲\""), QStringLiteral("幸福路\r\n8号"),
              QStringLiteral("+8613800138000"), QStringLiteral("@home")});
        exec("insert into qavo_jbxx (bianh, xingm, xingb, nianl, gongzdw, lianxfs) "
             "values (?, ?, ?, ?, ?, ?)",
             {"C002", QStringLiteral("李二"), QStringLiteral("女"), 52, QStringLiteral("=1+2"),
              QStringLiteral(" -5.2")});
        visit(1, "C001", "2026-01-10T09:00:00", 150, 95, 26.5, QStringLiteral("=HYPERLINK(\"x\")"));
        visit(2, "C001", "2026-03-01T08:00:00", 120, 80, 22.0, QStringLiteral("高血压,糖尿病"));
        visit(3, "C002", "2026-02-15T23:59:59", QVariant(), QVariant(), QVariant(), QVariant());
    }

    void exec(const char* sql, const QVariantList& values)
    {
        QSqlQuery q(db());
        ASSERT_TRUE(q.prepare(QString::fromUtf8(sql))) << q.lastError().text().toStdString();
        for (const QVariant& v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    void visit(int id, const char* bh, const char* when, const QVariant& s, const QVariant& d,
               const QVariant& bmi, const QVariant& other)
    {
        const QDateTime at = QDateTime::fromString(QString::fromLatin1(when), Qt::ISODate);
        exec("insert into qavo_id (qavo_id, bianh, zhuangt, lurrq) values (?, ?, ?, ?)",
             {id, bh, QStringLiteral("结束"), at});
        exec("insert into qavo_tgjc (qavo_id, bianh, shousy, shuzy, tizzs) values (?, ?, ?, ?, ?)",
             {id, bh, s, d, bmi});
        exec("insert into qavo_mqzk (qavo_id, bianh, qitnr) values (?, ?, ?)", {id, bh, other});
        exec("insert into qavo_shfs (qavo_id, bianh, shifxy) values (?, ?, ?)",
             {id, bh, QStringLiteral("是")});
        for (const char* table : {"qavo_ssyy", "qavo_ydfs"})
            exec(QStringLiteral("insert into %1 (qavo_id, bianh) values (?, ?)")
                     .arg(QLatin1String(table))
                     .toUtf8()
                     .constData(),
                 {id, bh});
    }

    Criteria every() const
    {
        Criteria c;
        c.latestOnly = false;
        return c;
    }

    // Writes an earlier file at path.
    static void earlier(const QString& path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
};

} // namespace

// The bytes of both formats stay as they were when the file was built in memory: byte-order
// mark, quoting, apostrophes, CRLF; the worksheet's cells.
TEST_P(ExportFiles, BytesOfBothFormats)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("all.csv"), xlsx = dir.filePath("all.xlsx");
    ExportOutcome o = exportAssessments(db(), every(), csv, false);
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    EXPECT_EQ(o.rows, 3);
    const QByteArray expected = readAll(golden("export_plain.csv"));
    ASSERT_FALSE(expected.isEmpty());
    const QByteArray written = readAll(csv);
    const QList<QByteArray> want = expected.split('\n'), got = written.split('\n');
    for (qsizetype i = 0; i < std::min(want.size(), got.size()); ++i)
        ASSERT_EQ(got.at(i).toStdString(), want.at(i).toStdString()) << "line " << i + 1;
    EXPECT_EQ(written, expected);

    o = exportAssessments(db(), every(), xlsx, false);
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    EXPECT_EQ(sheetOf(xlsx), readAll(golden("export_plain_sheet1.xml")));
    EXPECT_EQ(entries(dir.path()), (QStringList{"all.csv", "all.xlsx"}));
}

// The cells of a CSV file (quoted fields may hold commas and line breaks), a list per line.
QList<QStringList> csvRows(const QByteArray& bytes)
{
    QList<QStringList> rows{{}};
    QString cell;
    bool quoted = false;
    const QString text = QString::fromUtf8(bytes.mid(3)); // after the byte-order mark
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"')
                cell += text.at(++i);
            else if (c == u'"')
                quoted = false;
            else
                cell += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            rows.last() << std::exchange(cell, QString());
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            rows.last() << std::exchange(cell, QString());
            rows << QStringList();
            ++i;
        } else {
            cell += c;
        }
    }
    if (rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

// Numbers go into the file as the database holds them, repeated ones too: a signed one stays a
// number, and zero and negative zero are told apart where the engine keeps the sign.
TEST_P(ExportFiles, NumbersAsTheDatabaseHoldsThem)
{
    const QVariantList weights{65.5, 0.0, -0.0, 65.5, -3.25, 0.1};
    const QVariantList pressures{120, -5, 0, 120, 7, 120};
    for (int k = 0; k < weights.size(); ++k) {
        visit(11 + k, "C002", "2026-04-01T08:00:00", pressures.at(k), 80, QVariant(), QVariant());
        exec("update qavo_tgjc set tiz = ? where qavo_id = ?", {weights.at(k), 11 + k});
    }
    QSqlQuery q(db());
    ASSERT_TRUE(q.exec("select tiz from qavo_tgjc where qavo_id = 13") && q.next());
    const QString negativeZero = std::signbit(q.value(0).toDouble()) ? "-0" : "0";

    QTemporaryDir dir;
    const QString csv = dir.filePath("all.csv");
    const ExportOutcome o = exportAssessments(db(), every(), csv, false);
    ASSERT_TRUE(o.ok) << o.error.toStdString();
    const QList<QStringList> rows = csvRows(readAll(csv));
    ASSERT_EQ(rows.size(), 1 + 3 + weights.size());
    const qsizetype weight = rows.at(0).indexOf(QStringLiteral("体重"));
    const qsizetype pressure = rows.at(0).indexOf(QStringLiteral("收缩压"));
    ASSERT_GE(weight, 0);
    ASSERT_GE(pressure, 0);
    const QStringList wantWeights{"65.5", "0", negativeZero, "65.5", "-3.25", "0.1"};
    const QStringList wantPressures{"120", "-5", "0", "120", "7", "120"};
    for (int k = 0; k < weights.size(); ++k) {
        const QStringList& row = rows.at(4 + k);
        ASSERT_EQ(row.size(), rows.at(0).size()) << "row " << k;
        EXPECT_EQ(row.at(0), QString::number(11 + k));
        EXPECT_EQ(row.at(weight), wantWeights.at(k)) << "row " << k;
        EXPECT_EQ(row.at(pressure), wantPressures.at(k)) << "row " << k;
    }
}

// A disk that fills up while the rows are written (the file size limit of the process acts as
// one) or Cancel after the last row keeps the earlier file as it was, leaves nothing beside it,
// and a full disk names the file and the reason.
TEST_P(ExportFiles, FullDiskOrCancelKeepsTheEarlierFile)
{
    for (const char* name : {"keep.csv", "keep.xlsx"}) {
        for (const bool full : {true, false}) {
            SCOPED_TRACE(std::string(name) + (full ? " full disk" : " cancelled"));
            QTemporaryDir dir;
            const QString path = dir.filePath(QString::fromLatin1(name));
            earlier(path);
            ExportOutcome o;
            if (full) {
                const ovantis::test::FileSizeLimit limit(1024);
                ASSERT_TRUE(limit.isSet());
                o = exportAssessments(db(), every(), path, false);
            } else {
                o = exportAssessments(db(), every(), path, false,
                                      [](qint64 done, qint64 total) { return done < total; });
            }
            EXPECT_FALSE(o.ok);
            EXPECT_EQ(o.cancelled, !full);
            if (full) {
                EXPECT_TRUE(o.error.contains(QString::fromLatin1(name))) << o.error.toStdString();
                EXPECT_TRUE(o.error.contains(QStringLiteral("文件超过系统允许的大小")))
                    << o.error.toStdString();
            }
            EXPECT_EQ(readAll(path), QByteArray("earlier"));
            EXPECT_EQ(entries(dir.path()), QStringList{QString::fromLatin1(name)});
        }
    }
}

// While the rows are written, the file beside the target, named or not yet named (the system may
// give it a name only when it replaces the target), is readable and writable by its owner only,
// also under a umask that lets anyone read, and the target is still the earlier file.
TEST_P(ExportFiles, FileBesideTheTargetIsOwnerOnlyWhileWritten)
{
    for (const char* name : {"open.csv", "open.xlsx"}) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(name));
        earlier(path);
        QStringList named;
        QList<int> modes; // of every file in the folder but the target, named or open
        QByteArray target;
        const mode_t previous = ::umask(0);
        const ExportOutcome o =
            exportAssessments(db(), every(), path, false, [&](qint64 done, qint64 total) {
                if (done != total)
                    return true;
                named = entries(dir.path());
                named.removeAll(QString::fromLatin1(name));
                for (const QString& n : named)
                    modes << modeOf(dir.filePath(n));
                for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList())
                    if (fd.symLinkTarget().startsWith(dir.path() + QLatin1Char('/')) &&
                        fd.symLinkTarget() != path)
                        modes << modeOf(fd.filePath());
                target = readAll(path);
                return true;
            });
        ::umask(previous);
        ASSERT_TRUE(o.ok) << o.error.toStdString();
        ASSERT_FALSE(modes.isEmpty());
        for (const int mode : modes)
            EXPECT_EQ(mode, 0600);
        for (const QString& n : named)
            EXPECT_TRUE(n.startsWith(QString::fromLatin1(name) + QLatin1Char('.')))
                << n.toStdString();
        EXPECT_EQ(target, QByteArray("earlier"));
        EXPECT_EQ(modeOf(path), 0600);
        EXPECT_EQ(entries(dir.path()), QStringList{QString::fromLatin1(name)});
    }
}

OVANTIS_ON_EVERY_ENGINE(ExportFiles);
