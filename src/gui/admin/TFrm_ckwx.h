#pragma once
// 参考文献: the references window, listing the publications and associations the system's
// assessments draw on.

#include <QDialog>

namespace ovantis::gui {

class TFrm_ckwx : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_ckwx(QWidget* parent = nullptr);
};

} // namespace ovantis::gui
