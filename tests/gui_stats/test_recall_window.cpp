// The 随访召回 window on both engines: who is due at the boundary dates (a latest assessment
// on the cutoff day is due, one a day later is not, an earlier one does not count when a later
// exists), the contact details and main findings (wrapped whole in their row), the printed
// list with its preview at page width and the CSV export; the list is read in the background
// while the window stays responsive, and a long one a page at a time as it comes into sight.

#include "AppState.h"
#include "BackgroundRead.h"
#include "EngineFixture.h"
#include "PreviewChecks.h"
#include "RecallList.h"
#include "TDM.h"
#include "main/TFrm_main.h"
#include "query/TFrm_sfzh.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"

#include "Dialect.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <memory>

using namespace ovantis;
using ovantis::test::EngineFixture;

namespace {

const QDate kToday(2026, 6, 15);

class RecallWindow : public EngineFixture
{
protected:
    RecallWindow() : EngineFixture(Setup().withDataModule(QStringLiteral("gui"))) {}

    void SetUp() override
    {
        gui::MessageBox::setTestMode(true);
        gui::MessageBox::clearShown();
        EngineFixture::SetUp();
        if (HasFatalFailure())
            return;
        appState() = AppState();
        appState().currentOperator = {QStringLiteral("op1"), QStringLiteral("操作员")};
        // R001: latest on the cutoff day, late in the evening: due.
        person("R001", "周一", "13800000001");
        assessment(1, "R001", QDateTime(QDate(2025, 6, 15), QTime(23, 59, 59, 999)), 150, 95, 6.3);
        // R002: the day after the cutoff: not yet due.
        person("R002", "吴二", "13800000002");
        assessment(2, "R002", QDateTime(QDate(2025, 6, 16), QTime(0, 0)), 120, 80, 4.8);
        // R003: an old assessment, but a recent one as well: not due.
        person("R003", "郑三", "13800000003");
        assessment(3, "R003", QDateTime(QDate(2023, 1, 5), QTime(9, 0)), 170, 100, 7.0);
        assessment(4, "R003", QDateTime(QDate(2026, 1, 5), QTime(9, 0)), 125, 80, 5.0);
        // R004: one assessment three years ago, without an examination: due, oldest first.
        person("R004", "冯四", "13800000004");
        assessment(5, "R004", QDateTime(QDate(2023, 3, 1), QTime(9, 0)), 0, 0, 0, false);
        window = new gui::TFrm_sfzh(dm().ADOConn());
        window->setToday(kToday);
        window->setReportsDir(QStringLiteral(OVANTIS_SOURCE_DIR "/reports"));
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        delete window.data();
        EngineFixture::TearDown();
        gui::MessageBox::clearShown();
    }
    void exec(const QString& sql, const QVariantList& values)
    {
        QSqlQuery q(dm().ADOConn());
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    void person(const char* bh, const char* name, const char* phone)
    {
        exec(QStringLiteral("insert into qavo_jbxx (bianh, xingm, xingb, nianl, lianxfs, tongxdz) "
                            "values (?, ?, '男', 50, ?, '北京市海淀区学院路38号')"),
             {bh, QString::fromUtf8(name), phone});
    }
    void assessment(int id, const char* bh, const QDateTime& when, int s, int d, double tc,
                    bool examined = true)
    {
        exec(QStringLiteral("insert into qavo_id (qavo_id, bianh, zhuangt, lurrq) values (?, ?, "
                            "'结束', ?)"),
             {id, bh, dialect::storedDateTime(when)});
        if (examined)
            exec(QStringLiteral("insert into qavo_tgjc (qavo_id, bianh, shousy, shuzy, zongdgc) "
                                "values (?, ?, ?, ?, ?)"),
                 {id, bh, s, d, tc});
        exec(QStringLiteral("insert into qavo_shfs (qavo_id, bianh, shifxy) values (?, ?, ?)"),
             {id, bh, id == 1 ? QStringLiteral("是") : QStringLiteral("否")});
    }
    QStringList listed() const
    {
        QStringList out;
        for (const stats::RecallRow& r : window->rows())
            out << r.bianh;
        return out;
    }
    template <class T> T* child(const char* name)
    {
        T* w = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) { child<QPushButton>(name)->click(); }
    // 查询, and the list once it has arrived from the background.
    void find()
    {
        click("Myspb_cx");
        waitForList();
    }
    void waitForList()
    {
        backgroundReads()->waitForDone();
        const QDeadlineTimer deadline(10000);
        while (window->isBusy() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_FALSE(window->isBusy());
    }
    QString cell(int row, int column)
    {
        const QAbstractItemModel* model = child<QTableView>("Grid_sfzh")->model();
        return model->index(row, column).data().toString();
    }

    QPointer<gui::TFrm_sfzh> window;
};

} // namespace

TEST_P(RecallWindow, ListsWhoIsDueAtTheBoundaryDates)
{
    EXPECT_EQ(child<QSpinBox>("Spin_yues")->value(), 12);
    find();
    EXPECT_EQ(listed(), QStringList({"R004", "R001"}));
    const stats::RecallRow& due = window->rows().at(1);
    EXPECT_EQ(due.lianxfs, "13800000001");
    EXPECT_EQ(due.months, 12);
    EXPECT_EQ(due.findings, "1级高血压、总胆固醇偏高、吸烟");
    EXPECT_EQ(window->rows().at(0).months, 39);
    EXPECT_EQ(window->rows().at(0).findings, "未做体格检查");
    ASSERT_EQ(child<QTableView>("Grid_sfzh")->model()->rowCount(), 2);
    EXPECT_EQ(cell(1, 4), "13800000001");
    EXPECT_EQ(cell(1, 8), "2025-06-15");
    EXPECT_EQ(child<QLabel>("Lab_count")->text(), "最近一次评估在 2025-06-15 或更早：共 2 人");

    // Six months: the day after the old cutoff is due now; R003's recent visit still is not.
    child<QSpinBox>("Spin_yues")->setValue(6);
    find();
    EXPECT_EQ(listed(), QStringList({"R004", "R001", "R002"}));

    // Two assessments at the same moment: the higher number is the latest.
    person("R005", "褚五", "13800000005");
    assessment(7, "R005", QDateTime(QDate(2024, 5, 1), QTime(9, 0)), 120, 80, 4.8);
    assessment(6, "R005", QDateTime(QDate(2024, 5, 1), QTime(9, 0)), 170, 100, 7.0);
    child<QSpinBox>("Spin_yues")->setValue(12);
    find();
    ASSERT_EQ(listed(), QStringList({"R004", "R005", "R001"}));
    EXPECT_EQ(window->rows().at(1).qavoid, 7);
    EXPECT_EQ(window->rows().at(1).findings, "主要指标均在正常范围");
    const QString shots = qEnvironmentVariable("OVANTIS_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        window->resize(1366, 768);
        QApplication::processEvents();
        window->grab().save(QDir(shots).filePath("sfzh_window.png"));
    }
}

// Findings longer than their column wrap in a taller row, which follows the column's width.
TEST_P(RecallWindow, LongFindingsWrapInTheirRow)
{
    person("R005", "褚五", "13800000005");
    assessment(6, "R005", QDateTime(QDate(2024, 2, 1), QTime(9, 0)), 172, 104, 7.2);
    exec(QStringLiteral("update qavo_tgjc set tizzs=31.2, ganysz=3.4, gaomdzdb=0.7, "
                        "dimdzdb=4.6, kongfxt=7.9 where qavo_id=6"),
         {});
    window->resize(1366, 768);
    find();
    const int longRow = int(listed().indexOf("R005")), shortRow = int(listed().indexOf("R001"));
    ASSERT_GE(longRow, 0);
    ASSERT_GE(shortRow, 0);
    auto* grid = child<QTableView>("Grid_sfzh");
    constexpr int kFindings = 10;
    const QString findings = cell(longRow, kFindings);
    ASSERT_GT(findings.size(), 40) << findings.toStdString();
    // The height the text needs in its column (a few pixels of cell margin on each side).
    auto needed = [&] {
        const QFontMetrics fm(grid->font());
        return fm
            .boundingRect(QRect(0, 0, grid->columnWidth(kFindings) - 8, 10000), Qt::TextWordWrap,
                          findings)
            .height();
    };
    auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };
    settle();
    EXPECT_GT(needed(), grid->rowHeight(shortRow)) << "more than one line at 1366 pixels";
    EXPECT_GE(grid->rowHeight(longRow), needed());

