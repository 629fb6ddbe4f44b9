#include "WheelGuard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QWheelEvent>

namespace ovantis::gui {

namespace {

class WheelGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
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
