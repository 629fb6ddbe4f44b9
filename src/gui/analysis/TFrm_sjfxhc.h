#pragma once
// The report composition dialog: names the report section chosen in the navigation tree and,
// on "&Q 确定", composes it for the analysis window's assessment and shows it in that window's
// preview.

#include <QDialog>
#include <QPointer>

class QLabel;

namespace ovantis::gui {

class TFrm_sjfx;
class TMyspeedbutton;

class TFrm_sjfxhc : public QDialog
{
    Q_OBJECT
public:
    // `analysis` is the window whose assessment the section is composed for and shown in.
    TFrm_sjfxhc(TFrm_sjfx* analysis, const QString& moduleName, QWidget* parent = nullptr);

    QString moduleName() const;
    void setModuleName(const QString& name);

    // "&Q 确定": the composition step. The dialog closes afterwards, except when the section's
    // template exists but cannot be read.
    void Myspb_qdClick();

private:
    QPointer<TFrm_sjfx> m_analysis;
    QLabel* m_mkmc = nullptr;
    TMyspeedbutton* m_ok = nullptr;
    TMyspeedbutton* m_close = nullptr;
};

} // namespace ovantis::gui
