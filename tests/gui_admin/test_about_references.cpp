// The About and references windows, and how every administration window looks: captions
// inside the window, controls that do not overlap.

#include "AdminFixture.h"

#include "admin/ReferenceList.h"
#include "admin/TFrm_ckwx.h"
#include "admin/TFrm_ckz.h"
#include "admin/TFrm_gy.h"
#include "admin/Tfrm_ryxx.h"
#include "admin/Tfrm_zjyh.h"
#include "main/TFrm_main.h"
#include "widgets/Fonts.h"
#include "widgets/TMyspeedbutton.h"

#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using namespace ovantis;
using namespace ovantis::test;

namespace {

// A label the operator reads whole: shown, its caption not cut, inside the window.
void expectReadable(QWidget* window, const char* name, const QString& text)
{
    SCOPED_TRACE(name);
    auto* l = control<QLabel>(window, QString::fromLatin1(name));
    EXPECT_EQ(l->text(), text);
    EXPECT_TRUE(l->isVisible());
    EXPECT_LE(l->fontMetrics().horizontalAdvance(text), l->contentsRect().width());
    EXPECT_TRUE(window->rect().contains(QRect(l->mapTo(window, QPoint(0, 0)), l->size())));
}

} // namespace

// Closed by its button, then by Escape: each opening shows one window with the program's name
// and version, and leaves none behind.
TEST(AboutWindow, ShowsNameAndVersionAndClosesEachTime)
{
    TDM dm;
    gui::TFrm_main main(dm);
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Escape" : "关闭");
        int shown = -1;
        whenModal<QDialog>([&](QDialog* d) {
            shown = main.findChildren<gui::TFrm_gy*>().size();
            EXPECT_EQ(d->windowTitle(), "关于Ovantis");
            expectReadable(d, "Lab_bt", "Ovantis 健康风险评估系统");
            expectReadable(d, "Lab_bb", "V3.0");
            // The name stands out: larger than the version beside it.
            EXPECT_GT(control<QLabel>(d, "Lab_bt")->fontMetrics().height(),
                      control<QLabel>(d, "Lab_bb")->fontMetrics().height());
            if (byKey)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                click(d, "Myspb_gb");
            EXPECT_FALSE(d->isVisible());
        });
        main.aboutClick();
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(main.findChildren<gui::TFrm_gy*>().isEmpty());
    }
}

// The list itself, then the window: the operator reads it, cannot change it, and reaches its
// last entry and the end of its longest line by scrolling.
TEST(ReferencesWindow, ShowsThirtySixNumberedEntriesToReadNotToChange)
{
    const QString list = gui::referenceListText();
    const QStringList entries = list.split(QStringLiteral("\n\n"));
    ASSERT_EQ(entries.size(), 36);
    for (int i = 0; i < entries.size(); ++i) {
        const QString& e = entries.at(i);
        SCOPED_TRACE(e.toStdString());
        EXPECT_TRUE(e.startsWith(QStringLiteral("%1. ").arg(i + 1)));
        EXPECT_GT(e.size(), 20);
        EXPECT_FALSE(e.contains('\n')); // one line per entry, one empty line between entries
        // Publications first, then the associations with their web address.
        EXPECT_EQ(e.contains(QStringLiteral("网址: https://")), i >= 24);
        EXPECT_EQ(e.contains(QStringLiteral("主题: ")), i >= 24);
    }

    auto* w = new gui::TFrm_ckwx;
    QPointer<gui::TFrm_ckwx> alive(w);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->windowTitle(), "参考文献");
    expectReadable(w, "Lab_bt", "系统参考文献如下：");
    auto* memo = control<QPlainTextEdit>(w, "Memo_ckwx");
    EXPECT_EQ(memo->toPlainText(), list);

    memo->setFocus();
    QTest::keyClicks(memo, "x");
    QTest::keyClick(memo, Qt::Key_Delete);
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(memo->toPlainText(), list) << "typing changes nothing";

    // The first entry is shown first; the last one, and the end of the longest line, by
    // scrolling.
    QScrollBar* down = memo->verticalScrollBar();
    QScrollBar* across = memo->horizontalScrollBar();
    auto inSight = [memo](const QTextBlock& b, bool end) {
        QTextCursor c(b);
        if (end)
            c.movePosition(QTextCursor::EndOfBlock);
        return memo->viewport()->rect().contains(memo->cursorRect(c).center());
    };
    const QTextDocument* doc = memo->document();
    EXPECT_TRUE(doc->lastBlock().text().startsWith("36. "));
    EXPECT_TRUE(inSight(doc->firstBlock(), false));
    EXPECT_FALSE(inSight(doc->lastBlock(), false));
    down->setValue(down->maximum());
    QTest::qWait(1);
    EXPECT_FALSE(inSight(doc->firstBlock(), false));
    EXPECT_TRUE(inSight(doc->lastBlock(), false)) << "the last entry comes into sight";

    QTextBlock longest = doc->firstBlock();
    for (QTextBlock b = longest; b.isValid(); b = b.next())
        if (b.layout()->maximumWidth() > longest.layout()->maximumWidth())
            longest = b;
    down->setValue(longest.firstLineNumber());
    QTest::qWait(1);
    EXPECT_TRUE(inSight(longest, false));
    EXPECT_FALSE(inSight(longest, true)) << "a line wider than the window is not wrapped";
    across->setValue(across->maximum());
    QTest::qWait(1);
    EXPECT_TRUE(inSight(longest, true)) << "the end of the line comes into sight";

    click(w, "Myspb_gb");
    QTest::qWait(1);
    EXPECT_TRUE(alive.isNull()) << "closed and gone";
}

