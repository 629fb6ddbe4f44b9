#include "TFrm_gy.h"

#include "widgets/DocumentWindow.h"
#include "widgets/TMyspeedbutton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ovantis::gui {

namespace {

const QString kCaption = QStringLiteral("关于Ovantis");
const QString kTitle = QStringLiteral("Ovantis 健康风险评估系统");
const QString kVersion = QStringLiteral("V3.0");
const QColor kCream(0xFF, 0xFB, 0xF0);

// The emblem: a red heart crossed by a pulse line.
class Emblem : public QWidget
{
public:
    explicit Emblem(QWidget* parent) : QWidget(parent) { setFixedSize(72, 64); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = width(), h = height();
        QPainterPath heart;
        heart.moveTo(w / 2, h * 0.92);
        heart.cubicTo(w * 0.05, h * 0.58, w * 0.02, h * 0.12, w * 0.28, h * 0.08);
        heart.cubicTo(w * 0.40, h * 0.06, w * 0.48, h * 0.16, w / 2, h * 0.26);
        heart.cubicTo(w * 0.52, h * 0.16, w * 0.60, h * 0.06, w * 0.72, h * 0.08);
        heart.cubicTo(w * 0.98, h * 0.12, w * 0.95, h * 0.58, w / 2, h * 0.92);
        p.fillPath(heart, QColor(0xC8, 0x28, 0x28));
        QPen pen(Qt::white, 2.5);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        const QPointF pulse[] = {{w * 0.12, h * 0.45}, {w * 0.36, h * 0.45}, {w * 0.44, h * 0.25},
                                 {w * 0.54, h * 0.68}, {w * 0.62, h * 0.45}, {w * 0.88, h * 0.45}};
        p.drawPolyline(pulse, 6);
    }
};

QLabel* lishuLabel(const QString& text, int pointSize, const QString& name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f(QStringLiteral("隶书"));
    f.setPointSize(pointSize);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0x80, 0x10, 0x10));
    l->setPalette(p);
    return l;
}

} // namespace

TFrm_gy::TFrm_gy(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_gy"));
    setWindowTitle(kCaption);
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kCream);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 16);
    layout->setSpacing(18);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(14);
    titleRow->addStretch();
    titleRow->addWidget(new Emblem(this), 0, Qt::AlignVCenter);
    titleRow->addWidget(lishuLabel(kTitle, 24, QStringLiteral("Lab_bt"), this), 0,
                        Qt::AlignVCenter);
    titleRow->addWidget(lishuLabel(kVersion, 14, QStringLiteral("Lab_bb"), this), 0,
                        Qt::AlignBottom);
    titleRow->addStretch();
    layout->addLayout(titleRow);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto* buttons = new QHBoxLayout;
    auto* close = new TMyspeedbutton(QStringLiteral("&C 关闭"), this);
    close->setObjectName(QStringLiteral("Myspb_gb"));
    close->setMinimumWidth(80);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);

    installDialogKeys(this);
    setFixedSize(sizeHint());
}

} // namespace ovantis::gui
