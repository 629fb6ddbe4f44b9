#include "ConnectionGuard.h"

#include "MessageBox.h"
#include "TDM.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ovantis::gui {

ConnectionGuard::ConnectionGuard(TDM& dm, QObject* parent) : QObject(parent), m_dm(dm) {}

static bool startsAnAction(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress)
        return true;
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
           (key->modifiers() & Qt::AltModifier);
}

bool ConnectionGuard::eventFilter(QObject* watched, QEvent* event)
{
    // The message box below must not check again. An event that travels on to a parent widget
    // is checked again there: a check costs one short statement.
    if (m_checking || !watched->isWidgetType() || !startsAnAction(event))
        return false;
    m_checking = true;
    QString error;
    const bool ok = m_dm.ensureConnected(&error);
    if (!ok)
        MessageBox::error(qobject_cast<QWidget*>(watched)->window(), QStringLiteral("错误提示"),
                          error);
    m_checking = false;
    return !ok;
}

} // namespace ovantis::gui
