#pragma once
// 评估中心设置: placeholder dialog until the real one is built.

#include <QDialog>

namespace ovantis::gui {

class TFrm_pgzx : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_pgzx(QWidget* parent = nullptr);
};

} // namespace ovantis::gui
