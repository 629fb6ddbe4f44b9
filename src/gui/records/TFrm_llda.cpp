#include "TFrm_llda.h"

namespace ovantis::gui {

TFrm_llda::TFrm_llda(QWidget* parent) : DocumentWindow(QStringLiteral("浏览档案"), parent)
{
    setObjectName(QStringLiteral("TFrm_llda"));
    resize(640, 480);
}

} // namespace ovantis::gui
