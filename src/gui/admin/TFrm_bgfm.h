#pragma once
// 报告设置: placeholder dialog until the real one is built.

#include <QDialog>

namespace ovantis::gui {

class TFrm_bgfm : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_bgfm(QWidget* parent = nullptr);
};

} // namespace ovantis::gui
