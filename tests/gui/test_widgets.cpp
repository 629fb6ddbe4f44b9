// The flat button's hover colours.

#include "widgets/TMyspeedbutton.h"

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace ovantis::gui;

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
