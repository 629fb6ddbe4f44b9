// A 24-page assessment report (cover with background picture, page frame, a results table and
// advice prose on every page, bar charts on five pages) prepared and written to PDF by our
// engine, side by side with wkhtmltopdf rendering the equivalent HTML document (the same texts,
// tables, cover picture and charts as inline SVG). Both are timed as wall-clock time of one
// complete document; wkhtmltopdf runs as the separate program it is.
//
//   build/bench/bench_report --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "Jpeg.h"
#include "Report.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace ovantis::report;

namespace {

constexpr int Pages = 24;
constexpr int ChartPages[] = {5, 9, 12, 17, 20};

const QStringList kItems{
    QStringLiteral("身高"),     QStringLiteral("体重"),         QStringLiteral("体重指数"),
    QStringLiteral("腰围"),     QStringLiteral("收缩压"),       QStringLiteral("舒张压"),
    QStringLiteral("空腹血糖"), QStringLiteral("餐后血糖"),     QStringLiteral("总胆固醇"),
    QStringLiteral("甘油三酯"), QStringLiteral("高密度脂蛋白"), QStringLiteral("低密度脂蛋白")};
const QStringList kFields{
    QStringLiteral("sheng"),   QStringLiteral("tiz"),       QStringLiteral("tizzs"),
    QStringLiteral("yaow"),    QStringLiteral("shousy"),    QStringLiteral("shuzy"),
    QStringLiteral("kongfxt"), QStringLiteral("canhexsxt"), QStringLiteral("zongdgc"),
    QStringLiteral("ganysz"),  QStringLiteral("gaomdzdb"),  QStringLiteral("dimdzdb")};
const QStringList kParts{QStringLiteral("第一部分"), QStringLiteral("第二部分"),
                         QStringLiteral("第三部分"), QStringLiteral("第四部分"),
                         QStringLiteral("第五部分"), QStringLiteral("第六部分"),
                         QStringLiteral("第七部分"), QStringLiteral("第八部分"),
                         QStringLiteral("第九部分"), QStringLiteral("第十部分")};

QString advice()
{
    return QStringLiteral("合理膳食、适量运动、戒烟限酒、心理平衡是健康的四大基石。高血压、糖尿病和"
                          "血脂异常等慢性病"
                          "的发生与生活方式密切相关，通过改变不良的生活习惯，可以有效降低发病的危险"
                          "。建议每日摄入"
                          "谷类二百五十至四百克，蔬菜三百至五百克，水果二百至三百五十克，每周进行五"
                          "次以上中等强度"
                          "的有氧运动，每次三十分钟以上；控制食盐每日不超过六克，保持理想体重，定期"
                          "复查各项指标。")
        .repeated(2);
}

struct Document
{
    QTemporaryDir dir;
    QByteArray cover;
    DataRegistry data;
    QString templatePath;
    QString htmlPath;
};

QByteArray coverJpeg()
{
    QImage image(1240, 1754, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, image.height());
    g.setColorAt(0, QColor(0xd8, 0xe8, 0xf6));
    g.setColorAt(1, QColor(0x5a, 0x8f, 0xc6));
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(255, 255, 255, 90));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPointF(200 + i * 180, 1400 - i * 60), 260 - i * 20, 260 - i * 20);
    p.end();
    return encodeJpeg(image, 85);
}

void write(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(text.toUtf8());
}

QString xmlEscape(QString s)
{
    return s.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"));
}

