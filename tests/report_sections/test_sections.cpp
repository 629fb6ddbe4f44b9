// The shipped report sections composed for a real assessment on SQLite and PostgreSQL: the
// complete report's 24 A4 pages and what each page prints, the page count of every section,
// the stored cover picture, texts that fit their boxes and objects that do not overlap, and
// ovantis-report --pdf.

#include "AnalysisSources.h"
#include "EngineFixture.h"
#include "PdfPageCompare.h"
#include "ReportData.h"
#include "ReportLayout.h"
#include "SectionComposer.h"
#include "SectionFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ovantis;
using namespace ovantis::report;
using namespace ovantis::composition;
using namespace ovantis::test;

namespace {

// Directory of the shipped report templates in the source tree, given to every composeSection call
// and to the command-line tool as --reports.
const QString kReports = QStringLiteral(OVANTIS_SOURCE_DIR "/reports");

// Runs a program to completion and returns only its standard output; standard error is dropped.
// When exitCode is given it receives the exit code, or -1 if the process did not exit normally.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    // Waits at most two minutes. The result is not checked, so a run that is still going returns
    // whatever output has arrived by then.
    p.waitForFinished(120000);
    // A crash reports -1 rather than a leftover code, so the expectations of 0, 1 or 2 in the
    // tests below fail on a crash.
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads the page count from the "Pages:" line that pdfinfo prints. It returns -1 when the line is
// missing, for example for a file that was never written, so a count check fails instead of
// matching.
int pdfPages(const QString& pdf)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The text of one page (1-based), blanks and line ends removed so that words laid out over
// several lines or cells still read as one.
QString pageText(const QString& pdf, int page)
{
    // Giving the same page to -f and -l extracts that page alone, and "-" sends the text to
    // standard output, which run() returns.
    QString t = run(QStringLiteral("pdftotext"),
                    {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                     QString::number(page), pdf, QStringLiteral("-")});
    // Every whitespace character is removed, so all expected strings must be written without
    // blanks, such as the header labels and "第N页".
    return t.remove(QRegularExpression(QStringLiteral("\\s")));
}

// The fixture opens an engine with a connection named ws1, which every composeSection call and
// every ReportData here names. The TEST_P cases run once per engine through the macro at the end
// of the file.
class Sections : public EngineFixture
{
protected:
    Sections() : EngineFixture(Setup().withConnection(QStringLiteral("ws1"))) {}

    // The base SetUp must open the database first. After a fatal failure the method returns before
    // inserting anything, so no rows are written into a half-built database.
    void SetUp() override
    {
        EngineFixture::SetUp();
        if (HasFatalFailure())
            return;
        addAssessment(fullAssessment());
        nameCentre(db());
    }

    // Always composes assessment number 1 on ws1. Only the record number can vary, and it defaults
    // to A001, the assessment that SetUp adds.
    ComposedSection compose(const QString& section, const QString& bh = QStringLiteral("A001"))
    {
        return composeSection(QStringLiteral("ws1"), kReports, bh, 1, section);
    }

