#pragma once
// Checks the database connection when the operator starts an action (a click, Enter or an
// Alt shortcut) and reopens it when the server went away or the SQLite file was replaced, so
// that the action after a server restart works without restarting the program. While the
// database cannot be reached the action is held back with one short message; nothing typed is
// touched.

#include <QObject>

namespace ovantis {
class TDM;
}

namespace ovantis::gui {

class ConnectionGuard : public QObject
{
    Q_OBJECT
public:
    explicit ConnectionGuard(TDM& dm, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDM& m_dm;
    bool m_checking = false;
};

} // namespace ovantis::gui
