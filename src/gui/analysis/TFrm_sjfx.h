#pragma once
// 数据分析: placeholder document window until the real one is built.

#include "widgets/DocumentWindow.h"

namespace ovantis::gui {

class TFrm_sjfx : public DocumentWindow
{
    Q_OBJECT
public:
    explicit TFrm_sjfx(QWidget* parent = nullptr);

    // The record number box, blanks removed.
    QString recordNumberText() const;
    // Clears the report preview and repaints it.
    void clearReport();
};

} // namespace ovantis::gui
