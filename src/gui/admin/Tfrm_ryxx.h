#pragma once
// 用户和密码: placeholder dialog until the real one is built.

#include <QDialog>

namespace ovantis::gui {

class Tfrm_ryxx : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_ryxx(QWidget* parent = nullptr);
};

} // namespace ovantis::gui
