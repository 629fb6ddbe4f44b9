#pragma once
// 建立档案: placeholder document window until the real one is built.

#include "widgets/DocumentWindow.h"

namespace ovantis::gui {

class TFrm_jbxx : public DocumentWindow
{
    Q_OBJECT
public:
    explicit TFrm_jbxx(QWidget* parent = nullptr);
};

} // namespace ovantis::gui
