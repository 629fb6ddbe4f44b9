// The 导入检验结果 window as the operator uses it: a laboratory's file whose headers the program
// does not know is mapped by hand, the preview shows each row's person, assessment and values
// (an entered value that differs side by side with the file's), a conflict row replaces the
// entered value only when ticked, refused rows are skipped after a question, and the mapping is
// offered again for the next file with the same header.

#include "AppState.h"
#include "EngineFixture.h"
#include "import/TFrm_drjy.h"
#include "main/TFrm_main.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace ovantis;
using gui::MessageBox;
using gui::TFrm_drjy;

namespace {

class ImportWindow : public test::EngineFixture
{
protected:
    ImportWindow() : EngineFixture(Setup().withDataModule(QStringLiteral("gui"))) {}

    void SetUp() override
    {
        EngineFixture::SetUp();
        MessageBox::setTestMode(true);
        MessageBox::clearShown();
        gui::FileDialog::setTestMode(true);
        appState().currentOperator = {QStringLiteral("op1"), QStringLiteral("操作员")};
        test::Assessment a;
        a.bh = QStringLiteral("K01");
        a.person = {{"xingm", "钱一"}, {"xingb", "男"}, {"nianl", 47}};
        a.mqzk = QVariantMap{{"mqzk_id", "qavo_mqzk"}};
        a.ssyy = a.ydfs = a.shfs = QVariantMap{};
        a.tgjc = QVariantMap{{"sheng", 1.75}, {"tiz", 70}, {"kongfxt", 5.1}};
        addAssessment(a);
        addPerson(QStringLiteral("K02"), QStringLiteral("孙二"), QStringLiteral("女"), 52);
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("检验科导出.csv"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF");
        f.write(QStringLiteral("样本号,GLU,TC\r\nK01,6.4,5.5\r\nK02,5.0,4.2\r\nK99,5.0,4.0\r\n"
                               "K02,5.2,4.3\r\n")
                    .toUtf8());
    }
    void TearDown() override
    {
        window.reset();
        MessageBox::setTestMode(false);
        gui::FileDialog::setTestMode(false);
        EngineFixture::TearDown();
    }

    QString cell(int row, int column)
    {
        const QAbstractItemModel* m = window->preview()->model();
        return m->data(m->index(row, column)).toString();
    }
    int columnOf(const QString& caption)
    {
        const QAbstractItemModel* m = window->preview()->model();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == caption)
                return c;
        return -1;
    }
    QVariant exam(const QString& bh, const QString& column)
    {
        return scalar(QStringLiteral("select %1 from qavo_tgjc where bianh = :bh order by "
                                     "qavo_id desc limit 1")
                          .arg(column),
                      bh);
    }

