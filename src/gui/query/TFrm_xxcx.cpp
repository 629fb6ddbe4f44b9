#include "TFrm_xxcx.h"

namespace ovantis::gui {

TFrm_xxcx::TFrm_xxcx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_xxcx"));
    setWindowTitle(QStringLiteral("信息查询"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(480, 320);
}

} // namespace ovantis::gui
