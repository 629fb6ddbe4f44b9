#include "TFrm_gy.h"

namespace ovantis::gui {

TFrm_gy::TFrm_gy(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_gy"));
    setWindowTitle(QStringLiteral("关于Ovantis"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(480, 320);
}

} // namespace ovantis::gui