namespace {

// Visible controls of the window whose rectangles (in window coordinates) intersect.
QStringList overlappingControls(QWidget* window)
{
    QList<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        if (qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) ||
            qobject_cast<QAbstractButton*>(w) || qobject_cast<QTableView*>(w) ||
            qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QGroupBox*>(w))
            controls << w;
    }
    QStringList out;
    for (int i = 0; i < controls.size(); ++i) {
        for (int j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            const QRect ra(a->mapTo(window, QPoint(0, 0)), a->size());
            const QRect rb(b->mapTo(window, QPoint(0, 0)), b->size());
            if (ra.intersects(rb))
                out << a->objectName() + "/" + b->objectName();
        }
        // A label or button must have room for its whole caption.
        if (auto* l = qobject_cast<QLabel*>(controls[i]);
            l && !l->wordWrap() && l->sizeHint().width() > l->width())
            out << l->text() + " is cut";
        if (auto* b = qobject_cast<QAbstractButton*>(controls[i]);
            b && b->sizeHint().width() > b->width())
            out << b->text() + " is cut";
    }
    return out;
}

} // namespace

class AdminLooks : public AdminFixture
{
};

// Every window as the operator sees it; with OVANTIS_SCREENSHOT_DIR set the pictures are also
// written there.
TEST_P(AdminLooks, ControlsDoNotOverlap)
{
    gui::installFontSubstitutions();
    QApplication::setFont(QFont(QStringLiteral("宋体"), 9));
    const QString shots = qEnvironmentVariable("OVANTIS_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        QDir().mkpath(shots);
    auto look = [&](QWidget* w, const QString& name) {
        SCOPED_TRACE(name.toStdString());
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        EXPECT_EQ(overlappingControls(w), QStringList());
        const QPixmap picture = w->grab();
        EXPECT_FALSE(picture.isNull());
        if (!shots.isEmpty())
            picture.save(shots + "/" + name + ".png");
    };

    {
        gui::Tfrm_ryxx operators(dm());
        auto* pages = control<QTabWidget>(&operators, "PageControl_xtwh");
        look(&operators, "ryxx-edit-operators");
        pages->setCurrentIndex(1);
        look(&operators, "ryxx-change-password");

        gui::Tfrm_zjyh add(&operators);
        add.prepareAdd(db());
        look(&add, "zjyh-add");
        gui::Tfrm_zjyh modify(&operators);
        modify.prepareModify(db(), "adminis", "系统管理员");
        look(&modify, "zjyh-modify");
    }
    auto* ckz = new gui::TFrm_ckz(db(), "qavo_tgjc", "shousy");
    look(ckz, "ckz");
    delete ckz;
    auto* gy = new gui::TFrm_gy;
    look(gy, "gy");
    delete gy;
    auto* ckwx = new gui::TFrm_ckwx;
    look(ckwx, "ckwx");
    delete ckwx;
}

OVANTIS_ON_EVERY_ENGINE(AdminLooks);
