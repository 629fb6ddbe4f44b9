#pragma once
// 删除档案: placeholder document window until the real one is built.

#include "widgets/DocumentWindow.h"

namespace ovantis::gui {

class TFrm_scda : public DocumentWindow
{
    Q_OBJECT
public:
    explicit TFrm_scda(QWidget* parent = nullptr);
};

} // namespace ovantis::gui