void fillData(DataRegistry& data)
{
    auto add = [&](const QString& name, const QList<DataSource::Row>& rows) {
        auto s = std::make_shared<DataSource>(name);
        s->setRows(rows);
        data.add(s);
    };
    add(QStringLiteral("frxDB_jbxx"), {{{"bianh", QStringLiteral("A0007")},
                                        {"xingm", QStringLiteral("欧阳文方")},
                                        {"xingb", QStringLiteral("女")},
                                        {"nianl", 52},
                                        {"gongzdw", QStringLiteral("月湖区人民医院")},
                                        {"lrrq", QStringLiteral("2026-12-15")}}});
    add(QStringLiteral("frxDB_dw"), {{{"danwmc", QStringLiteral("方圆健康管理中心")},
                                      {"dizl", QStringLiteral("人民路18号力行大厦")},
                                      {"beiz", QStringLiteral("本报告仅供参考")}}});
    DataSource::Row exam, judge;
    const double values[] = {1.62, 68.5, 26.1, 86, 142, 91, 6.4, 9.8, 5.9, 2.1, 1.02, 3.4};
    for (int i = 0; i < kFields.size(); ++i) {
        exam.insert(kFields[i], values[i]);
        judge.insert(QStringLiteral("pd_") + kFields[i],
                     i % 3 ? QStringLiteral("正常") : QStringLiteral("偏高"));
    }
    add(QStringLiteral("frxDB_jbxx_tgjc"), {exam});
    add(QStringLiteral("frxDB_ckzpd_pd"), {judge});
    QList<DataSource::Row> bars;
    for (int i = 0; i < 8; ++i)
        bars.append(
            {{"mingc", QStringLiteral("等级%1").arg(i + 1)}, {"zhis", 1 + (i * 7) % 5 + i * 0.3}});
    add(QStringLiteral("frxDB_chart"), bars);
}

