#pragma once
// 用户和密码: the operators window. Every operator changes their own password here; the
// administrator also adds, modifies and deletes operators on the edit-operators tab.

#include <QDialog>
#include <QSqlDatabase>

class QLineEdit;
class QStandardItemModel;
class QTableView;
class QTabWidget;

namespace ovantis {
class TDM;
}

namespace ovantis::gui {

class Tfrm_ryxx : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_ryxx(TDM& dm, QWidget* parent = nullptr);

    // Reloads the operator list, keeping the selected operator selected when it still exists.
    void loadOperators();
    // Code of the operator selected in the list, empty when the list is empty.
    QString selectedCode() const;

private slots:
    void Myspb_zjClick();   // add
    void Myspb_xgClick();   // modify
    void Myspb_scClick();   // delete
    void Myspb_xgmmClick(); // change the current operator's password

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Enter in "确认新密码" changes the password.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildEditTab();
    QWidget* buildPasswordTab();
    void selectCode(const QString& code);
    // The focus in "原密码" whenever the password tab is the one shown.
    void focusPasswordTab();

    QSqlDatabase m_db;
    QTabWidget* m_pages = nullptr;
    QWidget* m_passwordPage = nullptr;
    QTableView* m_grid = nullptr;
    QStandardItemModel* m_model = nullptr;
    QLineEdit* m_yhdm = nullptr;
    QLineEdit* m_ymm = nullptr;
    QLineEdit* m_xmm = nullptr;
    QLineEdit* m_qrxmm = nullptr;
};

} // namespace ovantis::gui
