#include "Tload.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace ovantis::gui {

Tload::Tload(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Tload"));
    setWindowTitle(QStringLiteral("进入系统"));
    setFixedSize(235, 75);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, palette().color(QPalette::Window));
    setPalette(p);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    startTimer(80);
}

void Tload::timerEvent(QTimerEvent*)
{
    m_step = (m_step + 1) % 8;
    update();
}

void Tload::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    // A small busy animation: eight dots going round, the current one darkest.
    const QPointF centre(20, height() / 2.0);
    for (int i = 0; i < 8; ++i) {
        const double angle = i * M_PI / 4;
        const int age = (m_step - i + 8) % 8;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x00, 0x66, 0xCC, 255 - age * 28));
        p.drawEllipse(centre + QPointF(6 * std::cos(angle), 6 * std::sin(angle)), 1.8, 1.8);
    }

    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    p.setFont(f);
    p.setPen(QColor(0x00, 0x66, 0xCC)); // hot-light colour
    p.drawText(QRect(36, 0, width() - 40, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("正在进入系统，请稍候......"));
}

} // namespace ovantis::gui
