#include "TMyspeedbutton.h"

#include <QApplication>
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
    // Only the enabled colour groups: a disabled button keeps the style's grey caption.
    QPalette p = palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::ButtonText, color);
        p.setColor(g, QPalette::WindowText, color);
    }
    const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, grey);
    p.setColor(QPalette::Disabled, QPalette::WindowText, grey);
    setPalette(p);
}

void TMyspeedbutton::enterEvent(QEnterEvent* event)
{
    // The base class's hover handling is skipped on purpose: the red caption is the only
    // feedback. A disabled button gives none.
    event->accept();
    if (!isEnabled())
        return;
    emit OnMouseEnter(this);
    setCaptionColor(Qt::red);
}

void TMyspeedbutton::leaveEvent(QEvent* event)
{
    emit OnMouselevel(this);
    QPushButton::leaveEvent(event);
    setCaptionColor(Qt::black);
}

void TMyspeedbutton::changeEvent(QEvent* event)
{
    // Disabled while the mouse was over it: the red caption must not come back with enabling.
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled())
            setCaptionColor(Qt::black);
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QPushButton::changeEvent(event);
}

} // namespace ovantis::gui
