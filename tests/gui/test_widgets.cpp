// The flat button, message boxes, Qt's own texts and file-dialog columns, the report preview's
// paging and printing, and the dialogs' Enter key.

#include "ColumnWidths.h"
#include "GuiDriver.h"
#include "Report.h"
#include "widgets/DocumentWindow.h"
#include "widgets/MessageBox.h"
#include "widgets/RecordNumberBar.h"
#include "widgets/ReportPreview.h"
#include "widgets/TMyspeedbutton.h"
#include "widgets/Translations.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <QEnterEvent>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace ovantis::gui;
using namespace ovantis::test;

TEST(FlatButton, CaptionRedWhileHoveredAndBlackAfterwards)
{
    TMyspeedbutton b("&S 保存");
    b.show();
    EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(b.isFlat());
    QSignalSpy entered(&b, &TMyspeedbutton::OnMouseEnter);
    QSignalSpy left(&b, &TMyspeedbutton::OnMouselevel);

    // Whatever colour the caption had before, hovering makes it red and leaving black.
    QPalette p = b.palette();
    p.setColor(QPalette::ButtonText, Qt::green);
    b.setPalette(p);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&b, &enter);
    EXPECT_EQ(b.captionColor(), QColor(Qt::red));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&b, &leave);
    EXPECT_EQ(b.captionColor(), QColor(Qt::black));
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(left.count(), 1);
    ASSERT_EQ(entered.at(0).at(0).value<TMyspeedbutton*>(), &b);
}

TEST(FlatButton, DisabledLooksDisabledAndDoesNotReact)
{
    TMyspeedbutton enabled("&S 保存");
    TMyspeedbutton disabled("&S 保存");
    disabled.setEnabled(false);
    for (TMyspeedbutton* b : {&enabled, &disabled}) {
        b->resize(100, 28);
        b->show();
    }
    QTest::qWait(10);
    // Grey caption: the two buttons do not paint alike, and the disabled caption is not black.
    EXPECT_NE(enabled.grab().toImage(), disabled.grab().toImage());
    EXPECT_NE(disabled.palette().color(QPalette::Disabled, QPalette::ButtonText),
              QColor(Qt::black));

    // No red caption, no signal, no click.
    QSignalSpy entered(&disabled, &TMyspeedbutton::OnMouseEnter);
    QSignalSpy clicked(&disabled, &QPushButton::clicked);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&disabled, &enter);
    EXPECT_EQ(disabled.captionColor(),
              disabled.palette().color(QPalette::Disabled, QPalette::ButtonText));
    EXPECT_EQ(entered.count(), 0);
    QTest::mouseClick(&disabled, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(disabled.cursor().shape(), Qt::ArrowCursor);

    // Disabled while hovered: the caption turns black, and enabling does not bring red back.
    QApplication::sendEvent(&enabled, &enter);
    EXPECT_EQ(enabled.captionColor(), QColor(Qt::red));
    enabled.setEnabled(false);
    EXPECT_EQ(enabled.palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::black));
    enabled.setEnabled(true);
    EXPECT_EQ(enabled.captionColor(), QColor(Qt::black));
    EXPECT_EQ(enabled.cursor().shape(), Qt::PointingHandCursor);
}

TEST(MessageBoxes, ShortTextStillLeavesRoomForTheWholeTitle)
{
    MessageBox::setTestMode(false); // the real box
    for (const QString& title : {QStringLiteral("信息提示!"), QStringLiteral("提示信息"),
                                 QStringLiteral("评估中心设置出错提示")}) {
        int width = 0;
        answerModal<QMessageBox>(
            [&] { MessageBox::information(nullptr, title, QStringLiteral("好")); },
            [&](QMessageBox* box) {
                width = box->width();
                box->close();
            });
        QFont f = QApplication::font();
        f.setBold(true);
        EXPECT_GE(width, QFontMetrics(f).horizontalAdvance(title) + 100) << title.toStdString();
    }
    MessageBox::setTestMode(true);
}

