#pragma once
// 浏览档案: placeholder document window until the real one is built.

#include "widgets/DocumentWindow.h"

namespace ovantis::gui {

class TFrm_llda : public DocumentWindow
{
    Q_OBJECT
public:
    explicit TFrm_llda(QWidget* parent = nullptr);
};

} // namespace ovantis::gui
