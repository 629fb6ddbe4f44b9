#include "TFrm_pgzx.h"

namespace ovantis::gui {

TFrm_pgzx::TFrm_pgzx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_pgzx"));
    setWindowTitle(QStringLiteral("评估中心设置"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(480, 320);
}

} // namespace ovantis::gui