    QTemporaryDir dir;
    QString file;
    std::unique_ptr<TFrm_drjy> window;
};

TEST_P(ImportWindow, MapPreviewChooseAndImport)
{
    window = std::make_unique<TFrm_drjy>(db());
    window->resize(1366 - 40, 768 - 80);
    window->show();
    gui::FileDialog::setNextFileName(file);
    window->chooseFileClick();
    QApplication::processEvents();
    // Nothing names the person column: the window says so and cannot import.
    auto* import = window->findChild<QPushButton*>(QStringLiteral("Btn_import"));
    ASSERT_TRUE(import);
    EXPECT_FALSE(import->isEnabled());
    EXPECT_TRUE(window->summaryText().contains(QStringLiteral("编号或身份证号")))
        << window->summaryText().toStdString();
    ASSERT_EQ(window->mappingTable()->rowCount(), 3);

    // The operator maps the three columns in the boxes.
    auto choose = [&](int row, const QString& caption) {
        auto* box = qobject_cast<QComboBox*>(window->mappingTable()->cellWidget(row, 1));
        ASSERT_TRUE(box);
        const int i = box->findText(caption);
        ASSERT_GE(i, 0) << caption.toStdString();
        box->setCurrentIndex(i);
        QApplication::processEvents();
    };
    choose(0, QStringLiteral("编号"));
    choose(1, QStringLiteral("空腹血糖"));
    choose(2, QStringLiteral("总胆固醇"));
    ASSERT_EQ(window->plan().rows.size(), 4);
    EXPECT_TRUE(import->isEnabled());

    // K01: 5.1 entered, 6.4 in the file, side by side; kept unless ticked.
    const int glucose = columnOf(QStringLiteral("空腹血糖(mmol/L)"));
    ASSERT_GE(glucose, 0);
    EXPECT_EQ(cell(0, glucose), QStringLiteral("5.1 → 6.4"));
    EXPECT_EQ(cell(0, 4), QStringLiteral("保留已录入值"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("新建评估"));
    EXPECT_EQ(cell(2, 4), QStringLiteral("找不到人员"));
    EXPECT_EQ(cell(3, 4), QStringLiteral("重复"));
    QAbstractItemModel* model = window->preview()->model();
    EXPECT_TRUE(model->flags(model->index(0, 5)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model->flags(model->index(1, 5)) & Qt::ItemIsUserCheckable);
    ASSERT_TRUE(model->setData(model->index(0, 5), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(cell(0, 4), QStringLiteral("替换已录入值"));
    EXPECT_TRUE(window->summaryText().contains(QStringLiteral("替换 1 行")))
        << window->summaryText().toStdString();

    // Two rows are refused: the operator is asked, says yes, and the other two are imported.
    MessageBox::setNextAnswer(true);
    import->click();
    QApplication::processEvents();
    ASSERT_GE(MessageBox::shown().size(), 2u);
    EXPECT_TRUE(MessageBox::shown().front().text.contains(QStringLiteral("2 行不能导入")));
    EXPECT_TRUE(MessageBox::lastText().contains(QStringLiteral("已导入 2 份评估(其中新建 1 份)")))
        << MessageBox::lastText().toStdString();
    EXPECT_DOUBLE_EQ(exam(QStringLiteral("K01"), QStringLiteral("kongfxt")).toDouble(), 6.4);
    EXPECT_DOUBLE_EQ(exam(QStringLiteral("K02"), QStringLiteral("zongdgc")).toDouble(), 4.2);
    // The preview now shows what the database holds.
    EXPECT_EQ(cell(0, 4), QStringLiteral("无新数值"));

    // The next file with the same header is mapped as before, on any workstation.
    window = std::make_unique<TFrm_drjy>(db());
    ASSERT_TRUE(window->openFile(file));
    EXPECT_TRUE(window->findChild<QPushButton*>(QStringLiteral("Btn_import")));
    EXPECT_EQ(window->plan().mapping.value(1), QStringLiteral("kongfxt"));
    EXPECT_EQ(qobject_cast<QComboBox*>(window->mappingTable()->cellWidget(0, 1))->currentText(),
              QStringLiteral("编号"));
}

// A file that is no table gets a message and leaves the window as it was.
TEST_P(ImportWindow, UnreadableFileIsRefused)
{
    window = std::make_unique<TFrm_drjy>(db());
    const QString broken = dir.filePath(QStringLiteral("坏.xlsx"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PK\x03\x04 not really a zip");
    f.close();
    EXPECT_FALSE(window->openFile(broken));
    EXPECT_FALSE(MessageBox::lastText().isEmpty());
    EXPECT_EQ(window->mappingTable()->rowCount(), 0);
    EXPECT_FALSE(window->findChild<QPushButton*>(QStringLiteral("Btn_import"))->isEnabled());
}

// Beside the questionnaire's pages, 导入检验结果 opens the import window (the questionnaire
// closes first), and so does the same command in the 基本信息 menu.
TEST_P(ImportWindow, OpensFromTheSurveyStageAndTheMenu)
{
    gui::TFrm_main main(dm());
    main.resize(1366, 768);
    main.show();
    for (int way = 0; way < 2; ++way) {
        main.N_xxdcClick();
        QTest::qWait(1);
        QString shown;
        QTimer::singleShot(50, [&shown] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                shown = m->objectName() + QLatin1Char('/') + m->windowTitle();
                m->close();
            }
        });
        if (way == 0) {
            const auto items = main.tree()->findItems(QStringLiteral("导入检验结果"),
                                                      Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(items.size(), 1);
            const QRect r = main.tree()->visualItemRect(items.first());
            QTest::mouseClick(main.tree()->viewport(), Qt::LeftButton, {}, r.center());
        } else {
            main.findChild<QAction*>(QStringLiteral("N_drjy"))->trigger();
        }
        QTest::qWait(1);
        EXPECT_EQ(shown, QStringLiteral("Frm_drjy/导入检验结果")) << way;
    }
}

OVANTIS_ON_EVERY_ENGINE(ImportWindow);

} // namespace
