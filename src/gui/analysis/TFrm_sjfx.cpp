#include "TFrm_sjfx.h"

namespace ovantis::gui {

TFrm_sjfx::TFrm_sjfx(QWidget* parent) : DocumentWindow(QStringLiteral("数据分析"), parent)
{
    setObjectName(QStringLiteral("TFrm_sjfx"));
    resize(640, 480);
}

QString TFrm_sjfx::recordNumberText() const
{
    return {};
}

void TFrm_sjfx::clearReport() {}

} // namespace ovantis::gui
