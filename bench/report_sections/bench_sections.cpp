// The complete assessment report (24 pages of the shipped templates) of one realistic assessment
// written as PDF by `ovantis-report --pdf`, side by side with wkhtmltopdf on the equivalent HTML
// document: every page of the same prepared report as HTML (each text line, box, rule, the
// cover picture and the bar charts as inline SVG at their places). Both run as the separate
// programs they are and are timed as wall-clock time of one complete document.
//
//   bench/run-sections-bench      (builds, installs wkhtmltopdf, prints both medians and ratio)

#include "Connection.h"
#include "SectionComposer.h"
#include "Settings.h"
#include "TDM.h"
#include "analysis/TFrm_sjfx.h"
#include "analysis/TFrm_sjfxhc.h"
#include "widgets/ReportPreview.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

using namespace ovantis::report;
using namespace ovantis::composition;

namespace {

const QString kProgramDir = QStringLiteral(OVANTIS_PROGRAM_DIR);
const QString kReports = QStringLiteral(OVANTIS_SOURCE_DIR "/reports");

QByteArray coverJpeg()
{
    QImage image(1240, 1754, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, image.height());
    g.setColorAt(0, QColor(0xe6, 0xf0, 0xfa));
    g.setColorAt(1, QColor(0x7a, 0xa6, 0xd6));
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(255, 255, 255, 90));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPointF(200 + i * 180, 1400 - i * 60), 260 - i * 20, 260 - i * 20);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

bool insert(QSqlDatabase& db, const QString& table, const QVariantMap& values)
{
    QStringList columns, holders;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns << it.key();
        holders << u':' + it.key();
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                  .arg(table, columns.join(u','), holders.join(u',')));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bindValue(u':' + it.key(), it.value());
    if (!q.exec())
        std::fprintf(stderr, "%s: %s\n", qPrintable(table), qPrintable(q.lastError().text()));
    return q.isActive();
}

