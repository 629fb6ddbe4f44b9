#pragma once
// The step window of step 2: shows where the database goes and, on 执行, installs the font,
// attaches the database, writes its logs, creates the desktop entry and starts the program.
// At most one exists; it is destroyed when it closes.

#include <QDialog>

class QLineEdit;

namespace ovantis::setup {

class TFrm_step1 : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_step1(const QString& programFolder, QWidget* parent = nullptr);
    ~TFrm_step1() override;

    static TFrm_step1* instance();

    void Myspb_zxClick(); // 执行

signals:
    // Everything is installed and the main program was started: the setup ends.
    void installed();

private:
    QString m_folder;
    QLineEdit* m_dataFile = nullptr;
    QLineEdit* m_logFile = nullptr;
};

} // namespace ovantis::setup
