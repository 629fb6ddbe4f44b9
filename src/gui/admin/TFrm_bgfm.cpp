#include "TFrm_bgfm.h"

namespace ovantis::gui {

TFrm_bgfm::TFrm_bgfm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_bgfm"));
    setWindowTitle(QStringLiteral("报告设置"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(480, 320);
}

} // namespace ovantis::gui