TEST(QtTranslations, StandardButtonsAndMenusInChinese)
{
    const QStringList loaded = installQtTranslations(*qApp);
    ASSERT_FALSE(loaded.isEmpty()) << "Qt's Chinese translations are not installed";
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    EXPECT_TRUE(texts.join(' ').contains(QStringLiteral("复制"))) << texts.join(' ').toStdString();
    removeQtTranslations(*qApp);
    QDialogButtonBox english(QDialogButtonBox::Cancel);
    EXPECT_EQ(english.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}

namespace {
// The texts an operator reads in a dialog: captions, buttons and their tips, group and tab
// titles, and what the item views show (column titles, and every column but the names).
QStringList readableTexts(QWidget* dialog)
{
    QStringList texts{dialog->windowTitle()};
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        texts << w->toolTip();
        if (auto* l = qobject_cast<QLabel*>(w))
            texts << l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            texts << b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w))
            texts << g->title();
        if (auto* t = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < t->count(); ++i)
                texts << t->tabText(i);
        }
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
            const QAbstractItemModel* m = v->model();
            for (int c = 0; c < m->columnCount(v->rootIndex()); ++c)
                texts << m->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; r < m->rowCount(v->rootIndex()); ++r) {
                for (int c = 1; c < m->columnCount(v->rootIndex()); ++c)
                    texts << m->index(r, c, v->rootIndex()).data().toString();
            }
        }
    }
    return texts;
}

// Texts holding an English word; the name of the format PDF and the units of file sizes, as
// Chinese desktops write them, are no English.
QStringList english(const QStringList& texts)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    static const QStringList symbols{QStringLiteral("PDF"), QStringLiteral("KB"),
                                     QStringLiteral("MB"), QStringLiteral("GB")};
    QStringList found;
    for (const QString& t : texts) {
        for (auto it = word.globalMatch(t); it.hasNext();) {
            if (!symbols.contains(it.next().captured())) {
                found << t;
                break;
            }
        }
    }
    return found;
}

// The detail view of a file dialog, once its rows are read: size, type and date by name.
QMap<QString, QStringList> detailRows(QFileDialog& dialog)
{
    QMap<QString, QStringList> rows;
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return rows;
    const QAbstractItemModel* m = view->model();
    if (!QTest::qWaitFor([&] { return m->rowCount(view->rootIndex()) >= 2; }, 5000))
        return rows;
    for (int r = 0; r < m->rowCount(view->rootIndex()); ++r) {
        auto cell = [&](int c) { return m->index(r, c, view->rootIndex()).data().toString(); };
        rows.insert(cell(0), {cell(1), cell(2), cell(3)});
    }
    return rows;
}
} // namespace