    // Deletes every stored row before inserting, so exactly one picture (tup_id 1) is present
    // whenever a section is composed.
    void storeCover(const QByteArray& bytes)
    {
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(QStringLiteral("delete from sys_bgfm")));
        ASSERT_TRUE(
            q.prepare(QStringLiteral("insert into sys_bgfm(tup_id,beijtp) values(:tp,:pic)")));
        q.bindValue(QStringLiteral(":tp"), 1);
        q.bindValue(QStringLiteral(":pic"), bytes);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    // Output directory for PDFs and page comparisons. QTemporaryDir deletes it with the fixture
    // after each test.
    QTemporaryDir m_out;
};

// Encodes a single-colour image as JPEG in memory. Its size and colour are checked again after the
// cover has loaded it.
QByteArray jpeg(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// What each page of the complete report prints: its heading and values bound from the
// assessment of fullAssessment() (every page but the cover also shows the person in its
// header and the centre in its footer).
struct PageExpectation
{
    // Matched as UTF-8 against the whitespace-free text of the page. Every string in words must
    // appear as well.
    const char* heading;
    QStringList words;
};

// Built once on first use. Entry i describes PDF page i + 1, so the 24 entries must stay in the
// order of the report's pages.
const std::vector<PageExpectation>& completeReportPages()
{
    static const std::vector<PageExpectation> pages{
        {"Ovantis", {"A001", "张三", "男", "45", "某单位", "北京健康评估中心"}},
        {"前言", {"尊敬的张三先生", "北京健康评估中心", "A001", "合理膳食"}},
        {"第一部分", {"个人健康信息清单", "目前患病情况", "1.72", "140/90", "6.2", "3.5"}},
        {"第一部分", {"个人健康信息清单(2)", "主食为辅", "偶尔吃早餐", "乘车或驾车", "5-15分钟"}},
        {"第二部分", {"代谢紊乱评价报告", "可改变的危险因素", "您的代谢紊乱危险程度为"}},
        {"第二部分", {"代谢紊乱评价报告(2)", "发病原因", "治疗核心"}},
        {"第三部分", {"疾病危险评估--高血压", "140/90", "6-12克", "您目前的高血压级别如图"}},
        {"第三部分", {"疾病危险评估--高血压(2)", "血压升高的相关因素"}},
        {"第三部分", {"疾病危险评估--高血压(3)", "定期测量血压"}},
        {"第四部分", {"疾病危险评估--糖尿病", "5.8", "糖尿病评估情况", "糖尿病危险因素"}},
        {"第四部分", {"疾病危险评估--糖尿病", "预防原则"}},
        {"第五部分", {"疾病危险评估--冠心病", "140", "6.2", "检测结果"}},
        {"第五部分", {"疾病危险评估--冠心病(2)", "预防措施"}},
        {"第六部分", {"动脉粥样化分析", "140/90", "3.5", "相关因素分析"}},
        {"第六部分", {"动脉粥样化分析(2)", "定期检查血脂"}},
        {"第七部分", {"疾病危险评估--脑卒中", "20支以上", "分级及危险"}},
        {"第七部分", {"疾病危险评估--脑卒中(2)", "可以控制的因素"}},
        {"第七部分", {"疾病危险评估--脑卒中(3)", "发病时怎么办"}},
        {"第八部分", {"膳食营养分析", "食物种类", "100-200克", "偶尔吃早餐"}},
        {"第九部分", {"运动指导", "您的体重指数为：27.0", "运动项目", "具体内容"}},
        {"第九部分", {"运动指导(附食物热量表)", "馒头", "233千卡", "香蕉", "91千卡"}},
        {"第十部分", {"改进生活方式控制危险因素方案", "体重指数", "每日运动"}},
        {"第十部分", {"改进生活方式控制危险因素方案(2)", "需要控制的危险因素：血脂"}},
        {"第十部分", {"改进生活方式控制危险因素方案(3)", "总胆固醇", "脂肪肝"}},
    };
    return pages;
}

// Composes the complete report and writes it as a PDF. It then checks the file's structure, the
// rendering of each page against the preview, each page's paper size, and the text that each page
// prints.
TEST_P(Sections, CompleteReportHas24A4PagesPrintingTheAssessment)
{
    const auto composed = compose(QStringLiteral("评估报告"));
    ASSERT_TRUE(composed.report) << composed.error.toStdString();
    EXPECT_TRUE(composed.warnings.isEmpty()) << composed.warnings.join(u'\n').toStdString();
    const QString pdf = m_out.filePath(QStringLiteral("pgbg.pdf"));
    QString error;
    ASSERT_TRUE(composed.report->writePdf(pdf, &error)) << error.toStdString();

    // An assertion, so the per-page loops below never index pages that are not there.
    ASSERT_EQ(pdfPages(pdf), 24);
    int exit = -1;
    // qpdf --check exits with 0 only for a structurally valid file. Its output is shown when the
    // check fails.
    const QString check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &exit);
    EXPECT_EQ(exit, 0) << check.toStdString();
    // every page as the preview paints it: charts, the cover picture, bold headings
    for (int i = 0; i < composed.report->pageCount(); ++i) {
        // Renders page i of the PDF and compares it with the same page as painted in the preview.
        // Difference images go to compare-N, where N is 1-based.
        const PageDifference d =
            comparePdfPage(pdf, i, composed.report->page(i),
                           m_out.filePath(QStringLiteral("compare-%1").arg(i + 1)));
        ASSERT_TRUE(d.error.isEmpty()) << d.error.toStdString();
        // Allows a few stray pixels. With 10000 inked pixels the limit is 10000/25 + 50 = 450, so
        // at most 449 may differ.
        EXPECT_LT(d.differing, d.inked / 25 + 50) << "page " << i + 1 << ": " << d.differing
                                                  << " of " << d.inked << " inked pixels differ";
        // A block counts as heavier when its amount of ink differs. With 200 inked blocks, at most
        // 200/50 + 2 = 6 may do so.
        EXPECT_LE(d.heavierBlocks, d.inkedBlocks / 50 + 2)
            << "page " << i + 1 << ": " << d.heavierBlocks << " of " << d.inkedBlocks
            << " blocks have more or less ink";
    }
    // Given a page range, pdfinfo prints one size line for each page, here pages 1 to 24.
    const QString sizes =
        run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                        QStringLiteral("-l"), QStringLiteral("24"), pdf});
    // Every page must be A4: 595 by 841 or 842 points, with fractions allowed. Exactly 24 matching
    // lines means no page has another size.
    EXPECT_EQ(sizes.count(QRegularExpression(
                  QStringLiteral("size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))),
              24)
        << sizes.toStdString();

    const auto& pages = completeReportPages();
    for (int i = 0; i < int(pages.size()); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const QString text = pageText(pdf, i + 1);
        EXPECT_TRUE(text.contains(QString::fromUtf8(pages[size_t(i)].heading)))
            << text.toStdString();
        for (const QString& w : pages[size_t(i)].words)
            EXPECT_TRUE(text.contains(w))
                << w.toStdString() << " missing in " << text.toStdString();
        // Page 1 is the cover, which has no frame. Only the other pages are checked for the header
        // and footer texts and for their own page number.
        if (i > 0) {
            for (const char* frame : {"编号：A001", "姓名：张三", "时间：2026-03-05",
                                      "北京市海淀区学院路38号", "咨询电话010-62345678"})
                EXPECT_TRUE(text.contains(QString::fromUtf8(frame))) << frame;
            EXPECT_TRUE(text.contains(QStringLiteral("第%1页").arg(i + 1)));
        }
    }
}

TEST_P(Sections, EverySectionHasItsPages)
{
    // The page count composed for each section caption. The parts of the complete report add up to
    // its total: 2+2+2+3+2+2+2+3+1+2+3 = 24. The follow-up comparison section is not part of it.
    const std::pair<const char*, int> counts[] = {
        {"封面前言", 2}, {"当前状况", 2},   {"代谢紊乱", 2}, {"高血压", 3},   {"糖尿病", 2},
        {"冠心病", 2},   {"动脉粥样化", 2}, {"脑卒中", 3},   {"膳食营养", 1}, {"运动分析", 2},
        {"评估建议", 3}, {"评估报告", 24},  {"随访对比", 2}};
    // The table must list as many captions as ReportData::sectionNames() returns, so a section
    // added there fails here until it is given a page count.
    ASSERT_EQ(std::size(counts), size_t(ReportData::sectionNames().size()));
    for (const auto& [section, pages] : counts) {
        SCOPED_TRACE(section);
        const auto composed = compose(QString::fromUtf8(section));
        ASSERT_TRUE(composed.report) << composed.error.toStdString();
        EXPECT_EQ(composed.report->pageCount(), pages);
        EXPECT_TRUE(composed.warnings.isEmpty()) << composed.warnings.join(u'\n').toStdString();
    }
    // a caption that is no section leaves the report empty, without an error
    const auto none = compose(QStringLiteral("数据分析"));
    ASSERT_TRUE(none.report) << none.error.toStdString();
    EXPECT_EQ(none.report->pageCount(), 0);
}

// One computation that fails (no ideal weight for a person without a sex) stops only the
// sections that show its result: another section still composes, the complete report has one
// page naming each failed section and its reason in place of its pages, and ovantis-report
// writes the rest and exits 1 naming the sections.
TEST_P(Sections, OneFailingComputationStopsOnlyItsSections)
{
    // Record X001, assessment number 2. The sex field is set to an empty string, which leaves the
    // ideal-weight computation without its input.
    Assessment a = fullAssessment(QStringLiteral("X001"), QStringLiteral("王五"), 2);
    a.person.insert(QStringLiteral("xingb"), QString());
    addAssessment(a);
    auto composeX = [&](const QString& section) {
        return composeSection(QStringLiteral("ws1"), kReports, QStringLiteral("X001"), 2, section);
    };
    // The hypertension section does not use that computation, so it still composes its full 3
    // pages.
    const auto gxy = composeX(QStringLiteral("高血压"));
    ASSERT_TRUE(gxy.report) << gxy.error.toStdString();
    EXPECT_EQ(gxy.report->pageCount(), 3);
    // The exercise section needs the computation. It yields no report, and its error names both
    // the section and the missing sex field.
    const auto yd = composeX(QStringLiteral("运动分析"));
    EXPECT_FALSE(yd.report);
    EXPECT_TRUE(yd.error.contains(QStringLiteral("运动分析")) &&
                yd.error.contains(QStringLiteral("性别")))
        << yd.error.toStdString();

    const auto all = composeX(QStringLiteral("评估报告"));
    ASSERT_TRUE(all.report) << all.error.toStdString();
    // Both failed sections are listed in report order, each as its caption, a full-width colon and
    // the reason.
    ASSERT_EQ(all.failedSections.size(), 2) << all.failedSections.join(u'\n').toStdString();
    EXPECT_TRUE(all.failedSections.at(0).startsWith(QStringLiteral("运动分析：")));
    EXPECT_TRUE(all.failedSections.at(1).startsWith(QStringLiteral("评估建议：")));
    // The 2 exercise pages and the 3 advice pages are each replaced by one notice page: 24 - 2 - 3
    // + 2 = 21.
    EXPECT_EQ(all.report->pageCount(), 24 - 2 - 3 + 2);
    EXPECT_TRUE(all.warnings.isEmpty()) << all.warnings.join(u'\n').toStdString();
    const QString pdf = m_out.filePath(QStringLiteral("x.pdf"));
    QString err;
    ASSERT_TRUE(all.report->writePdf(pdf, &err)) << err.toStdString();
    // The notices sit where their sections would be, on pages 20 and 21. The earlier pages keep
    // their numbers: diet is still page 19 and hypertension still page 7.
    EXPECT_TRUE(pageText(pdf, 20).contains(QStringLiteral("报告的“运动分析”部分未能生成")))
        << pageText(pdf, 20).toStdString();
    EXPECT_TRUE(pageText(pdf, 21).contains(QStringLiteral("报告的“评估建议”部分未能生成")));
    EXPECT_TRUE(pageText(pdf, 19).contains(QStringLiteral("膳食营养分析")));
    EXPECT_TRUE(pageText(pdf, 7).contains(QStringLiteral("疾病危险评估--高血压")));

    // Run through QProcess directly rather than run(), because the failed sections are reported on
    // standard error, which run() drops.
    const QString tool = QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-report");
    QProcess p;
    const QString out = m_out.filePath(QStringLiteral("cli.pdf"));
    p.start(tool, {QStringLiteral("--settings"), database().iniPath(), QStringLiteral("--reports"),
                   kReports, QStringLiteral("--bianh"), QStringLiteral("X001"),
                   QStringLiteral("--pdf"), out});
    ASSERT_TRUE(p.waitForFinished(120000));
    // Exit code 1 means the PDF was written with some sections missing. The file still has the 21
    // pages composed above.
    EXPECT_EQ(p.exitCode(), 1);
    const QString stderrText = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(stderrText.contains(QStringLiteral("运动分析")) &&
                stderrText.contains(QStringLiteral("评估建议")))
        << stderrText.toStdString();
    EXPECT_EQ(pdfPages(out), 21);
}

// With no assessment selected (assessment number 0) every section shows with empty fields.
TEST_P(Sections, NoAssessmentSelectedShowsEmptyFields)
{
    // Assessment number 0 selects no assessment. Every caption must still compose at least one
    // page, with no failed section.
    for (const QString& section : ReportData::sectionNames()) {
        SCOPED_TRACE(section.toStdString());
        const auto composed =
            composeSection(QStringLiteral("ws1"), kReports, QStringLiteral("A001"), 0, section);
        ASSERT_TRUE(composed.report) << composed.error.toStdString();
        EXPECT_TRUE(composed.failedSections.isEmpty());
        EXPECT_GT(composed.report->pageCount(), 0);
    }
}

// Returns the first image item on the report's first page, or nullptr when that page has none.
const DisplayItem* coverPicture(const Report& report)
{
    for (const DisplayItem& item : report.page(0).items)
        if (item.kind == DisplayItem::Kind::Image)
            return &item;
    return nullptr;
}

TEST_P(Sections, CoverShowsTheStoredPictureOrNone)
{
    // Both the cover section alone and the complete report, whose first page is the cover, read
    // the stored picture.
    for (const char* section : {"封面前言", "评估报告"}) {
        SCOPED_TRACE(section);
        // nothing stored: no background
        auto composed = compose(QString::fromUtf8(section));
        ASSERT_TRUE(composed.report) << composed.error.toStdString();
        EXPECT_EQ(coverPicture(*composed.report), nullptr);

        // a stored picture fills the whole page, stretched
        storeCover(jpeg(QSize(300, 200), QColor(200, 30, 30)));
        composed = compose(QString::fromUtf8(section));
        ASSERT_TRUE(composed.report) << composed.error.toStdString();
        const DisplayItem* picture = coverPicture(*composed.report);
        ASSERT_NE(picture, nullptr);
        // The rectangle is the whole A4 sheet in millimetres, 210 by 297, the same units as the
        // page rectangles in the overlap test below.
        EXPECT_EQ(picture->rect, QRectF(0, 0, 210, 297));
        EXPECT_FALSE(picture->keepAspect);
        // The picture keeps its own pixel size; only its drawing rectangle is stretched.
        EXPECT_EQ(picture->image.size(), QSize(300, 200));
        // JPEG is lossy, so the centre pixel is checked for a red value above 150 rather than for
        // exactly 200.
        EXPECT_GT(qRed(picture->image.image().pixel(150, 100)), 150);

        // bytes that are no JPEG: the cover is shown without them, with a warning
        storeCover(QByteArray("not a picture"));
        composed = compose(QString::fromUtf8(section));
        ASSERT_TRUE(composed.report) << composed.error.toStdString();
        EXPECT_EQ(coverPicture(*composed.report), nullptr);
        // The undecodable picture yields exactly one warning and no image item.
        EXPECT_EQ(composed.warnings.size(), 1);
        // Clears the stored bytes so the next caption in the loop starts again with nothing
        // stored.
        QSqlQuery(db()).exec(QStringLiteral("delete from sys_bgfm"));
    }
    // the other sections have no cover and do not read it
    storeCover(jpeg(QSize(30, 20), Qt::blue));
    const auto gxy = compose(QStringLiteral("高血压"));
    ASSERT_TRUE(gxy.report);
    for (int i = 0; i < gxy.report->pageCount(); ++i)
        for (const DisplayItem& item : gxy.report->page(i).items)
            EXPECT_NE(item.kind, DisplayItem::Kind::Image);
}

// The text an expression shows for the first rows of the registered sources.
QString resolve(const TextExpression& e, const DataRegistry& data)
{
    QString out;
    for (const TextPiece& p : e.pieces()) {
        switch (p.kind) {
        case TextPiece::Kind::Literal:
            out += p.text;
            break;
        case TextPiece::Kind::Field:
            if (const auto s = data.find(p.dataset)) {
                const QVariant v = s->value(0, p.field);
                out += v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 2)
                                                       : v.toString();
            }
            break;
        case TextPiece::Kind::PageNumber:
        case TextPiece::Kind::TotalPages:
            out += QStringLiteral("24");
            break;
        }
    }
    return out;
}

// A rectangle on the page with a label that names its template file, page and line in failure
// messages.
struct Box
{
    QRectF rect;
    QString what;
};

// Every text and table cell of the complete report, with the assessment's values, fits its box;
// texts, tables and charts of a page do not overlap one another and stay on the paper, and on
// framed pages between the header and footer rules.
TEST_P(Sections, TextsFitAndNothingOverlaps)
{
    // Loads the data and templates directly rather than through composeSection, so that each
    // template object can be measured with the bound values.
    ReportData data(QStringLiteral("ws1"));
    QString error;
    ASSERT_TRUE(data.LoadAssessment(QStringLiteral("A001"), 1, &error)) << error.toStdString();
    ASSERT_TRUE(data.reopenSection(QStringLiteral("评估报告"), &error)) << error.toStdString();
    DataRegistry registry;
    ASSERT_TRUE(registerAnalysisSources(data, registry, &error)) << error.toStdString();
    Report report;
    ASSERT_TRUE(report.loadFiles(
        {kReports + QStringLiteral("/frame.xml"), kReports + QStringLiteral("/pgbg.xml")}))
        << report.errorString().toStdString();
    const ReportTemplate& tmpl = report.reportTemplate();
    // The template has the same 24 pages that the complete PDF has.
    ASSERT_EQ(tmpl.pages.size(), 24u);

    // Points at the registry whose values fits() measures. It is switched later to other
    // assessments, so the same lambdas check their texts.
    const DataRegistry* current = &registry;
    auto fits = [&](const QString& where, const TextExpression& text, const TextStyle& style,
                    const QRectF& rect) {
        const QString shown = resolve(text, *current);
        double needed = 0;
        // needed receives the height the resolved text takes in the given style and width. It may
        // exceed the box by at most 0.05.
        layoutText(shown, style, rect, false, &needed);
        EXPECT_LE(needed, rect.height() + 0.05)
            << where.toStdString() << ": " << shown.toStdString();
    };
    auto boxesOf = [&](const std::vector<ReportObject>& objects, const QString& where,
                       std::vector<Box>& boxes) {
        for (const ReportObject& o : objects) {
            // o.line is the object's line in the template file, so a failure points to the object
            // to change.
            const QString at = QStringLiteral("%1 line %2").arg(where).arg(o.line);
            if (o.kind == ReportObject::Kind::Text) {
                fits(at, o.text, o.style, o.rect);
                boxes.push_back({o.rect, at});
            } else if (o.kind == ReportObject::Kind::Chart) {
                boxes.push_back({o.rect, at});
            } else if (o.kind == ReportObject::Kind::Table) {
                // Builds the cumulative column and row edges. With x = 10 and colWidths {20, 30},
                // xs is {10, 30, 60}, so a cell at column 1 with span 1 spans 30 to 60. A cell's
                // column plus its span must not run past the last edge.
                const TableSpec& t = *o.table;
                std::vector<double> xs{o.rect.x()}, ys{o.rect.y()};
                for (double w : t.colWidths)
                    xs.push_back(xs.back() + w);
                for (double h : t.rowHeights)
                    ys.push_back(ys.back() + h);
                for (const TableCell& c : t.cells)
                    fits(at + QStringLiteral(" cell %1,%2").arg(c.row).arg(c.col), c.text, c.style,
                         QRectF(QPointF(xs[size_t(c.col)], ys[size_t(c.row)]),
                                QPointF(xs[size_t(c.col + c.colSpan)],
                                        ys[size_t(c.row + c.rowSpan)])));
                // The whole table counts as one box, from the first to the last edge of its
                // columns and rows, rather than as o.rect.
                boxes.push_back(
                    {QRectF(QPointF(xs.front(), ys.front()), QPointF(xs.back(), ys.back())), at});
            }
        }
    };
    for (const PageSpec& page : tmpl.pages) {
        SCOPED_TRACE(page.name.toStdString());
        std::vector<Box> boxes;
        boxesOf(page.objects, page.file + QLatin1Char(' ') + page.name, boxes);
        const QRectF paper(0, 0, 210, 297);
        // Framed pages must keep their content within x 10 to 200 and y 33 to 270. Unframed pages,
        // such as the cover, may use the whole sheet.
        const QRectF body = page.frame.isEmpty() ? paper : QRectF(10, 33, 190, 237);
        for (const Box& b : boxes)
            EXPECT_TRUE(body.contains(b.rect.adjusted(0.01, 0.01, -0.01, -0.01)))
                << b.what.toStdString() << " leaves the body";
        // Frame objects lie outside the body, so they are not checked against it. They are added
        // only for the overlap check, so page content cannot cover the header or footer.
        std::vector<Box> frameBoxes;
        if (!page.frame.isEmpty())
            boxesOf(tmpl.frame(page.frame)->objects, QStringLiteral("frame"), frameBoxes);
        boxes.insert(boxes.end(), frameBoxes.begin(), frameBoxes.end());
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const QRectF cut = boxes[i].rect.intersected(boxes[j].rect);
                // An overlap counts only when it exceeds 0.05 in both width and height, so boxes
                // that share an edge are allowed.
                EXPECT_FALSE(cut.width() > 0.05 && cut.height() > 0.05)
                    << boxes[i].what.toStdString() << " overlaps " << boxes[j].what.toStdString();
            }
    }

    // The longest computed texts fit as well: a woman who reports the diseases, and one whose
    // glucose values meet all three diagnostic cut-points and whose sex is not known to the
    // waist range, with values not measured.
    Assessment reported = fullAssessment(QStringLiteral("L001"), QStringLiteral("李梅"), 5);
    // Assessment L001, number 5, records a female sex and a set of current diseases. Together
    // these make the report's longest computed texts.
    reported.person.insert(QStringLiteral("xingb"), QStringLiteral("女"));
    reported.mqzk = QVariantMap{{"guanxb", "冠心病"},
                                {"erxtnb", "2型糖尿病"},
                                {"yixtnb", "0"},
                                {"naocx", "脑出血"},
                                {"naoxs", "脑血栓"}};
    Assessment measured = fullAssessment(QStringLiteral("M001"), QStringLiteral("孙丽"), 6);
    // Assessment M001, number 6: three glucose values are raised and two measurements are removed,
    // so those fields show as not measured.
    measured.person.insert(QStringLiteral("xingb"), QStringLiteral("女"));
    measured.tgjc->insert(QStringLiteral("kongfxt"), 12.45);
    measured.tgjc->insert(QStringLiteral("canhexsxt"), 18.35);
    measured.tgjc->insert(QStringLiteral("tanghxhdb"), 10.45);
    measured.tgjc->remove(QStringLiteral("gaomdzdb"));
    measured.tgjc->remove(QStringLiteral("tizzs"));
    // Second pass: only the text fits are checked. The geometry does not depend on the data, so
    // the boxes are collected and ignored.
    for (const Assessment& a : {reported, measured}) {
        addAssessment(a);
        SCOPED_TRACE(a.bh.toStdString());
        ReportData other(QStringLiteral("ws1"));
        ASSERT_TRUE(other.LoadAssessment(a.bh, a.qavoid, &error)) << error.toStdString();
        ASSERT_TRUE(other.reopenSection(QStringLiteral("评估报告"), &error));
        DataRegistry more;
        ASSERT_TRUE(registerAnalysisSources(other, more, &error)) << error.toStdString();
        // From here on, fits() resolves values from this assessment's registry.
        current = &more;
        for (const PageSpec& page : tmpl.pages) {
            std::vector<Box> ignored;
            boxesOf(page.objects, page.file + QLatin1Char(' ') + page.name, ignored);
        }
    }
}

