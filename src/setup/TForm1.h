#pragma once
// The setup program's main window: step 1 installs the PostgreSQL server, step 2 opens the
// step window that installs the program; 退出 ends the setup.

#include <QWidget>

namespace ovantis::gui {
class TMyspeedbutton;
}

namespace ovantis::setup {

class TForm1 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm1(const QString& programFolder, QWidget* parent = nullptr);

    static constexpr int openMilliseconds = 200;
    static constexpr int closeMilliseconds = 300;

    void Myspb_bz1Click(); // step 1
    void Myspb_bz2Click(); // step 2
    // True once the close animation has run and the window is really closed.
    bool isClosed() const { return m_closed; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString m_folder;
    bool m_shown = false;
    bool m_closing = false;
    bool m_closed = false;
};

} // namespace ovantis::setup