TEST(QtTranslations, FileAndPrintDialogsHaveNoEnglishLeft)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("照片")));
    QFile file(dir.filePath(QStringLiteral("报告.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(20000, 'x'));
    const QDateTime written(QDate(2026, 3, 4), QTime(5, 6));
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();

    auto saveDialog = [&] {
        auto d = std::make_unique<QFileDialog>(nullptr, QStringLiteral("保存PDF"), dir.path(),
                                               QStringLiteral("PDF 文件 (*.pdf)"));
        d->setOption(QFileDialog::DontUseNativeDialog);
        d->setAcceptMode(QFileDialog::AcceptSave);
        d->setViewMode(QFileDialog::Detail);
        d->selectFile(dir.filePath(QStringLiteral("报告.pdf")));
        d->show();
        return d;
    };

    // A Chinese desktop: the file types come from the desktop's file-type database in its
    // language; sizes, dates and the folder's type are the program's own.
    const QLocale desktop;
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    ASSERT_FALSE(installQtTranslations(*qApp).isEmpty())
        << "Qt's Chinese translations are not installed";
    {
        auto d = saveDialog();
        const QMap<QString, QStringList> shown = detailRows(*d);
        const QStringList folder = shown.value(u"照片"_qs);
        const QStringList pdf = shown.value(u"报告.pdf"_qs);
        EXPECT_EQ(folder, QStringList({QString(), u"文件夹"_qs, folder.value(2)}))
            << folder.join(" | ").toStdString();
        EXPECT_EQ(pdf, QStringList({u"19.53 KB"_qs, pdf.value(1), u"2026-03-04 05:06"_qs}))
            << pdf.join(" | ").toStdString();
        const QStringList left = english(readableTexts(d.get()));
        EXPECT_TRUE(left.isEmpty()) << left.join('\n').toStdString();
        // The columns do not disturb choosing: the suggested name is still the answer.
        EXPECT_EQ(control<QLineEdit>(d.get(), "fileNameEdit")->text(), u"报告.pdf"_qs);
        answerModal<QMessageBox>(
            [&] { static_cast<QDialog*>(d.get())->accept(); }, // as the 保存 button does
            [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }); // replace it
        EXPECT_EQ(d->selectedFiles(), QStringList(dir.filePath(QStringLiteral("报告.pdf"))));
    }
    {
        QPrinter printer;
        QPrintDialog print(&printer);
        print.show();
        const QStringList left = english(readableTexts(&print));
        EXPECT_TRUE(left.isEmpty()) << left.join('\n').toStdString();
        print.close();
    }

    // Without them Qt's dialog falls back to English, which is what the checks above look for.
    removeQtTranslations(*qApp);
    QLocale::setDefault(desktop);
    auto d = saveDialog();
    const QMap<QString, QStringList> shown = detailRows(*d);
    EXPECT_EQ(shown.value(u"照片"_qs).value(1), QStringLiteral("Folder"));
    EXPECT_EQ(shown.value(u"报告.pdf"_qs).value(0), QStringLiteral("19.53 KiB"));
    d->close();
}

namespace {
// A report of n A4 pages, each with its number in large print.
std::shared_ptr<ovantis::report::Report> pagesReport(int n)
{
    QByteArray xml = "<report>";
    for (int i = 1; i <= n; ++i)
        xml +=
            QStringLiteral("<page><text x=\"20\" y=\"20\" w=\"100\" h=\"20\" size=\"30pt\">第%1页"
                           "</text></page>")
                .arg(i)
                .toUtf8();
    xml += "</report>";
    auto report = std::make_shared<ovantis::report::Report>();
    EXPECT_TRUE(report->loadData(xml, "pages.xml", QDir::tempPath()))
        << report->errorString().toStdString();
    report->prepare(ovantis::report::DataRegistry());
    return report;
}
} // namespace

TEST(ReportPreviewPaging, PageKeysAndWheelTurnPagesAtTheEdges)
{
    ReportPreview preview;
    preview.resize(700, 500);
    preview.show();
    preview.showReport(pagesReport(3));
    QTest::qWait(10);
    auto* area = control<QScrollArea>(&preview, "ReportPreviewArea");
    QWidget* viewport = area->viewport();
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &e);
    };

    // Whole page: nothing to scroll, every key or notch turns a page.
    preview.setZoomMode(ReportPreview::ZoomMode::FitPage);
    QTest::keyClick(viewport, Qt::Key_PageDown);
    EXPECT_EQ(preview.currentPage(), 1);
    wheel(-120);
    EXPECT_EQ(preview.currentPage(), 2);
    wheel(-120); // the last page stays
    EXPECT_EQ(preview.currentPage(), 2);
    QTest::keyClick(area, Qt::Key_PageUp);
    EXPECT_EQ(preview.currentPage(), 1);
    wheel(60); // half a notch does not turn yet
    EXPECT_EQ(preview.currentPage(), 1);
    wheel(60);
    EXPECT_EQ(preview.currentPage(), 0);

    // Page width: the page scrolls first, then the next one comes.
    preview.setZoomMode(ReportPreview::ZoomMode::FitWidth);
    QTest::qWait(10);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QTest::keyClick(viewport, Qt::Key_PageDown);
    EXPECT_EQ(preview.currentPage(), 0);
    EXPECT_GT(bar->value(), 0);
    bar->setValue(bar->maximum());
    QTest::keyClick(viewport, Qt::Key_PageDown);
    EXPECT_EQ(preview.currentPage(), 1);
    EXPECT_EQ(bar->value(), 0);
}

TEST(ReportPreviewPaging, EmptyPaneShowsItsHint)
{
    ReportPreview preview;
    preview.resize(600, 400);
    preview.show();
    auto* hint = control<QLabel>(&preview, "Lab_hint");
    EXPECT_FALSE(hint->isVisible()) << "no hint given";
    preview.setEmptyHint(QStringLiteral("输入编号后按回车"));
    EXPECT_TRUE(hint->isVisible());
    preview.showReport(pagesReport(1));
    EXPECT_FALSE(hint->isVisible());
    preview.clear();
    EXPECT_TRUE(hint->isVisible());
}

