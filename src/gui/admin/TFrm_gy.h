#pragma once
// 关于Ovantis: the About window with the product's title and version.

#include <QDialog>

namespace ovantis::gui {

class TFrm_gy : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_gy(QWidget* parent = nullptr);
};

} // namespace ovantis::gui
