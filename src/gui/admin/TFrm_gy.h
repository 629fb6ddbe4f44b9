#pragma once
// 关于Ovantis: placeholder dialog until the real one is built.

#include <QDialog>

namespace ovantis::gui {

class TFrm_gy : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_gy(QWidget* parent = nullptr);
};

} // namespace ovantis::gui