TEST(ReportPreviewPrinting, PrintDialogOffersTheLastOutputFileAgain)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("bericht.pdf");
    ReportPreview::forgetLastPrinter();
    ReportPreview preview;
    preview.showReport(pagesReport(2));
    preview.show();

    // The operator chooses printing into a PDF file in the dialog.
    answerModal<QPrintDialog>([&] { preview.print(); },
                              [&](QPrintDialog* d) {
                                  auto* printers = control<QComboBox>(d, "printers");
                                  // "Print to File (PDF)", the last
                                  printers->setCurrentIndex(printers->count() - 1);
                                  control<QLineEdit>(d, "filename")->setText(file);
                                  d->accept();
                              });
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(ReportPreview::lastOutputFileName(), file);

    // The next dialog of this session starts with that file.
    QString offered;
    answerModal<QPrintDialog>([&] { preview.print(); },
                              [&](QPrintDialog* d) {
                                  auto* name = control<QLineEdit>(d, "filename");
                                  if (name->isEnabled())
                                      offered = name->text(); // file printing chosen
                                  d->reject();
                              });
    EXPECT_EQ(offered, file);
    EXPECT_TRUE(MessageBox::shown().empty());
    ReportPreview::forgetLastPrinter();
}

TEST(DialogKeys, EnterInTheLastBoxOrWithoutBoxesClicksTheEnterButton)
{
    QDialog dialog;
    auto* first = new QLineEdit(&dialog);
    auto* second = new QLineEdit(&dialog);
    auto* ok = new TMyspeedbutton("&Q 确定", &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(ok);
    installDialogKeys(&dialog, ok);
    QSignalSpy clicked(ok, &QPushButton::clicked);
    dialog.show();
    QTest::qWait(10);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(clicked.count(), 0);
    QTest::keyClick(second, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);

    // A dialog without boxes (the composition dialog): Enter on the dialog itself.
    QDialog plain;
    auto* go = new TMyspeedbutton("&Q 确定", &plain);
    installDialogKeys(&plain, go);
    QSignalSpy goClicked(go, &QPushButton::clicked);
    plain.show();
    QTest::qWait(10);
    QTest::keyClick(&plain, Qt::Key_Return);
    EXPECT_EQ(goClicked.count(), 1);
}

// The record-number row takes no more characters than bianh holds, counted as characters (a
// number in Chinese is cut at the same count), and lays its buttons out after the box.
TEST(RecordNumberBar, TypedNumberStopsAtTheColumnWidth)
{
    const struct
    {
        const char* what;
        QString typed;
    } cases[] = {
        {"letters and digits", QStringLiteral("A0123456789BCD")},
        {"Chinese", QStringLiteral("体检中心二零二六年十二月编号")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ovantis::gui::RecordNumberBar bar(QStringLiteral("编号"), QStringLiteral("Edt_bianh"), 140);
        auto* find = bar.addButton(QStringLiteral("Myspb_cz"), QStringLiteral("&F 查找"));
        bar.addStretch();
        bar.resize(600, 40);
        bar.show();
        ASSERT_GT(c.typed.size(), ovantis::kRecordNumberLength);
        if (c.typed.at(0).unicode() < 128) {
            QTest::keyClicks(bar.numberBox(), c.typed);
        } else {
            // Chinese arrives from the input method as one committed string.
            QInputMethodEvent commit;
            commit.setCommitString(c.typed);
            QApplication::sendEvent(bar.numberBox(), &commit);
        }
        EXPECT_EQ(bar.numberBox()->text(), c.typed.left(ovantis::kRecordNumberLength));
        EXPECT_EQ(bar.findChild<QLineEdit*>(QStringLiteral("Edt_bianh")), bar.numberBox());
        EXPECT_EQ(bar.caption()->buddy(), bar.numberBox());
        EXPECT_LT(bar.caption()->geometry().right(), bar.numberBox()->geometry().left());
        EXPECT_LT(bar.numberBox()->geometry().right(), find->geometry().left());
    }
}
