#include "Tfrm_ryxx.h"

namespace ovantis::gui {

Tfrm_ryxx::Tfrm_ryxx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrm_ryxx"));
    setWindowTitle(QStringLiteral("用户和密码"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(480, 320);
}

} // namespace ovantis::gui
