#include "TFrm_scda.h"

namespace ovantis::gui {

TFrm_scda::TFrm_scda(QWidget* parent) : DocumentWindow(QStringLiteral("删除档案"), parent)
{
    setObjectName(QStringLiteral("TFrm_scda"));
    resize(640, 480);
}

} // namespace ovantis::gui
