// The 统计分析 window on both engines: its place in the main menu, counting with criteria, a
// wrong age bound, the PDF through the report template, its preview and the de-identified
// export.

#include "AppState.h"
#include "EngineFixture.h"
#include "GuiDriver.h"
#include "PreviewChecks.h"
#include "TDM.h"
#include "main/TFrm_main.h"
#include "stats/TFrm_tjfx.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace ovantis;
using namespace ovantis::test;

namespace {

// Seeds four people, each with one finished assessment, then opens one statistics window on the
// fixture's connection; every test drives that same window and reads its result.
class StatsWindow : public EngineFixture
{
protected:
    StatsWindow() : EngineFixture(Setup().withDataModule(QStringLiteral("gui"))) {}

    void SetUp() override
    {
        EngineFixture::SetUp();
        // If the base setup failed fatally, the database may not exist, so seeding and opening the
        // window are skipped.
        if (HasFatalFailure())
            return;
        // Resets the shared application state so an operator or setting left by an earlier test
        // cannot change menus or counts here.
        appState() = AppState();
        appState().currentOperator = {QStringLiteral("op1"), QStringLiteral("操作员")};
        // Two men and a woman of one company, one man elsewhere.
        const struct
        {
            const char* bh;
            const char* name;
            const char* sex;
            int age;
            const char* unit;
            int s, d;
        } people[] = {{"B001", "周一", "男", 34, "远航公司", 150, 95},
                      {"B002", "吴二", "男", 47, "远航公司", 120, 80},
                      {"B003", "郑三", "女", 29, "远航公司", 172, 104},
                      {"B004", "冯四", "男", 58, "其他公司", 130, 85}};
        // The id runs 1 to 4 and feeds the assessment number, the day in May and the identity
        // number's last four digits, so B001 gets 320101199001010001, which the export test must
        // not find.
        int id = 0;
        for (const auto& p : people) {
            ++id;
            exec("insert into qavo_jbxx (bianh, xingm, xingb, nianl, gongzdw, shenfzh) values (?, "
                 "?, ?, ?, ?, ?)",
                 {p.bh, QString::fromUtf8(p.name), QString::fromUtf8(p.sex), p.age,
                  QString::fromUtf8(p.unit),
                  QStringLiteral("32010119900101%1").arg(id, 4, 10, QLatin1Char('0'))});
            exec("insert into qavo_id (qavo_id, bianh, zhuangt, lurrq) values (?, ?, ?, ?)",
                 {id, p.bh, QStringLiteral("结束"), QDateTime(QDate(2026, 5, id), QTime(9, 0))});
            // The last bound value is 20 + id * 2, giving 22, 24, 26 and 28 for the four people.
            exec("insert into qavo_tgjc (qavo_id, bianh, shousy, shuzy, tizzs) values (?, ?, ?, "
                 "?, ?)",
                 {id, p.bh, p.s, p.d, 20.0 + id * 2});
            // Each assessment also gets a row holding only its id and number in each of these four
            // tables.
            for (const char* t : {"qavo_mqzk", "qavo_ssyy", "qavo_ydfs", "qavo_shfs"})
                exec(QStringLiteral("insert into %1 (qavo_id, bianh) values (?, ?)")
                         .arg(QLatin1String(t))
                         .toUtf8()
                         .constData(),
                     {id, p.bh});
        }
        // The window is given no parent, so the fixture owns it and deletes it in TearDown.
        window = new gui::TFrm_tjfx(dm().ADOConn());
        window->setReportsDir(QStringLiteral(OVANTIS_SOURCE_DIR "/reports"));
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The window goes before the base teardown, while the connection it was given is still
        // open; if the window is already gone, the QPointer is null and the delete does nothing.
        delete window.data();
        EngineFixture::TearDown();
    }
    // ASSERT in a void helper leaves only the helper, so a failed insert is reported but SetUp's
    // loop carries on.
    void exec(const char* sql, const QVariantList& values)
    {
        QSqlQuery q(dm().ADOConn());
        ASSERT_TRUE(q.prepare(QString::fromUtf8(sql))) << q.lastError().text().toStdString();
        for (const QVariant& v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // Does nothing unless OVANTIS_SCREENSHOT_DIR is set; processEvents lets pending layout and
    // paint finish before the grab.
    static void snap(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("OVANTIS_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QApplication::processEvents();
        w->grab().save(QDir(dir).filePath(name + ".png"));
    }

    QPointer<gui::TFrm_tjfx> window;
};

} // namespace

// Builds a main window and checks that 统计分析 comes right after 信息查询 and is enabled for the operator
// set in SetUp.
TEST_P(StatsWindow, MenuItemFollowsTheQueryForEveryOperator)
{
    gui::TFrm_main main(dm());
    QStringList items;
    for (QAction* a : main.menuBar()->actions())
        items << a->text();
    // indexOf returns -1 when the item is missing, which the ASSERT stops before value(query + 1)
    // is read.
    const int query = int(items.indexOf(QStringLiteral("信息查询")));
    ASSERT_GE(query, 0);
    EXPECT_EQ(items.value(query + 1), QStringLiteral("统计分析"));
    QAction* stats = main.menuBar()->findChild<QAction*>(QStringLiteral("N_tjfx"));
    ASSERT_NE(stats, nullptr);
    EXPECT_TRUE(stats->isEnabled());
}

TEST_P(StatsWindow, CountsWithCriteriaAndShowsTables)
{
    // The unit criterion leaves B001 to B003, so the total is 3 and each blood-pressure grade
    // holds one person.
    type(window, "CB_dw", QStringLiteral("远航公司"));
    click(window, "Myspb_tj");
    ASSERT_TRUE(window->result());
    const stats::Result& r = *window->result();
    EXPECT_EQ(r.total, 3);
    EXPECT_EQ(r.count("bp", "1级"), 1);
    EXPECT_EQ(r.count("bp", "2级"), 1);
    EXPECT_EQ(r.count("bp", "0级"), 1);
    auto* list = control<QListWidget>(window, "LB_xm");
    EXPECT_EQ(list->count(), r.tables.size());
    // The table's row in the list is its index in r.tables, found by subtracting the array's start
    // from the pointer table() returns.
    list->setCurrentRow(int(r.table("bp") - r.tables.constData()));
    auto* grid = control<QTableWidget>(window, "Grid_tj");
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("1级"));
    // One of three people is 1 / 3 = 33.3%.
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("1 (33.3%)"));
    snap(window, "tjfx_window");
    // The chart of the lipid and glucose findings has the most and the longest captions.
    list->setCurrentRow(int(r.table("abnormal") - r.tables.constData()));
    EXPECT_EQ(grid->rowCount(), 16);
    snap(window, "tjfx_window_abnormal");
    window->resize(1366, 768);
    snap(window, "tjfx_window_abnormal_1366");

