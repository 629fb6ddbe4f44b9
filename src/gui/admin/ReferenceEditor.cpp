#include "ReferenceEditor.h"

#include "TDM.h"
#include "TFrm_ckz.h"

#include <QApplication>

namespace ovantis::gui {

void installReferenceEditor(TDM& dm)
{
    dm.setReferenceEditor([&dm](const QString& table, const QString& column) {
        auto* window = new TFrm_ckz(dm.ADOConn(), table, column, QApplication::activeWindow());
        window->exec(); // destroys itself on close
    });
}

} // namespace ovantis::gui
