#pragma once
// report composition dialog: placeholder until the real one is built.

#include <QDialog>

namespace ovantis::gui {

class TFrm_sjfxhc : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_sjfxhc(const QString& moduleName, QWidget* parent = nullptr);

    QString moduleName() const { return m_moduleName; }

private:
    QString m_moduleName;
};

} // namespace ovantis::gui
