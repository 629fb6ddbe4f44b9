#pragma once
// 增加用户 / 修改用户: the operator dialog of the operators window. In add mode it stores a new
// operator with a hashed password; in modify mode it changes code and name of one operator.

#include <QDialog>
#include <QSqlDatabase>

class QLabel;
class QLineEdit;

namespace ovantis::gui {

class TMyspeedbutton;

class Tfrm_zjyh : public QDialog
{
    Q_OBJECT
public:
    enum class Mode
    {
        Add,
        Modify
    };

    explicit Tfrm_zjyh(QWidget* parent = nullptr);

    // Add mode: empty boxes, both password boxes enabled, "&Q 确定" shown.
    void prepareAdd(const QSqlDatabase& db);
    // Modify mode for the operator stored under code: password boxes disabled and grey,
    // "&S 保存" shown.
    void prepareModify(const QSqlDatabase& db, const QString& code, const QString& name);
    Mode mode() const { return m_mode; }

private slots:
    void Myspb_qdClick(); // add
    void Myspb_bcClick(); // modify

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPasswordBoxesEnabled(bool enabled);
    // The window the messages of this dialog are centred over.
    QWidget* messageParent();

    QSqlDatabase m_db;
    Mode m_mode = Mode::Add;
    QString m_oldCode;

    QLabel* m_caption = nullptr;
    QLineEdit* m_yhdm = nullptr;
    QLineEdit* m_yhm = nullptr;
    QLineEdit* m_mm1 = nullptr;
    QLineEdit* m_mm2 = nullptr;
    TMyspeedbutton* m_qd = nullptr;
    TMyspeedbutton* m_bc = nullptr;
    TMyspeedbutton* m_gb = nullptr;
};

} // namespace ovantis::gui
