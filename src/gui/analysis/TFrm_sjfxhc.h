#pragma once
// The report composition dialog: names the report section chosen in the navigation tree and,
// on "&Q 确定", composes it for the analysis window's assessment and shows it in that window's
// preview.

#include <QDialog>

class QLabel;

namespace ovantis::gui {

class TMyspeedbutton;

class TFrm_sjfxhc : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_sjfxhc(const QString& moduleName, QWidget* parent = nullptr);

    QString moduleName() const;
    void setModuleName(const QString& name);

    // "&Q 确定": the composition step. The dialog closes afterwards, except when the section's
    // template exists but cannot be read.
    void Myspb_qdClick();

private:
    QLabel* m_mkmc = nullptr;
    TMyspeedbutton* m_ok = nullptr;
    TMyspeedbutton* m_close = nullptr;
};

} // namespace ovantis::gui
