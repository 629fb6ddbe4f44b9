#include "TFrm_xgda.h"

namespace ovantis::gui {

TFrm_xgda::TFrm_xgda(QWidget* parent) : DocumentWindow(QStringLiteral("修改档案"), parent)
{
    setObjectName(QStringLiteral("TFrm_xgda"));
    resize(640, 480);
}

} // namespace ovantis::gui
