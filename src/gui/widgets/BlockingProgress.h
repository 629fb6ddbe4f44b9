#pragma once
// A progress bar followed while work runs on the window's own thread and no events are
// processed: the bar is repainted at once, but at most every 40 ms, and appears only once the
// work has taken that long (a report laid out in a blink shows no bar flashing by, and painting
// the bar never costs more than the work it shows).

#include <QElapsedTimer>
#include <QPointer>

class QProgressBar;

namespace ovantis::gui {

class BlockingProgress
{
public:
    explicit BlockingProgress(QProgressBar* bar);

    // value of maximum done; the bar hides when value reaches maximum. A value below the last
    // one starts a new piece of work.
    void report(int value, int maximum);

private:
    QPointer<QProgressBar> m_bar;
    QElapsedTimer m_clock;
    qint64 m_painted = 0;
    int m_last = -1;
};

} // namespace ovantis::gui