    // A narrower window: the last column narrows and the row grows with it.
    const int before = grid->rowHeight(longRow);
    window->resize(1000, 600);
    settle();
    EXPECT_GT(grid->rowHeight(longRow), before);
    EXPECT_GE(grid->rowHeight(longRow), needed());
    const QString shots = qEnvironmentVariable("OVANTIS_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        window->resize(1366, 768);
        settle();
        window->grab().save(QDir(shots).filePath("sfzh_findings.png"));
    }
}

TEST_P(RecallWindow, PrintsAndExportsTheList)
{
    QTemporaryDir dir;
    click("Myspb_dc"); // nothing listed yet
    EXPECT_EQ(gui::MessageBox::lastText(), QStringLiteral("名单是空的，没有可导出的人员。"));
    find();
    const QString csv = dir.filePath("recall.csv");
    gui::FileDialog::setNextFileName(csv);
    click("Myspb_dc");
    EXPECT_EQ(gui::MessageBox::lastText(), QStringLiteral("已导出 2 人。"));
    // names, telephone numbers, addresses: the owner's only
    EXPECT_EQ(QFile::permissions(csv), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadUser | QFileDevice::WriteUser);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("最近评估日期,距今月数,主要发现")));
    EXPECT_EQ(lines[2], QStringLiteral("R001,周一,男,50,13800000001,北京市海淀区学院路38号,,,"
                                       "2025-06-15,12,1级高血压、总胆固醇偏高、吸烟"));

    QString error;
    const auto report =
        stats::composeRecallReport(dm().ADOConn(), window->rows(), 12, kToday,
                                   QStringLiteral(OVANTIS_SOURCE_DIR "/reports"), &error);
    ASSERT_TRUE(report) << error.toStdString();
    EXPECT_EQ(report->pageCount(), 1);
    EXPECT_TRUE(report->warnings().isEmpty()) << report->warnings().join(u'\n').toStdString();
    const QString shots = qEnvironmentVariable("OVANTIS_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        report->writePdf(QDir(shots).filePath("sfzh.pdf"), &error);
    click("Myspb_dy");
    EXPECT_TRUE(gui::MessageBox::shown().empty() ||
                gui::MessageBox::lastText() == QStringLiteral("已导出 2 人。"));
    QDialog* preview =
        ovantis::test::expectPreviewAtPageWidth(window, QStringLiteral("TFrm_sfzh_preview"));
    ASSERT_NE(preview, nullptr);
    if (!shots.isEmpty())
        preview->grab().save(QDir(shots).filePath("sfzh_preview.png"));
    preview->close();

    gui::TFrm_main main(dm());
    QAction* item = main.menuBar()->findChild<QAction*>(QStringLiteral("N_sfzh"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("随访召回"));
}

// A list longer than a page: 共 N 人 counts every row at once, rows further down show their own
// person and findings when they come into sight, an assessment deleted after the list was made
// leaves its row empty, and the CSV holds every row still there, in the order of the list.
TEST_P(RecallWindow, ShowsALongListPageByPageAndExportsEveryRow)
{
    constexpr int kMany = 250; // P001..P250, an hour apart in 2024, every other one with findings
    QSqlDatabase conn = dm().ADOConn();
    ASSERT_TRUE(conn.transaction());
    for (int i = 1; i <= kMany; ++i) {
        const QString bh = QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
        exec(QStringLiteral("insert into qavo_jbxx (bianh, xingm, xingb, nianl, lianxfs) "
                            "values (?, ?, '男', 50, ?)"),
             {bh, QStringLiteral("人员%1").arg(i), QStringLiteral("139%1").arg(i)});
        const bool high = i % 2 == 0;
        assessment(100 + i, qPrintable(bh),
                   QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(3600LL * i), high ? 150 : 120,
                   high ? 95 : 80, high ? 6.3 : 4.8);
    }
    ASSERT_TRUE(conn.commit());
    find();
    auto* grid = child<QTableView>("Grid_sfzh");
    ASSERT_EQ(grid->model()->rowCount(), kMany + 2);
    EXPECT_EQ(child<QLabel>("Lab_count")->text(), "最近一次评估在 2025-06-15 或更早：共 252 人");
    // Assessment 340 goes after the list was made, before its page is read.
    exec(QStringLiteral("delete from qavo_shfs where qavo_id = 340"), {});
    exec(QStringLiteral("delete from qavo_tgjc where qavo_id = 340"), {});
    exec(QStringLiteral("delete from qavo_id where qavo_id = 340"), {});

    const struct
    {
        int row;
        QString bianh, date, findings;
    } cases[] = {
        {0, "R004", "2023-03-01", "未做体格检查"},
        {1, "P001", "2024-01-01", "主要指标均在正常范围"},
        {100, "P100", "2024-01-05", "1级高血压、总胆固醇偏高"},
        {201, "P201", "2024-01-09", "主要指标均在正常范围"},
        {240, "", "", ""},
        {250, "P250", "2024-01-11", "1级高血压、总胆固醇偏高"},
        {251, "R001", "2025-06-15", "1级高血压、总胆固醇偏高、吸烟"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(cell(c.row, 0), c.bianh);
        EXPECT_EQ(cell(c.row, 8), c.date);
        EXPECT_EQ(cell(c.row, 10), c.findings);
    }
    EXPECT_EQ(cell(150, 4), "139150");
    grid->scrollToBottom();
    QApplication::processEvents();
    const int last = grid->rowViewportPosition(kMany + 1);
    EXPECT_TRUE(last >= 0 && last < grid->viewport()->height()) << last;

    QTemporaryDir dir;
    const QString csv = dir.filePath("recall.csv");
    gui::FileDialog::setNextFileName(csv);
    click("Myspb_dc");
    EXPECT_EQ(gui::MessageBox::lastText(), QStringLiteral("已导出 251 人。"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + 251);
    QStringList numbers;
    for (const QString& line : lines.mid(1))
        numbers << line.section(u',', 0, 0);
    QStringList expected{"R004"};
    for (int i = 1; i <= kMany; ++i) {
        if (i != 240)
            expected << QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
    }
    expected << "R001";
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(lines.at(1 + 100), QStringLiteral("P100,人员100,男,50,139100,,,,2024-01-05,29,"
                                                "1级高血压、总胆固醇偏高"));
    EXPECT_EQ(window->rows().size(), 251);
}

// While the list is read (held back here by occupying the background thread), the window
// answers events, shows that it is working and refuses a second 查询; the list then arrives.
// Closing the window while a read runs loses nothing and breaks nothing.
TEST_P(RecallWindow, ReadsInTheBackgroundWhileTheWindowAnswers)
{
    QThreadPool* pool = backgroundReads();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore hold;
    pool->start([&hold] { hold.acquire(); });

    click("Myspb_cx");
    EXPECT_TRUE(window->isBusy());
    EXPECT_EQ(child<QLabel>("Lab_count")->text(), QStringLiteral("正在查询…"));
    EXPECT_FALSE(child<QPushButton>("Myspb_cx")->isEnabled());
    window->resize(900, 500);
    QApplication::processEvents();
    EXPECT_TRUE(child<QProgressBar>("Prog_busy")->isVisible());
    EXPECT_EQ(window->size(), QSize(900, 500)) << "the window answers while the list is read";
    child<QSpinBox>("Spin_yues")->setValue(6);
    window->Myspb_cxClick(); // refused: the first list is still on its way
    EXPECT_TRUE(window->rows().isEmpty());

    hold.release();
    waitForList();
    EXPECT_EQ(listed(), QStringList({"R004", "R001"})) << "the list of 12 months asked for";
    EXPECT_FALSE(child<QProgressBar>("Prog_busy")->isVisible());
    EXPECT_TRUE(child<QPushButton>("Myspb_cx")->isEnabled());
    EXPECT_EQ(child<QTableView>("Grid_sfzh")->model()->rowCount(), 2);
    EXPECT_TRUE(gui::MessageBox::shown().empty());

    // Closed and gone before its list arrives.
    pool->start([&hold] { hold.acquire(); });
    click("Myspb_cx");
    EXPECT_TRUE(window->isBusy());
    delete window.data();
    hold.release();
    pool->waitForDone();
    QApplication::processEvents();
    pool->setMaxThreadCount(threads);
    EXPECT_TRUE(gui::MessageBox::shown().empty());
}

OVANTIS_ON_EVERY_ENGINE(RecallWindow);
