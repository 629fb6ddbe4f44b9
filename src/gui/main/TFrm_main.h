#pragma once
// The main window: document area for the working windows, menus and tool bar for the four
// stages of the work, and the navigation tree listing the steps of the current stage.

#include <QMainWindow>
#include <QPointer>

class QMdiArea;
class QTreeWidget;
class QTreeWidgetItem;
class QLabel;
class QToolBar;

namespace ovantis {
class TDM;
}

namespace ovantis::gui {

class DocumentWindow;
class TFrm_jbxx;
class TFrm_xgda;
class TFrm_scda;
class TFrm_llda;
class TFrm_qavo;
class TFrm_sjfx;
class TFrm_sjfxhc;
class TFrm_xxcx;
class TFrm_pgzx;
class TFrm_bgfm;
class Tfrm_ryxx;
class TFrm_gy;
class TFrm_ckwx;

class TFrm_main : public QMainWindow
{
    Q_OBJECT
public:
    enum Mode
    {
        Records = 0,
        Survey = 1,
        Analysis = 2
    };

    // The working windows it opens use `dm`, which outlives this window.
    explicit TFrm_main(TDM& dm, QWidget* parent = nullptr);
    ~TFrm_main() override;

    QMdiArea* mdiArea() const { return m_mdi; }
    QTreeWidget* tree() const { return m_tree; }
    int navigationMode() const { return m_mode; }
    void setTreeEnabled(bool enabled);

    // The working windows open now, empty when there is none.
    TFrm_qavo* questionnaireWindow() const;
    TFrm_sjfx* analysisWindow() const;
    DocumentWindow* recordsWindow() const;

    // Opens a document window in the document area at its top-left corner.
    void showDocument(DocumentWindow* window);

    // Records stage with the person of that number loaded in the modification window.
    void openModifyWindow(const QString& bh);
    // Survey stage with a stored assessment opened for viewing in the questionnaire.
    void openStoredAssessment(const QString& bh, qint64 qavoid, const QString& state);
    // Analysis stage with an assessment loaded in the analysis window.
    void openAnalysis(const QString& bh, qint64 qavoid, const QString& state);
    // Survey stage with a fresh questionnaire opened for the person of that number.
    void startQuestionnaire(const QString& bh);

public slots:
    void N_jldaClick(); // records stage
    void N_xxdcClick(); // survey stage: a new questionnaire window
    void N_sjfxClick(); // analysis stage: a new data analysis window
    void N_xxcxClick(); // information query
    // Closes every document window; false when one of them stays open (the operator kept its
    // unsaved work), and then the command that asked goes no further.
    bool CloseChildWindows();

    void questionnaireDocumentClick(); // print the paper questionnaire
    void labImportClick();             // 导入检验结果: examination values from a file
    void operatorsClick();
    void backupClick();
    void centreSettingsClick();
    void auditTrailClick();
    void reportCoverClick();
    void referencesClick();
    void helpDocumentClick();
    void aboutClick();
    void quitClick();

    // Shows who is logged in and which database is open in the status bar.
    void refreshStatus();
    QString statusText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void treeSelectionChanged();
    void rememberRegistered(const QString& bh);
    void treeClicked(QTreeWidgetItem* item);

private:
    // Connects the hand-off signals of a working window that is shown here.
    void connectHandOffs(DocumentWindow* window);
    TFrm_qavo* newQuestionnaireWindow();
    TFrm_sjfx* newAnalysisWindow();
    void buildMenus();
    void buildToolBar();
    void rebuildTree(int mode);
    void clearTree();
    void treeNodeAction();
    bool administratorGuard();
    QString programFile(const QString& name) const;
    void openDocumentFile(const QString& name);

    TDM& m_dm;
    QMdiArea* m_mdi = nullptr;
    QTreeWidget* m_tree = nullptr;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_status = nullptr;
    int m_mode = Records;
    QTreeWidgetItem* m_currentBeforePress = nullptr;
    // The number of the person registered last, until a questionnaire window takes it into
    // its number box (the operator declined to go on to the questionnaire at once).
    QString m_registeredNumber;

    // One reference per window class; a window clears it by being destroyed.
    QPointer<TFrm_jbxx> m_jbxx;
    QPointer<TFrm_xgda> m_xgda;
    QPointer<TFrm_scda> m_scda;
    QPointer<TFrm_llda> m_llda;
    QPointer<TFrm_qavo> m_qavo;
    QPointer<TFrm_sjfx> m_sjfx;
    QPointer<TFrm_sjfxhc> m_sjfxhc;
    QPointer<TFrm_xxcx> m_xxcx;
    QPointer<TFrm_pgzx> m_pgzx;
    QPointer<TFrm_bgfm> m_bgfm;
    QPointer<Tfrm_ryxx> m_ryxx;
    QPointer<TFrm_gy> m_gy;
    QPointer<TFrm_ckwx> m_ckwx;
};

} // namespace ovantis::gui
