#include "TFrm_sjfxhc.h"

namespace ovantis::gui {

TFrm_sjfxhc::TFrm_sjfxhc(const QString& moduleName, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_sjfxhc"));
    setWindowTitle(QStringLiteral(""));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(480, 320);
    m_moduleName = moduleName;
}

} // namespace ovantis::gui
