#pragma once
// The login window: opens the program's database connection from inifile.ini and checks an
// operator's code and password. Accepted only after a successful check.

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace ovantis {
class TDM;
}

namespace ovantis::gui {

class TMyspeedbutton;

class Tfrm_dl : public QDialog
{
    Q_OBJECT
public:
    // settingsPath: inifile.ini to read (the program's own by default).
    explicit Tfrm_dl(TDM& dm, const QString& settingsPath = QString(), QWidget* parent = nullptr);

    // How long the closing animation takes; tests may shorten it.
    static void setCloseAnimationMs(int ms);
    // True when the connection could not be opened (the process must end).
    bool connectionFailed() const { return m_connectionFailed; }

public slots:
    void done(int result) override;
    void logIn();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openConnection();
    void lookUpName();

    TDM& m_dm;
    QString m_settingsPath;
    QComboBox* m_code = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_password = nullptr;
    TMyspeedbutton* m_logIn = nullptr;
    TMyspeedbutton* m_quit = nullptr;
    bool m_opened = false;
    bool m_closing = false;
    bool m_connectionFailed = false;
};

} // namespace ovantis::gui