    // "3O" holds a letter O, not a zero, so the lower age bound is rejected, cleared, and the
    // earlier result is kept.
    type(window, "Edt_nl_q", "3O");
    type(window, "Edt_nl_z", "50");
    click(window, "Myspb_tj");
    EXPECT_EQ(gui::MessageBox::lastText(), QStringLiteral("录入内容不合法!"));
    EXPECT_TRUE(control<QLineEdit>(window, "Edt_nl_q")->text().isEmpty());
    EXPECT_EQ(window->result()->total, 3); // the earlier result stays
}

// No unit is typed in this fixture, so the counting and the export cover all four assessments.
TEST_P(StatsWindow, SavesThePdfAndExportsWithoutIdentity)
{
    QTemporaryDir dir;
    click(window, "Myspb_tj");
    const QString pdf = dir.filePath("tj.pdf");
    gui::FileDialog::setNextFileName(pdf);
    click(window, "Myspb_pdf");
    EXPECT_EQ(gui::MessageBox::lastText(), QStringLiteral("统计报告已保存。"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    const QString shots = qEnvironmentVariable("OVANTIS_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        QFile::copy(pdf, QDir(shots).filePath("tjfx.pdf"));

    check(window, "ChB_qbs");
    const QString csv = dir.filePath("data.csv");
    gui::FileDialog::setNextFileName(csv);
    click(window, "Myspb_dc");
    // Four assessments, one per seeded person, are reported as exported.
    EXPECT_EQ(gui::MessageBox::lastText(), QStringLiteral("已导出 4 份评估。"));
    QFile c(csv);
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    const QByteArray data = c.readAll();
    EXPECT_FALSE(data.contains("周一"));
    EXPECT_FALSE(data.contains("320101199001010001"));
    EXPECT_FALSE(data.contains("B001"));
    EXPECT_FALSE(data.contains("远航公司")) << "the work unit names the person in a small company";
    // The first line, up to the first CR LF, is the header row of captions.
    const QByteArray heads = data.left(data.indexOf("\r\n"));
    EXPECT_TRUE(heads.contains("评估月份"));
    EXPECT_FALSE(heads.contains("评估号"));
    EXPECT_FALSE(heads.contains("qitnr")) << "captions, never column names";
    EXPECT_FALSE(heads.contains("yundjg"));

    // A .txt name is refused with a message about the allowed extensions.
    gui::FileDialog::setNextFileName(dir.filePath("data.txt"));
    click(window, "Myspb_dc");
    EXPECT_EQ(gui::MessageBox::lastText(), QStringLiteral("导出文件的扩展名须为 .csv 或 .xlsx。"));
}

TEST_P(StatsWindow, PrintPreviewOpensAtPageWidth)
{
    click(window, "Myspb_tj");
    // A preview needs a result, so counting runs first.
    click(window, "Myspb_dy");
    QDialog* dialog = expectPreviewAtPageWidth(window, QStringLiteral("TFrm_tjfx_preview"));
    ASSERT_NE(dialog, nullptr);
    snap(dialog, "tjfx_preview");
    dialog->close();
}

// Runs every StatsWindow test once on each database engine.
OVANTIS_ON_EVERY_ENGINE(StatsWindow);
