#include "WheelGuard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QWheelEvent>

namespace ovantis::gui {

namespace {

// The drop-down or number box a widget is, or the one whose line edit it is; nullptr otherwise.
QWidget* boxOf(QWidget* w)
{
    auto box = [](const QWidget* x) {
        return qobject_cast<const QComboBox*>(x) || qobject_cast<const QAbstractSpinBox*>(x);
    };
    if (box(w))
        return w;
    return w->parentWidget() && box(w->parentWidget()) ? w->parentWidget() : nullptr;
}

class WheelGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The wheel must not give a box the focus either (Qt's drop-downs and number boxes take
        // it from the wheel, before any filter sees the event): they take it by click or Tab.
        if (event->type() == QEvent::Polish) {
            if (auto* w = qobject_cast<QWidget*>(watched);
                w && boxOf(w) && (w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
                w->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel)
            return false;
        // The line edit inside an editable drop-down or a number box counts as the box.
        auto* w = qobject_cast<QWidget*>(watched);
        QWidget* box = w ? boxOf(w) : nullptr;
        if (!box || w->hasFocus() || box->hasFocus())
            return false;
        // Not accepted, so the application passes the wheel on to the parents: the page scrolls.
        event->ignore();
        return true;
    }
};

} // namespace

void installWheelGuard(QCoreApplication& app)
{
    static WheelGuard* guard = nullptr;
    if (!guard)
        guard = new WheelGuard(&app);
    app.installEventFilter(guard);
}

} // namespace ovantis::gui