// Several record numbers in one call write one file each, named by a pattern or into a folder;
// a record number without an assessment is reported and the others are still written.
TEST_P(Sections, CommandLineWritesOnePdfPerPerson)
{
    // A second person, B002 with assessment number 2, so that one call writes two files.
    addAssessment(fullAssessment(QStringLiteral("B002"), QStringLiteral("李四"), 2));
    const QString tool = QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-report");
    const QStringList base{QStringLiteral("--settings"), database().iniPath(),
                           QStringLiteral("--reports"), kReports};
    int code = -1;
    const QString folder = m_out.filePath(QStringLiteral("out"));
    // With several record numbers, a folder given as --pdf receives one file per record, named
    // after it. Standard output lists the written paths.
    const QString written =
        run(tool,
            base + QStringList{QStringLiteral("--bianh"), QStringLiteral("A001"),
                               QStringLiteral("--bianh"), QStringLiteral("B002"),
                               QStringLiteral("--pdf"), folder},
            &code);
    EXPECT_EQ(code, 0);
    // the persons are written side by side on several threads, reported in the order given
    EXPECT_EQ(written.trimmed().split(u'\n'), (QStringList{folder + QStringLiteral("/A001.pdf"),
                                                           folder + QStringLiteral("/B002.pdf")}))
        << written.toStdString();
    EXPECT_EQ(pdfPages(folder + QStringLiteral("/A001.pdf")), 24);
    EXPECT_TRUE(pageText(folder + QStringLiteral("/B002.pdf"), 2).contains(QStringLiteral("李四")));
    // and each document is the one a run for that person alone writes, byte for byte but for
    // the time of writing
    const QString alone = m_out.filePath(QStringLiteral("alone/B002.pdf"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(alone).path()));
    run(tool,
        base + QStringList{QStringLiteral("--bianh"), QStringLiteral("B002"),
                           QStringLiteral("--pdf"), alone},
        &code);
    EXPECT_EQ(code, 0);
    // Removes the /CreationDate entry, with its 14-digit time, so two runs can be compared byte
    // for byte. A file that cannot be opened gives an empty array, which the next check rejects.
    auto withoutTime = [](const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        static const QRegularExpression time(QStringLiteral("/CreationDate\\(D:\\d{14}Z\\)"));
        return QString::fromLatin1(f.readAll()).replace(time, QString()).toLatin1();
    };
    const QByteArray single = withoutTime(alone);
    EXPECT_FALSE(single.isEmpty());
    EXPECT_TRUE(single == withoutTime(folder + QStringLiteral("/B002.pdf")));

    // Record numbers may also be given as a comma-separated list. {bianh} in the output name is
    // replaced by each record number. NOBODY has no assessment, so the exit code is 1 and no file
    // is written for it, while the other two still get their 3 hypertension pages.
    run(tool,
        base + QStringList{QStringLiteral("--bianh"), QStringLiteral("A001,NOBODY,B002"),
                           QStringLiteral("--section"), QStringLiteral("高血压"),
                           QStringLiteral("--pdf"),
                           m_out.filePath(QStringLiteral("gxy-{bianh}.pdf"))},
        &code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(pdfPages(m_out.filePath(QStringLiteral("gxy-A001.pdf"))), 3);
    EXPECT_EQ(pdfPages(m_out.filePath(QStringLiteral("gxy-B002.pdf"))), 3);
    EXPECT_FALSE(QFile::exists(m_out.filePath(QStringLiteral("gxy-NOBODY.pdf"))));

    // one file, and arguments that do not go together
    run(tool,
        base + QStringList{QStringLiteral("--bianh"), QStringLiteral("A001"),
                           QStringLiteral("--section"), QStringLiteral("膳食营养"),
                           QStringLiteral("--pdf"), m_out.filePath(QStringLiteral("one.pdf"))},
        &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(pdfPages(m_out.filePath(QStringLiteral("one.pdf"))), 1);
    // Each combination must be rejected with exit code 2: several persons with --json, --json
    // together with --pdf, and one --qavo-id for several persons.
    for (const QStringList& bad :
         {QStringList{QStringLiteral("--bianh"), QStringLiteral("A001,B002"),
                      QStringLiteral("--json")},
          QStringList{QStringLiteral("--bianh"), QStringLiteral("A001"), QStringLiteral("--json"),
                      QStringLiteral("--pdf"), QStringLiteral("x.pdf")},
          QStringList{QStringLiteral("--bianh"), QStringLiteral("A001,B002"),
                      QStringLiteral("--qavo-id"), QStringLiteral("1"), QStringLiteral("--pdf"),
                      folder}}) {
        run(tool, base + bad, &code);
        EXPECT_EQ(code, 2) << bad.join(u' ').toStdString();
    }
}

// Instantiates every TEST_P above once for each database engine.
OVANTIS_ON_EVERY_ENGINE(Sections);

} // namespace
