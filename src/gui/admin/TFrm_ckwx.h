#pragma once
// 参考文献: placeholder dialog until the real one is built.

#include <QDialog>

namespace ovantis::gui {

class TFrm_ckwx : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_ckwx(QWidget* parent = nullptr);
};

} // namespace ovantis::gui
