#include "TFrm_ckwx.h"

namespace ovantis::gui {

TFrm_ckwx::TFrm_ckwx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_ckwx"));
    setWindowTitle(QStringLiteral("参考文献"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(480, 320);
}

} // namespace ovantis::gui
