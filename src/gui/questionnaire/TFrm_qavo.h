#pragma once
// 信息调查: placeholder document window until the real one is built.

#include "widgets/DocumentWindow.h"

namespace ovantis::gui {

class TFrm_qavo : public DocumentWindow
{
    Q_OBJECT
public:
    explicit TFrm_qavo(QWidget* parent = nullptr);

    // Brings page 0..4 (the five sections) to the front.
    void showPage(int index);
    int currentPage() const { return m_page; }

private:
    int m_page = 0;
};

} // namespace ovantis::gui
