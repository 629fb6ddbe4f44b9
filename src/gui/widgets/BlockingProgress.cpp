#include "BlockingProgress.h"

#include <QProgressBar>

namespace ovantis::gui {

namespace {
constexpr qint64 RepaintEveryMs = 40;
}

BlockingProgress::BlockingProgress(QProgressBar* bar) : m_bar(bar) {}

void BlockingProgress::report(int value, int maximum)
{
    if (!m_bar)
        return;
    if (value >= maximum) {
        m_bar->setVisible(false);
        m_clock.invalidate();
        m_last = -1;
        return;
    }
    if (!m_clock.isValid() || value < m_last) {
        m_clock.start();
        m_painted = 0;
    }
    m_last = value;
    m_bar->setRange(0, maximum);
    m_bar->setValue(value);
    const qint64 now = m_clock.elapsed();
    if (now - m_painted < RepaintEveryMs)
        return;
    m_painted = now;
    m_bar->setVisible(true);
    m_bar->repaint();
}

} // namespace ovantis::gui
