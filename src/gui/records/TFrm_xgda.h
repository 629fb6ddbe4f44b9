#pragma once
// 修改档案: placeholder document window until the real one is built.

#include "widgets/DocumentWindow.h"

namespace ovantis::gui {

class TFrm_xgda : public DocumentWindow
{
    Q_OBJECT
public:
    explicit TFrm_xgda(QWidget* parent = nullptr);
};

} // namespace ovantis::gui
