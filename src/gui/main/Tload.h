#pragma once
// The splash window shown while the main window and the data modules are created.

#include <QWidget>

namespace ovantis::gui {

class Tload : public QWidget
{
    Q_OBJECT
public:
    explicit Tload(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int m_step = 0;
};

} // namespace ovantis::gui
