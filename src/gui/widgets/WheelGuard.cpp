#include "WheelGuard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QWheelEvent>

namespace ovantis::gui {

namespace {

// A drop-down or a number box, or the line edit inside one.
bool isBox(const QWidget* w)
{
    auto box = [](const QWidget* x) {
        return qobject_cast<const QComboBox*>(x) || qobject_cast<const QAbstractSpinBox*>(x);
    };
    return box(w) || (w->parentWidget() && box(w->parentWidget()));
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
                w && isBox(w) && (w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
                w->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->hasFocus())
            return false;
        // The line edit inside an editable drop-down or a number box counts as the box.
        QWidget* box = w;
        if (!qobject_cast<QComboBox*>(box) && !qobject_cast<QAbstractSpinBox*>(box))
            box = w->parentWidget();
        if (!box || box->hasFocus() ||
            (!qobject_cast<QComboBox*>(box) && !qobject_cast<QAbstractSpinBox*>(box)))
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
