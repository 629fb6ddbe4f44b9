#pragma once
// The document area of the main window: behind the documents it shows the four stages of the
// work as a flow and the product title with its version. The four stages are tiles: a click
// starts that stage, as the tool bar button of the same name does.

#include <QMdiArea>

namespace ovantis::gui {

class MainBackground : public QMdiArea
{
    Q_OBJECT
public:
    explicit MainBackground(QWidget* parent = nullptr);

    // Where stage 0..3 (建立档案, 信息调查, 评估分析, 信息查询) is drawn, in viewport
    // coordinates.
    QRectF stageRect(int stage) const;
    // The stage under a point of the viewport, or -1.
    int stageAt(const QPointF& pos) const;

signals:
    void stageClicked(int stage);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
};

} // namespace ovantis::gui
