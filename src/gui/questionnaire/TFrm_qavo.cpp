#include "TFrm_qavo.h"

namespace ovantis::gui {

TFrm_qavo::TFrm_qavo(QWidget* parent) : DocumentWindow(QStringLiteral("信息调查"), parent)
{
    setObjectName(QStringLiteral("TFrm_qavo"));
    resize(640, 480);
}

void TFrm_qavo::showPage(int index)
{
    m_page = index;
}

} // namespace ovantis::gui