// A SQLite database made by ovantis-db with one man of 45 fully answered, a named centre and a
// stored cover picture.
bool makeDatabase(const QString& dir)
{
    QFile ini(dir + QStringLiteral("/inifile.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.write("[data]\nserver_name=\ndatabase_name=dwe_qavo\nUser ID=\nPassword=\ndriver=sqlite\n");
    ini.close();
    QProcess create;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OVANTIS_ADMIN_PASSWORD"), QStringLiteral("bench-pass"));
    create.setProcessEnvironment(env);
    create.start(kProgramDir + QStringLiteral("/ovantis-db"),
                 {QStringLiteral("create"), QStringLiteral("--settings"), ini.fileName()});
    if (!create.waitForFinished(60000) || create.exitCode() != 0)
        return false;

    bool ok = true;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(dir + QStringLiteral("/Data/dwe_qavo.db"));
        if (!db.open())
            return false;
        const QString bh = QStringLiteral("A001");
        const QVariantMap key{{"bianh", bh}, {"qavo_id", 1}};
        auto with = [&](QVariantMap m) {
            m.insert(key);
            return m;
        };
        ok = insert(db, QStringLiteral("qavo_jbxx"),
                    {{"bianh", bh},
                     {"xingm", "张三"},
                     {"xingb", "男"},
                     {"zunc", "先生"},
                     {"nianl", 45},
                     {"zhiy", "干部"},
                     {"gongzdw", "某单位"},
                     {"lurrq", "2026-03-05 09:30:00"}}) &&
             insert(db, QStringLiteral("qavo_id"), with({{"zhuangt", "评估"}})) &&
             insert(db, QStringLiteral("qavo_mqzk"),
                    with({{"gaoxy", "高血压"}, {"jiazs_nzz", "父"}, {"guanxb", "0"}})) &&
             insert(db, QStringLiteral("qavo_ssyy"),
                    with({{"zufsbl", "主食为辅"},
                          {"douzpsrl", "偶尔吃"},
                          {"naizpsrl", "不吃"},
                          {"meitsc", "100-200克"},
                          {"meitsg", "≤100克"},
                          {"meitjd", "2个"},
                          {"meitzyr", "200-350克"},
                          {"meityxb", "<50克"},
                          {"meitjye", "200-500克"},
                          {"meitgr", "≤50克"},
                          {"meitjl", "不吃"},
                          {"meitbj", "100-250克"},
                          {"meitgj", "≤100克"},
                          {"meitzwy", ">50克"},
                          {"meitsy", "6-12克"},
                          {"meitjcfp", "偶尔吃早餐"}})) &&
             insert(db, QStringLiteral("qavo_ydfs"),
                    with({{"meizgzts", "5"},
                          {"chuxfs", "乘车或驾车"},
                          {"zuozsj", "4-6小时"},
                          {"duanlfs", "散步,一般家务,乘车"},
                          {"duanlcs", "≤2次"},
                          {"duanlsj", "5-15分钟"},
                          {"yundjg", "一般"}})) &&
             insert(db, QStringLiteral("qavo_shfs"),
                    with({{"shifxy", "是"},
                          {"xiyzs", "20支以上"},
                          {"shifyj", "是"},
                          {"meirjl", "100"}})) &&
             insert(db, QStringLiteral("qavo_tgjc"),
                    with({{"sheng", 1.72},
                          {"tiz", 80},
                          {"tizzs", 27.04},
                          {"yaow", 92},
                          {"shousy", 140},
                          {"shuzy", 90},
                          {"zongdgc", 6.2},
                          {"ganysz", 2.1},
                          {"gaomdzdb", 1.0},
                          {"dimdzdb", 3.5},
                          {"kongfxt", 5.8},
                          {"canhexsxt", 7.0},
                          {"xuens", "380"},
                          {"zhifg_bc", "轻度"}})) &&
             insert(db, QStringLiteral("sys_bgfm"), {{"tup_id", 1}, {"beijtp", coverJpeg()}});
        // 100 further persons B001..B100 with the same answers, for the batch benchmark
        for (const char* table : {"qavo_jbxx", "qavo_id", "qavo_mqzk", "qavo_ssyy", "qavo_ydfs",
                                  "qavo_shfs", "qavo_tgjc"}) {
            QStringList columns;
            QSqlQuery info(QStringLiteral("pragma table_info(%1)").arg(QLatin1String(table)), db);
            while (info.next())
                columns << info.value(1).toString();
            QStringList values = columns;
            values.replaceInStrings(QRegularExpression(QStringLiteral("^bianh$")),
                                    QStringLiteral("'B' || substr('00' || n, -3)"));
            values.replaceInStrings(QRegularExpression(QStringLiteral("^qavo_id$")),
                                    QStringLiteral("1 + n"));
            QSqlQuery copy(db);
            ok = ok &&
                 copy.exec(QStringLiteral("with recursive k(n) as (select 1 union all select "
                                          "n + 1 from k where n < 100) insert into %1 (%2) "
                                          "select %3 from %1, k where bianh = 'A001'")
                               .arg(QLatin1String(table), columns.join(u','), values.join(u',')));
            if (copy.lastError().isValid())
                std::fprintf(stderr, "%s: %s\n", table, qPrintable(copy.lastError().text()));
        }
        QSqlQuery q(db);
        ok = ok &&
             q.exec(QStringLiteral("update qavo_pgzx set danwmc='北京健康评估中心', "
                                   "dizl='北京市海淀区学院路38号', beiz='咨询电话 010-62345678'"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return ok;
}

QString css(const QColor& c)
{
    return c.isValid() && c.alpha() > 0 ? c.name() : QStringLiteral("transparent");
}

QString mm(double v)
{
    return QString::number(v, 'f', 2) + QStringLiteral("mm");
}

// The prepared pages as one HTML document of absolutely placed items, A4 pages without margins.
QString htmlOf(const Report& report, const QString& dir)
{
    QString h = QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
        "body{margin:0} .page{position:relative;width:210mm;height:297mm;overflow:hidden;"
        "page-break-after:always} .page div,.page img,.page svg{position:absolute} "
        ".t{white-space:pre;line-height:1}</style></head><body>\n");
    int images = 0;
    for (int i = 0; i < report.pageCount(); ++i) {
        h += QStringLiteral("<div class=\"page\">\n");
        for (const DisplayItem& d : report.page(i).items) {
            const QRectF r = d.rect;
            const QString box = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                                    .arg(mm(r.x()), mm(r.y()), mm(r.width()), mm(r.height()));
            switch (d.kind) {
            case DisplayItem::Kind::Text: {
                if (d.fill.isValid() || d.borderPt > 0)
                    h += QStringLiteral("<div style=\"%1background:%2;border:%3pt solid %4;"
                                        "box-sizing:border-box\"></div>\n")
                             .arg(box, css(d.fill))
                             .arg(d.borderPt)
                             .arg(css(d.borderColor));
                const QFontMetricsF fm(d.font);
                const double ascentMm = fm.ascent() / LayoutUnitsPerMm;
                const double sizeMm = d.font.pixelSize() / LayoutUnitsPerMm;
                for (const TextLine& line : d.lines)
                    h += QStringLiteral("<div class=\"t\" style=\"left:%1;top:%2;font-family:'%3';"
                                        "font-size:%4;font-weight:%5;color:%6\">%7</div>\n")
                             .arg(mm(line.baseline.x() / LayoutUnitsPerMm),
                                  mm(line.baseline.y() / LayoutUnitsPerMm - ascentMm),
                                  d.font.family(), mm(sizeMm),
                                  d.font.bold() ? QStringLiteral("bold") : QStringLiteral("normal"),
                                  css(d.color), line.text.toHtmlEscaped());
                break;
            }
            case DisplayItem::Kind::Rect:
                h += QStringLiteral("<div style=\"%1background:%2;border:%3pt solid %4;"
                                    "border-radius:%5;box-sizing:border-box\"></div>\n")
                         .arg(box, css(d.fill))
                         .arg(d.penPt)
                         .arg(css(d.penColor), mm(d.radiusMm));
                break;
            case DisplayItem::Kind::Line:
                h += QStringLiteral("<svg style=\"left:0;top:0\" width=\"210mm\" height=\"297mm\" "
                                    "viewBox=\"0 0 210 297\"><line x1=\"%1\" y1=\"%2\" x2=\"%3\" "
                                    "y2=\"%4\" stroke=\"%5\" stroke-width=\"%6\"/></svg>\n")
                         .arg(d.lineMm.x1())
                         .arg(d.lineMm.y1())
                         .arg(d.lineMm.x2())
                         .arg(d.lineMm.y2())
                         .arg(css(d.penColor))
                         .arg(d.penPt * 25.4 / 72);
                break;
            case DisplayItem::Kind::Image: {
                const QString file = QStringLiteral("image%1.jpg").arg(images++);
                d.image.image().save(dir + u'/' + file, "JPEG", 85);
                h += QStringLiteral("<img src=\"%1\" style=\"%2\">\n").arg(file, box);
                break;
            }
            case DisplayItem::Kind::Chart: {
                const ChartData& c = *d.chart;
                QString svg = QStringLiteral("<svg style=\"%1\" viewBox=\"0 0 %2 %3\">")
                                  .arg(box)
                                  .arg(r.width())
                                  .arg(r.height());
                const double plotH = r.height() - 12,
                             n = double(std::max<size_t>(1, c.bars.size()));
                const double span = c.axisMax - c.axisMin;
                for (size_t b = 0; b < c.bars.size(); ++b) {
                    const double x = 12 + (r.width() - 14) * b / n, w = (r.width() - 14) / n * 0.6;
                    const double bh = span > 0 ? plotH * (c.bars[b].value - c.axisMin) / span : 0;
                    svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" "
                                          "fill=\"%5\"/><text x=\"%6\" y=\"%7\" font-size=\"3\">%8"
                                          "</text>")
                               .arg(x)
                               .arg(4 + plotH - bh)
                               .arg(w)
                               .arg(bh)
                               .arg(css(c.bars[b].color))
                               .arg(x)
                               .arg(r.height() - 3)
                               .arg(c.bars[b].label.toHtmlEscaped());
                }
                h += svg + QStringLiteral("</svg>\n");
                break;
            }
            }
        }
        h += QStringLiteral("</div>\n");
    }
    return h + QStringLiteral("</body></html>\n");
}

struct Setup
{
    QTemporaryDir dir;
    QString ini, html, error;
    int pages = 0;
};

Setup& setup()
{
    static Setup s = [] {
        Setup s;
        // OVANTIS_BENCH_KEEP_DB keeps the database folder for profiling by hand
        s.dir.setAutoRemove(!qEnvironmentVariableIsSet("OVANTIS_BENCH_KEEP_DB"));
        if (qEnvironmentVariableIsSet("OVANTIS_BENCH_KEEP_DB"))
            std::fprintf(stderr, "database folder: %s\n", qPrintable(s.dir.path()));
        if (!makeDatabase(s.dir.path())) {
            s.error = QStringLiteral("the database could not be made");
            return s;
        }
        s.ini = s.dir.filePath(QStringLiteral("inifile.ini"));
        return s;
    }();
    return s;
}

// The same report, prepared in this process, as the HTML document for wkhtmltopdf (made when
// first needed, so that the analysis window's first click below is measured cold).
Setup& setupWithHtml()
{
    Setup& s = setup();
    if (!s.error.isEmpty() || !s.html.isEmpty())
        return s;
    QString error;
    if (!ovantis::openConnection(ovantis::ConnectionSettings::load(s.ini), QStringLiteral("bench"),
                                 &error)) {
        s.error = error;
        return s;
    }
    {
        const auto composed = composeSection(QStringLiteral("bench"), kReports,
                                             QStringLiteral("A001"), 1, QStringLiteral("评估报告"));
        if (!composed.report) {
            s.error = composed.error;
        } else {
            s.pages = composed.report->pageCount();
            s.html = s.dir.filePath(QStringLiteral("report.html"));
            QFile f(s.html);
            f.open(QIODevice::WriteOnly);
            f.write(htmlOf(*composed.report, s.dir.path()).toUtf8());
        }
        QSqlDatabase::database(QStringLiteral("bench"), false).close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return s;
}

// Runs a program and waits for it; its peak resident set in KiB and the processor time it used
// (user and system, in ms) from wait4. The processor time is steadier than wall time on a
// machine that others use at the same time.
bool spawnAndWait(const QString& program, const QStringList& args, long* maxRssKiB,
                  double* cpuMs = nullptr)
{
    std::vector<QByteArray> bytes{program.toLocal8Bit()};
    for (const QString& a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    *maxRssKiB = usage.ru_maxrss;
    if (cpuMs)
        *cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs a program once per iteration; counters: its processor time and peak resident set.
bool timeProgram(benchmark::State& state, const QString& program, const QStringList& args)
{
    double cpu = 0;
    long peak = 0;
    for (auto _ : state) {
        long rss = 0;
        double ms = 0;
        if (!spawnAndWait(program, args, &rss, &ms))
            return false;
        cpu += ms;
        peak = std::max(peak, rss);
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["peak_RSS_MiB"] = double(peak) / 1024.0;
    return true;
}

void BM_OvantisReportPdfCommand(benchmark::State& state)
{
    Setup& s = setupWithHtml();
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    const QString out = s.dir.filePath(QStringLiteral("ovantis.pdf"));
    const QStringList args{QStringLiteral("--settings"), s.ini,
                           QStringLiteral("--reports"),  kReports,
                           QStringLiteral("--bianh"),    QStringLiteral("A001"),
                           QStringLiteral("--pdf"),      out};
    if (!timeProgram(state, kProgramDir + QStringLiteral("/ovantis-report"), args)) {
        state.SkipWithError("ovantis-report failed");
        return;
    }
    state.counters["pages"] = s.pages;
    state.counters["pdf_KiB"] = double(QFileInfo(out).size()) / 1024.0;
}

// ovantis-report --json, the start, connection and analysis that every run of the tool pays
// (bench/profile-report-json splits it by stage).
void BM_OvantisReportJson(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    const QStringList args{QStringLiteral("--settings"), s.ini, QStringLiteral("--bianh"),
                           QStringLiteral("A001"), QStringLiteral("--json")};
    if (!timeProgram(state, kProgramDir + QStringLiteral("/ovantis-report"), args))
        state.SkipWithError("ovantis-report failed");
}

void BM_WkhtmltopdfSectionsHtml(benchmark::State& state)
{
    Setup& s = setupWithHtml();
    const QString program = QStandardPaths::findExecutable(QStringLiteral("wkhtmltopdf"));
    if (!s.error.isEmpty() || program.isEmpty()) {
        state.SkipWithError(s.error.isEmpty() ? "wkhtmltopdf is not installed"
                                              : s.error.toStdString().c_str());
        return;
    }
    const QString out = s.dir.filePath(QStringLiteral("wkhtmltopdf.pdf"));
    const QStringList args{QStringLiteral("--quiet"),
                           QStringLiteral("--enable-local-file-access"),
                           QStringLiteral("--page-size"),
                           QStringLiteral("A4"),
                           QStringLiteral("-T"),
                           QStringLiteral("0"),
                           QStringLiteral("-B"),
                           QStringLiteral("0"),
                           QStringLiteral("-L"),
                           QStringLiteral("0"),
                           QStringLiteral("-R"),
                           QStringLiteral("0"),
                           s.html,
                           out};
    if (!timeProgram(state, program, args)) {
        state.SkipWithError("wkhtmltopdf failed");
        return;
    }
    state.counters["pages"] = s.pages;
    state.counters["pdf_KiB"] = double(QFileInfo(out).size()) / 1024.0;
    if (qEnvironmentVariableIsSet("OVANTIS_BENCH_KEEP"))
        for (const char* name : {"ovantis.pdf", "wkhtmltopdf.pdf", "report.html"})
            QFile::copy(s.dir.filePath(QLatin1String(name)),
                        qEnvironmentVariable("OVANTIS_BENCH_KEEP") + u'/' + QLatin1String(name));
}

// One ovantis-report --pdf over state.range(0) persons (B001...), one file each. Throughput
// against wkhtmltopdf: the wkhtmltopdf median of one document times the persons, divided by
// this time. peak_RSS_MiB is the process's peak resident set over the whole batch.
void BM_OvantisReportPdfBatch(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    const int persons = int(state.range(0));
    QStringList bhs;
    for (int i = 1; i <= persons; ++i)
        bhs << QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0'));
    const QString out = s.dir.filePath(QStringLiteral("batch%1").arg(persons));
    const QStringList args{
        QStringLiteral("--settings"), s.ini,          QStringLiteral("--reports"), kReports,
        QStringLiteral("--bianh"),    bhs.join(u','), QStringLiteral("--pdf"),     out};
    long peak = 0;
    for (auto _ : state) {
        long rss = 0;
        if (!spawnAndWait(kProgramDir + QStringLiteral("/ovantis-report"), args, &rss)) {
            state.SkipWithError("ovantis-report failed");
            return;
        }
        peak = std::max(peak, rss);
    }
    state.counters["persons"] = persons;
    state.counters["ms_per_report"] =
        benchmark::Counter(double(persons) / 1000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
    state.counters["peak_RSS_MiB"] = double(peak) / 1024.0;
}

// Resident set of this process in MiB (VmRSS, or VmHWM for the peak) from /proc/self/status.
double residentMiB(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// What the analysis window does after the click on "评估报告": compute the sections, prepare
// the 24 pages, paint the first page at 100 % (A4 at 96 dpi) as the page view does. The first
// iteration is the first click of a session (fonts, templates and shaping caches cold, when
// this benchmark runs first in its process); its time is the counter first_click_ms. RSS_MiB: the
// process with the complete report prepared and every page painted once, as the preview holds it.
void BM_CompleteReportFirstPageInProcess(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    QString error;
    if (!ovantis::openConnection(ovantis::ConnectionSettings::load(s.ini),
                                 QStringLiteral("preview"), &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    double first = -1;
    std::unique_ptr<Report> kept;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto composed = composeSection(QStringLiteral("preview"), kReports, QStringLiteral("A001"),
                                       1, QStringLiteral("评估报告"));
        if (!composed.report || composed.report->pageCount() == 0) {
            state.SkipWithError("the complete report could not be composed");
            return;
        }
        QImage sheet(794, 1123, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        {
            QPainter p(&sheet);
            composed.report->paintPage(p, 0, QRectF(0, 0, 794, 1123));
        }
        if (first < 0)
            first = clock.nsecsElapsed() / 1e6;
        kept = std::move(composed.report);
    }
    for (int i = 1; kept && i < kept->pageCount(); ++i) {
        QImage sheet(794, 1123, QImage::Format_RGB32);
        QPainter p(&sheet);
        kept->paintPage(p, i, QRectF(0, 0, 794, 1123));
    }
    state.counters["first_click_ms"] = first;
    state.counters["RSS_MiB"] = residentMiB("VmRSS:");
    state.counters["peak_RSS_MiB"] = residentMiB("VmHWM:");
    kept.reset();
    QSqlDatabase::database(QStringLiteral("preview"), false).close();
    QSqlDatabase::removeDatabase(QStringLiteral("preview"));
}

// The analysis window as the operator uses it: the person's assessment is loaded, 评估报告 is
// chosen and the composition dialog's 确定 clicked; timed until the preview has painted the
// first page. The first click of the process (fonts, templates and pictures read for the first
// time) is reported apart from the later ones.
void BM_AnalysisWindowFirstPage(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    ovantis::TDM dm;
    QString error;
    if (!dm.open(ovantis::ConnectionSettings::load(s.ini), &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    ovantis::gui::TFrm_sjfx::setReportsFolder(kReports);
    auto window = std::make_unique<ovantis::gui::TFrm_sjfx>(dm);
    window->resize(1366, 700);
    window->show();
    window->takeAssessment(QStringLiteral("A001"), 1, QString());
    QCoreApplication::processEvents();
    double first = -1;
    for (auto _ : state) {
        ovantis::gui::TFrm_sjfxhc dialog(window.get(), QStringLiteral("评估报告"), window.get());
        QElapsedTimer clock;
        clock.start();
        dialog.Myspb_qdClick();
        const QPixmap shown = window->frxPreview1()->grab();
        benchmark::DoNotOptimize(shown);
        if (first < 0)
            first = clock.nsecsElapsed() / 1e6;
        if (window->frxPreview1()->pageCount() != 24) {
            state.SkipWithError("the complete report did not come up in the preview");
            return;
        }
    }
    state.counters["first_click_ms"] = first;
    state.counters["peak_RSS_MiB"] = residentMiB("VmHWM:");
    window.reset();
    dm.close();
}

} // namespace

BENCHMARK(BM_AnalysisWindowFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CompleteReportFirstPageInProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_OvantisReportPdfBatch)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_OvantisReportJson)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_OvantisReportPdfCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WkhtmltopdfSectionsHtml)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
