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
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace ovantis;
using namespace ovantis::test;

TEST(AboutWindow, EachOpeningShowsOneWindowAndLeavesNoneBehind)
{
    gui::TFrm_main main;
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        int shown = -1;
        whenModal<QDialog>([&](QDialog* d) {
            shown = main.findChildren<gui::TFrm_gy*>().size();
            EXPECT_EQ(d->windowTitle(), "关于Ovantis");
            EXPECT_EQ(control<QLabel>(d, "Lab_bt")->text(), "Ovantis 健康风险评估系统");
            EXPECT_EQ(control<QLabel>(d, "Lab_bb")->text(), "V3.0");
            EXPECT_EQ(control<QLabel>(d, "Lab_bt")->font().family(), "隶书");
            EXPECT_GT(control<QLabel>(d, "Lab_bt")->font().pointSize(),
                      control<QLabel>(d, "Lab_bb")->font().pointSize());
            click(d, "Myspb_gb");
            EXPECT_FALSE(d->isVisible());
        });
        main.aboutClick();
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(main.findChildren<gui::TFrm_gy*>().isEmpty());
    }
}

TEST(ReferencesWindow, ListsThirtySixNumberedEntriesReadOnly)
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

    gui::TFrm_ckwx w;
    EXPECT_EQ(w.windowTitle(), "参考文献");
    auto* heading = control<QLabel>(&w, "Lab_bt");
    EXPECT_EQ(heading->text(), "系统参考文献如下：");
    EXPECT_TRUE(heading->font().bold());
    EXPECT_TRUE(heading->font().italic());
    EXPECT_EQ(heading->palette().color(QPalette::WindowText), QColor(Qt::blue));
    auto* memo = control<QPlainTextEdit>(&w, "Memo_ckwx");
    EXPECT_EQ(memo->toPlainText(), list);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->font().pixelSize(), 15);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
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
        gui::Tfrm_ryxx operators;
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

INSTANTIATE_TEST_SUITE_P(Engines, AdminLooks, ::testing::ValuesIn(engines()), engineParamName);
