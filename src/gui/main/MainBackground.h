#pragma once
// The document area of the main window: behind the documents it shows the four stages of the
// work as a flow and the product title with its version.

#include <QMdiArea>

namespace ovantis::gui {

class MainBackground : public QMdiArea
{
    Q_OBJECT
public:
    explicit MainBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ovantis::gui
