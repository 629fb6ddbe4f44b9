#include "MainBackground.h"

#include "widgets/Pictures.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace ovantis::gui {

MainBackground::MainBackground(QWidget* parent) : QMdiArea(parent)
{
    setObjectName(QStringLiteral("MdiArea"));
    setBackground(QColor(0xE8, 0xEE, 0xF4));
    viewport()->setMouseTracking(true);
}

namespace {
struct TileGeometry
{
    qreal boxW, boxH, gap, x0, y;
};
TileGeometry tileGeometry(const QRectF& area)
{
    TileGeometry g;
    g.boxW = qBound<qreal>(90, area.width() / 7.5, 170);
    g.boxH = g.boxW * 0.9;
    g.gap = g.boxW * 0.55;
    g.x0 = area.center().x() - (4 * g.boxW + 3 * g.gap) / 2;
    g.y = area.top() + area.height() * 0.45;
    return g;
}
} // namespace

QRectF MainBackground::stageRect(int stage) const
{
    const TileGeometry g = tileGeometry(viewport()->rect());
    return QRectF(g.x0 + stage * (g.boxW + g.gap), g.y, g.boxW, g.boxH);
}

int MainBackground::stageAt(const QPointF& pos) const
{
    for (int i = 0; i < 4; ++i)
        if (stageRect(i).contains(pos))
            return i;
    return -1;
}

bool MainBackground::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        const bool onTile = stageAt(static_cast<QMouseEvent*>(event)->position()) >= 0;
        viewport()->setCursor(onTile ? Qt::PointingHandCursor : Qt::ArrowCursor);
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int stage = stageAt(mouse->position());
        if (mouse->button() == Qt::LeftButton && stage >= 0) {
            emit stageClicked(stage);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QMdiArea::viewportEvent(event);
}

void MainBackground::paintEvent(QPaintEvent* event)
{
    QMdiArea::paintEvent(event);
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = viewport()->rect();

    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0, QColor(0xF4, 0xF8, 0xFC));
    sky.setColorAt(1, QColor(0xD9, 0xE6, 0xF2));
    p.fillRect(area, sky);

    // Title and version
    QFont title(QStringLiteral("黑体"));
    title.setPixelSize(qBound(22, int(area.width() / 26), 40));
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0x1F, 0x4E, 0x79));
    const QString heading = QStringLiteral("Ovantis 健康风险评估系统");
    const QRectF titleRect(area.left(), area.top() + area.height() * 0.12, area.width(),
                           title.pixelSize() * 1.6);
    p.drawText(titleRect, Qt::AlignHCenter | Qt::AlignVCenter, heading);
    QFont version(QStringLiteral("黑体"));
    version.setPixelSize(title.pixelSize() / 2);
    p.setFont(version);
    p.setPen(QColor(0x4A, 0x6F, 0xA5));
    p.drawText(
        QRectF(titleRect.left(), titleRect.bottom(), titleRect.width(), version.pixelSize() * 1.8),
        Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("V3.0"));

    // The four stages as a flow
    struct Stage
    {
        QString text;
        int picture;
        QColor colour;
    };
    const Stage stages[] = {{QStringLiteral("建立档案"), 0, QColor(0xF2, 0xA5, 0x3A)},
                            {QStringLiteral("信息调查"), 3, QColor(0x3A, 0xA6, 0x55)},
                            {QStringLiteral("评估分析"), 2, QColor(0x2B, 0x6C, 0xB0)},
                            {QStringLiteral("信息查询"), 1, QColor(0x8E, 0x5B, 0xB5)}};
    const TileGeometry g = tileGeometry(area);
    const qreal boxW = g.boxW;
    const qreal boxH = g.boxH;
    const qreal gap = g.gap;
    qreal x = g.x0;
    const qreal y = g.y;
    QFont caption(QStringLiteral("黑体"));
    caption.setPixelSize(int(boxW / 7));
    caption.setBold(true);
    for (int i = 0; i < 4; ++i) {
        const QRectF box(x, y, boxW, boxH);
        QPainterPath path;
        path.addRoundedRect(box, 12, 12);
        p.fillPath(path.translated(3, 4), QColor(0, 0, 0, 40));
        p.fillPath(path, Qt::white);
        p.setPen(QPen(stages[i].colour, 3));
        p.drawPath(path);
        const qreal icon = boxW * 0.4;
        ImageL_tb(stages[i].picture)
            .paint(&p, QRect(int(box.center().x() - icon / 2), int(box.top() + boxH * 0.14),
                             int(icon), int(icon)));
        p.setFont(caption);
        p.setPen(stages[i].colour.darker(130));
        p.drawText(QRectF(box.left(), box.top() + boxH * 0.62, boxW, boxH * 0.3), Qt::AlignCenter,
                   stages[i].text);
        if (i < 3) {
            const qreal ax = box.right() + gap * 0.18;
            const qreal bx = box.right() + gap * 0.82;
            const qreal ay = box.center().y();
            p.setPen(QPen(QColor(0x6B, 0x7B, 0x8C), 4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(ax, ay), QPointF(bx - 6, ay));
            QPainterPath head;
            head.moveTo(bx, ay);
            head.lineTo(bx - 14, ay - 9);
            head.lineTo(bx - 14, ay + 9);
            head.closeSubpath();
            p.fillPath(head, QColor(0x6B, 0x7B, 0x8C));
        }
        x += boxW + gap;
    }
}

} // namespace ovantis::gui
