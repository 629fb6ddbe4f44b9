#include "TMyspeedbutton.h"

#include <QEnterEvent>

namespace ovantis::gui {

TMyspeedbutton::TMyspeedbutton(QWidget* parent) : TMyspeedbutton(QIcon(), QString(), parent) {}

TMyspeedbutton::TMyspeedbutton(const QString& caption, QWidget* parent)
    : TMyspeedbutton(QIcon(), caption, parent)
{
}

TMyspeedbutton::TMyspeedbutton(const QIcon& glyph, const QString& caption, QWidget* parent)
    : QPushButton(glyph, caption, parent)
{
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    setCaptionColor(Qt::black);
}

QColor TMyspeedbutton::captionColor() const
{
    return palette().color(QPalette::ButtonText);
}

void TMyspeedbutton::setCaptionColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, color);
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void TMyspeedbutton::enterEvent(QEnterEvent* event)
{
    // The base class's hover handling is skipped on purpose: the red caption is the only
    // feedback.
    emit OnMouseEnter(this);
    setCaptionColor(Qt::red);
    event->accept();
}

void TMyspeedbutton::leaveEvent(QEvent* event)
{
    emit OnMouselevel(this);
    QPushButton::leaveEvent(event);
    setCaptionColor(Qt::black);
}

} // namespace ovantis::gui
