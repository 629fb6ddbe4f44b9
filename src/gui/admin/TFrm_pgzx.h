#pragma once
// 评估中心设置: the name and address of the assessment centre that the report prints.

#include <QDialog>

class QLineEdit;

namespace ovantis {
class TDM;
}

namespace ovantis::gui {

class TMyspeedbutton;

class TFrm_pgzx : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_pgzx(TDM& dm, QWidget* parent = nullptr);

    // "&Q 确定": stores the trimmed name and address and closes; an empty name is refused.
    void Myspb_qdClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();

    TDM& m_dm;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_address = nullptr;
    TMyspeedbutton* m_ok = nullptr;
    TMyspeedbutton* m_close = nullptr;
    bool m_loaded = false;
};

} // namespace ovantis::gui