// Our template: frame.xml + report.xml with the 24 pages.
QString makeTemplate(const QString& dir)
{
    write(dir + QStringLiteral("/frame.xml"),
          QStringLiteral(R"(<report><frame name="std" header="30" footer="17">
  <rect x="118" y="10" w="82" h="19" radius="3" line="0.75"/>
  <text x="120" y="11.5" w="40" h="5" size="9pt">编号：[frxDB_jbxx."bianh"]</text>
  <text x="160" y="11.5" w="40" h="5" size="9pt">姓名：[frxDB_jbxx."xingm"]</text>
  <text x="120" y="17" w="40" h="5" size="9pt">性别：[frxDB_jbxx."xingb"]</text>
  <text x="160" y="17" w="40" h="5" size="9pt">年龄：[frxDB_jbxx."nianl"]</text>
  <text x="120" y="22.5" w="78" h="5" size="9pt">时间：[frxDB_jbxx."lrrq"]</text>
  <line x1="10" y1="37" x2="200" y2="37" width="1.5"/>
  <line x1="10" y1="268" x2="200" y2="268" width="1.5"/>
  <text x="10" y="270" w="80" h="5" size="9pt">[frxDB_dw."danwmc"]</text>
  <text x="10" y="275.5" w="80" h="5" size="9pt">[frxDB_dw."dizl"]</text>
  <text x="90" y="270" w="60" h="10" size="9pt" align="center" valign="center">[frxDB_dw."beiz"]</text>
  <text x="150" y="270" w="50" h="10" size="9pt" align="right" valign="center">第 [Page#] 页</text>
</frame></report>)"));
    QString xml = QStringLiteral(R"(<report><include file="frame.xml"/>
<page name="Page1"><picture name="Pic_fm" x="0" y="0" w="210" h="297"/>
  <text x="10" y="60" w="190" h="30" font="方正大黑简体" size="73px" spacing="4" align="center">Ovantis</text>
  <rect x="55" y="150" w="100" h="44" radius="4" line="1" fill="#ffffff"/>
  <text x="62" y="155" w="90" h="8" size="12pt">编号：[frxDB_jbxx."bianh"]</text>
  <text x="62" y="164" w="90" h="8" size="12pt">姓名：[frxDB_jbxx."xingm"]</text>
  <text x="62" y="173" w="90" h="8" size="12pt">年龄：[frxDB_jbxx."nianl"]</text>
  <text x="62" y="182" w="90" h="8" size="12pt">单位：[frxDB_jbxx."gongzdw"]</text>
  <text x="10" y="250" w="190" h="12" font="黑体" size="27px" align="center">[frxDB_dw."danwmc"]</text>
</page>
)");
    for (int page = 2; page <= Pages; ++page) {
        xml += QStringLiteral("<page name=\"P%1\" frame=\"std\">\n").arg(page);
        xml += QStringLiteral("<text x=\"10\" y=\"40\" w=\"100\" h=\"9\" font=\"黑体\" "
                              "size=\"24px\" bold=\"true\">%1</text>\n")
                   .arg(kParts[(page - 2) * 10 / (Pages - 1)]);
        xml += QStringLiteral("<text x=\"10\" y=\"49\" w=\"190\" h=\"8\" font=\"黑体\" "
                              "size=\"14pt\">个人健康信息清单(%1)</text>\n")
                   .arg(page);
        xml += QStringLiteral(
            "<table x=\"10\" y=\"60\" columns=\"45,35,60,50\" rows=\"7*13\" size=\"10pt\">\n");
        const QStringList heads{QStringLiteral("检查项目"), QStringLiteral("结果"),
                                QStringLiteral("参考范围"), QStringLiteral("判断")};
        for (int c = 0; c < 4; ++c)
            xml += QStringLiteral("<cell row=\"0\" col=\"%1\" bold=\"true\" fill=\"#e8eef6\" "
                                  "align=\"center\">%2</cell>\n")
                       .arg(c)
                       .arg(heads[c]);
        for (int r = 0; r < kItems.size(); ++r) {
            xml += QStringLiteral("<cell row=\"%1\" col=\"0\">%2</cell>").arg(r + 1).arg(kItems[r]);
            xml += QStringLiteral("<cell row=\"%1\" col=\"1\" "
                                  "align=\"center\">[frxDB_jbxx_tgjc.\"%2\":0.0#]</cell>")
                       .arg(r + 1)
                       .arg(kFields[r]);
            xml += QStringLiteral("<cell row=\"%1\" col=\"2\">%2</cell>")
                       .arg(r + 1)
                       .arg(xmlEscape(QStringLiteral("3.90-6.10mmol/L")));
            xml += QStringLiteral("<cell row=\"%1\" col=\"3\" "
                                  "align=\"center\">[frxDB_ckzpd_pd.\"pd_%2\"]</cell>\n")
                       .arg(r + 1)
                       .arg(kFields[r]);
        }
        xml += QStringLiteral("</table>\n");
        const bool chart =
            std::find(std::begin(ChartPages), std::end(ChartPages), page) != std::end(ChartPages);
        if (chart)
            xml += QStringLiteral("<chart x=\"10\" y=\"155\" w=\"190\" h=\"75\" "
                                  "dataset=\"frxDB_chart\" category=\"mingc\" "
                                  "value=\"zhis\" marks=\"true\" max=\"5\" title=\"评估情况\"/>\n");
        xml += QStringLiteral("<text x=\"10\" y=\"%1\" w=\"190\" h=\"30\" size=\"10.5pt\" "
                              "grow=\"true\">%2</text>\n")
                   .arg(chart ? 233 : 155)
                   .arg(advice());
        xml += QStringLiteral("</page>\n");
    }
    xml += QStringLiteral("</report>\n");
    const QString path = dir + QStringLiteral("/report.xml");
    write(path, xml);
    return path;
}

QString svgChart()
{
    QString svg = QStringLiteral(
        "<svg width=\"190mm\" height=\"75mm\" viewBox=\"0 0 190 75\" "
        "xmlns=\"http://www.w3.org/2000/svg\">"
        "<rect width=\"190\" height=\"75\" fill=\"white\"/>"
        "<text x=\"95\" y=\"6\" font-size=\"3.5\" text-anchor=\"middle\">评估情况</text>");
    const char* colors[] = {"#e8413c", "#3b7dd8", "#f2b705", "#4caf50",
                            "#9c4dcc", "#ff8c1a", "#1fa8a8", "#d84c8a"};
    for (int i = 0; i < 8; ++i) {
        const double v = std::min(5.0, 1 + (i * 7) % 5 + i * 0.3);
        const double h = v / 5 * 55;
        svg += QStringLiteral(
                   "<rect x=\"%1\" y=\"%2\" width=\"13\" height=\"%3\" fill=\"%4\"/>"
                   "<text x=\"%5\" y=\"%6\" font-size=\"3\" text-anchor=\"middle\">%7</text>"
                   "<text x=\"%5\" y=\"72\" font-size=\"3\" text-anchor=\"middle\">等级%8</text>")
                   .arg(15 + i * 22)
                   .arg(65 - h)
                   .arg(h)
                   .arg(QLatin1String(colors[i]))
                   .arg(21.5 + i * 22)
                   .arg(63 - h)
                   .arg(v)
                   .arg(i + 1);
    }
    return svg + QStringLiteral("<line x1=\"12\" y1=\"65\" x2=\"188\" y2=\"65\" stroke=\"black\" "
                                "stroke-width=\"0.3\"/></svg>");
}

// The same document as HTML, one A4 sheet per page.
QString makeHtml(const QString& dir)
{
    QString h = QStringLiteral(R"(<!DOCTYPE html><html><head><meta charset="utf-8"><style>
body { margin: 0; font-family: "WenQuanYi Zen Hei"; font-size: 10.5pt; }
.page { position: relative; width: 190mm; height: 277mm; page-break-after: always; overflow: hidden; }
.cover { width: 210mm; height: 297mm; margin: -10mm; background: url(cover.jpg); background-size: 210mm 297mm; }
.box { position: absolute; right: 0; top: 0; width: 80mm; border: 0.75pt solid black; border-radius: 3mm; font-size: 9pt; padding: 1mm; }
.rule { position: absolute; left: 0; width: 190mm; border-top: 1.5pt solid black; }
.foot { position: absolute; left: 0; top: 260mm; width: 190mm; font-size: 9pt; }
h1 { font-family: "WenQuanYi Micro Hei"; font-size: 24px; margin: 0; position: absolute; top: 30mm; }
h2 { font-family: "WenQuanYi Micro Hei"; font-size: 14pt; font-weight: normal; margin: 0; position: absolute; top: 39mm; }
table { position: absolute; top: 50mm; border-collapse: collapse; font-size: 10pt; }
td { border: 0.5pt solid black; height: 6.3mm; padding: 0 1mm; }
.advice { position: absolute; width: 190mm; }
.chart { position: absolute; top: 145mm; }
</style></head><body>
<div class="page cover"><div style="position:absolute; top:60mm; width:210mm; text-align:center; font-size:73px; letter-spacing:4mm; font-family:'WenQuanYi Micro Hei'">Ovantis</div>
<div style="position:absolute; left:55mm; top:150mm; width:100mm; background:white; border:1pt solid black; border-radius:4mm; font-size:12pt; padding:3mm">
编号：A0007<br>姓名：欧阳文方<br>年龄：52<br>单位：月湖区人民医院</div>
<div style="position:absolute; top:250mm; width:210mm; text-align:center; font-size:27px; font-family:'WenQuanYi Micro Hei'">方圆健康管理中心</div></div>
)");
    const QString chart = svgChart();
    for (int page = 2; page <= Pages; ++page) {
        h += QStringLiteral("<div class=\"page\"><div "
                            "class=\"box\">编号：A0007　姓名：欧阳文方<br>性别：女　年龄：52<br>"
                            "时间：2026-12-15</div>"
                            "<div class=\"rule\" style=\"top:27mm\"></div>");
        h += QStringLiteral("<h1>%1</h1><h2>个人健康信息清单(%2)</h2>")
                 .arg(kParts[(page - 2) * 10 / (Pages - 1)])
                 .arg(page);
        h += QStringLiteral(
            "<table><tr style=\"background:#e8eef6; font-weight:bold\"><td "
            "style=\"width:45mm\">检查项目</td>"
            "<td style=\"width:35mm\">结果</td><td style=\"width:60mm\">参考范围</td><td "
            "style=\"width:50mm\">判断</td></tr>");
        const double values[] = {1.62, 68.5, 26.1, 86, 142, 91, 6.4, 9.8, 5.9, 2.1, 1.02, 3.4};
        for (int r = 0; r < kItems.size(); ++r)
            h += QStringLiteral(
                     "<tr><td>%1</td><td align=\"center\">%2</td><td>3.90-6.10mmol/L</td><td "
                     "align=\"center\">%3</td></tr>")
                     .arg(kItems[r])
                     .arg(values[r])
                     .arg(r % 3 ? QStringLiteral("正常") : QStringLiteral("偏高"));
        h += QStringLiteral("</table>");
        const bool withChart =
            std::find(std::begin(ChartPages), std::end(ChartPages), page) != std::end(ChartPages);
        if (withChart)
            h += QStringLiteral("<div class=\"chart\">%1</div>").arg(chart);
        h += QStringLiteral("<div class=\"advice\" style=\"top:%1mm\">%2</div>")
                 .arg(withChart ? 223 : 145)
                 .arg(advice());
        h += QStringLiteral(
                 "<div class=\"rule\" style=\"top:258mm\"></div><div "
                 "class=\"foot\">方圆健康管理中心<br>人民路18号力行大厦"
                 "<span style=\"position:absolute; left:80mm; top:0\">本报告仅供参考</span>"
                 "<span style=\"position:absolute; right:0; top:0\">第 %1 页</span></div></div>\n")
                 .arg(page);
    }
    h += QStringLiteral("</body></html>\n");
    const QString path = dir + QStringLiteral("/report.html");
    write(path, h);
    return path;
}

Document& document()
{
    static Document doc = [] {
        Document d;
        d.cover = coverJpeg();
        QFile jpeg(d.dir.filePath(QStringLiteral("cover.jpg")));
        jpeg.open(QIODevice::WriteOnly);
        jpeg.write(d.cover);
        jpeg.close();
        fillData(d.data);
        d.templatePath = makeTemplate(d.dir.path());
        d.htmlPath = makeHtml(d.dir.path());
        return d;
    }();
    return doc;
}

void BM_OvantisReportToPdf(benchmark::State& state)
{
    Document& doc = document();
    const QString out = doc.dir.filePath(QStringLiteral("ovantis.pdf"));
    Report report;
    if (!report.loadFile(doc.templatePath) ||
        !report.setPictureJpeg(QStringLiteral("pic_fm"), doc.cover)) {
        state.SkipWithError(report.errorString().toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        report.prepare(doc.data);
        if (report.pageCount() != Pages || !report.writePdf(out)) {
            state.SkipWithError("report not written");
            return;
        }
    }
    state.counters["pages"] = report.pageCount();
    state.counters["pdf_KiB"] = double(QFileInfo(out).size()) / 1024.0;
}

void BM_WkhtmltopdfHtml(benchmark::State& state)
{
    Document& doc = document();
    const QString program = QStandardPaths::findExecutable(QStringLiteral("wkhtmltopdf"));
    if (program.isEmpty()) {
        state.SkipWithError("wkhtmltopdf is not installed (bench/run-report-bench installs it)");
        return;
    }
    const QString out = doc.dir.filePath(QStringLiteral("wkhtmltopdf.pdf"));
    const QStringList args{QStringLiteral("--quiet"),
                           QStringLiteral("--enable-local-file-access"),
                           QStringLiteral("--page-size"),
                           QStringLiteral("A4"),
                           QStringLiteral("-T"),
                           QStringLiteral("10mm"),
                           QStringLiteral("-B"),
                           QStringLiteral("10mm"),
                           QStringLiteral("-L"),
                           QStringLiteral("10mm"),
                           QStringLiteral("-R"),
                           QStringLiteral("10mm"),
                           doc.htmlPath,
                           out};
    for (auto _ : state) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(program, args);
        if (!p.waitForFinished(300000) || p.exitCode() != 0) {
            state.SkipWithError("wkhtmltopdf failed");
            return;
        }
    }
    state.counters["pdf_KiB"] = double(QFileInfo(out).size()) / 1024.0;
    if (qEnvironmentVariableIsSet("OVANTIS_BENCH_KEEP"))
        for (const char* name : {"ovantis.pdf", "wkhtmltopdf.pdf"})
            QFile::copy(doc.dir.filePath(QLatin1String(name)),
                        qEnvironmentVariable("OVANTIS_BENCH_KEEP") + u'/' + QLatin1String(name));
}

} // namespace

BENCHMARK(BM_OvantisReportToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WkhtmltopdfHtml)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
