#include "TFrm_jbxx.h"

namespace ovantis::gui {

TFrm_jbxx::TFrm_jbxx(QWidget* parent) : DocumentWindow(QStringLiteral("建立档案"), parent)
{
    setObjectName(QStringLiteral("TFrm_jbxx"));
    resize(640, 480);
}

} // namespace ovantis::gui
