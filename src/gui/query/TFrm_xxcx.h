#pragma once
// 信息查询: placeholder dialog until the real one is built.

#include <QDialog>

namespace ovantis::gui {

class TFrm_xxcx : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_xxcx(QWidget* parent = nullptr);
};

} // namespace ovantis::gui
