#include "TFrm_main.h"

#include "AppState.h"
#include "MainBackground.h"
#include "ReportData.h"
#include "TDM.h"
#include "admin/TFrm_bgfm.h"
#include "admin/TFrm_ckwx.h"
#include "admin/TFrm_czrz.h"
#include "admin/TFrm_gy.h"
#include "admin/TFrm_pgzx.h"
#include "admin/Tfrm_ryxx.h"
#include "analysis/TFrm_sjfx.h"
#include "analysis/TFrm_sjfxhc.h"
#include "import/TFrm_drjy.h"
#include "query/TFrm_sfzh.h"
#include "query/TFrm_xxcx.h"
#include "questionnaire/TFrm_qavo.h"
#include "records/TFrm_jbxx.h"
#include "records/TFrm_llda.h"
#include "records/TFrm_scda.h"
#include "records/TFrm_xgda.h"
#include "stats/TFrm_tjfx.h"
#include "widgets/MessageBox.h"
#include "widgets/Pictures.h"
#include "widgets/Shell.h"

#include "TDM.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QSqlDatabase>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace ovantis::gui {

namespace {

const QString kLabImport = QStringLiteral("导入检验结果");

template <class T> bool alive(const QPointer<T>& p)
{
    return p && !p->isClosed();
}

// Draws the navigation tree: the root with picture 2 in bold italics, the others with picture 0
// (picture 1 while selected), white on the highlight colour when selected, blue otherwise.
class TreeDelegate : public QStyledItemDelegate
{
public:
    explicit TreeDelegate(QTreeWidget* tree) : QStyledItemDelegate(tree), m_tree(tree) {}
    int rowHeight = 60;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(rowHeight);
        return s;
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const bool root = !index.parent().isValid();
        const bool selected = option.state & QStyle::State_Selected;
        p->save();
        QFont f = m_tree->font();
        if (root) {
            f.setPointSize(14);
            f.setBold(true);
            f.setItalic(true);
        }
        p->setFont(f);
        const QString text = index.data(Qt::DisplayRole).toString();
        const QIcon icon = ImageL_tv(root ? 2 : (selected ? 1 : 0));
        const QRect r = option.rect;
        const QRect iconRect(r.left() + 2, r.center().y() - 8, 16, 16);
        icon.paint(p, iconRect);
        const int textWidth = QFontMetrics(f).horizontalAdvance(text) + 6;
        const QRect textRect(iconRect.right() + 4, r.top() + 2, textWidth, r.height() - 4);
        if (selected) {
            p->fillRect(textRect.adjusted(0, r.height() / 2 - QFontMetrics(f).height() / 2 - 4, 0,
                                          -(r.height() / 2 - QFontMetrics(f).height() / 2 - 4)),
                        option.palette.color(QPalette::Active, QPalette::Highlight));
            p->setPen(Qt::white);
        } else {
            p->setPen((option.state & QStyle::State_MouseOver) ? QColor(Qt::red)
                                                               : QColor(Qt::blue));
        }
        p->drawText(textRect, Qt::AlignVCenter | Qt::AlignHCenter, text);
        p->restore();
    }

private:
    QTreeWidget* m_tree;
};

} // namespace

TFrm_main::TFrm_main(TDM& dm, QWidget* parent) : QMainWindow(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TFrm_main"));
    setWindowTitle(QStringLiteral("Ovantis"));

    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_tree = new QTreeWidget(central);
    m_tree->setObjectName(QStringLiteral("TreeV"));
    m_tree->setFixedWidth(145);
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(19);
    m_tree->setMouseTracking(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setRootIsDecorated(true);
    QFont treeFont(QStringLiteral("宋体"));
    treeFont.setPixelSize(14);
    m_tree->setFont(treeFont);
    QPalette pal = m_tree->palette();
    pal.setColor(QPalette::Base, QColor(0xFF, 0xFB, 0xF0)); // light cream
    m_tree->setPalette(pal);
    m_tree->setStyleSheet(QStringLiteral("QTreeView { show-decoration-selected: 0; }"));
    m_tree->setItemDelegate(new TreeDelegate(m_tree));
    m_tree->viewport()->installEventFilter(this);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &TFrm_main::treeSelectionChanged);
    connect(m_tree, &QTreeWidget::itemClicked, this, &TFrm_main::treeClicked);
    layout->addWidget(m_tree);

    m_mdi = new MainBackground(central);
    layout->addWidget(m_mdi, 1);
    setCentralWidget(central);

    buildMenus();
    buildToolBar();
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    m_status = new QLabel(statusBar());
    m_status->setObjectName(QStringLiteral("Lab_status"));
    statusBar()->addWidget(m_status, 1);
    // The four stages of the background are the same commands as the tool bar's buttons.
    connect(static_cast<MainBackground*>(m_mdi), &MainBackground::stageClicked, this,
            [this](int stage) {
                switch (stage) {
                case 0:
                    N_jldaClick();
                    break;
                case 1:
                    N_xxdcClick();
                    break;
                case 2:
                    N_sjfxClick();
                    break;
                case 3:
                    N_xxcxClick();
                    break;
                }
            });
    m_tree->setProperty("mode", m_mode);
}

TFrm_main::~TFrm_main() = default;

void TFrm_main::buildMenus()
{
    auto add = [this](QMenu* menu, const char* name, const QString& text,
                      void (TFrm_main::*slot)()) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* basic = menuBar()->addMenu(QStringLiteral("基本信息"));
    basic->setObjectName(QStringLiteral("N1"));
    add(basic, "w1", QStringLiteral("健康问卷"), &TFrm_main::questionnaireDocumentClick);
    add(basic, "N_jlda", QStringLiteral("建立档案"), &TFrm_main::N_jldaClick);
    add(basic, "N_drjy", kLabImport, &TFrm_main::labImportClick);
    basic->addSeparator();
    add(basic, "N2", QStringLiteral("退出"), &TFrm_main::quitClick);

    // These three act as soon as they are chosen in the menu bar.
    auto direct = [this](const char* name, const QString& text, void (TFrm_main::*slot)()) {
        QAction* a = menuBar()->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
    };
    direct("N_xxdc", QStringLiteral("信息调查"), &TFrm_main::N_xxdcClick);
    direct("N_sjfx", QStringLiteral("数据分析"), &TFrm_main::N_sjfxClick);
    direct("N_xxcx", QStringLiteral("信息查询"), &TFrm_main::N_xxcxClick);
    // Statistics of a group of assessments, for every operator (stats/TFrm_tjfx).
    QAction* stats = menuBar()->addAction(QStringLiteral("统计分析"));
    stats->setObjectName(QStringLiteral("N_tjfx"));
    // Both read through the read-only server when the settings name one (its notice once).
    auto readConnection = [this] {
        const ReadConnection read =
            openReadConnection(m_dm.settings(), QStringLiteral("ovantis-read"), m_dm.ADOConn());
        if (!read.notice.isEmpty())
            MessageBox::information(this, QStringLiteral("提示"), read.notice);
        return read.db;
    };
    connect(stats, &QAction::triggered, this, [this, readConnection] {
        (new TFrm_tjfx(m_dm.ADOConn(), readConnection(), this))->exec();
    });
    // Persons due for their next assessment, for every operator (query/TFrm_sfzh).
    QAction* recall = menuBar()->addAction(QStringLiteral("随访召回"));
    recall->setObjectName(QStringLiteral("N_sfzh"));
    connect(recall, &QAction::triggered, this, [this, readConnection] {
        TFrm_sfzh window(readConnection(), this);
        window.Myspb_cxClick(); // the default list at once
        window.exec();
    });

    QMenu* system = menuBar()->addMenu(QStringLiteral("系统管理"));
    system->setObjectName(QStringLiteral("N6"));
    add(system, "N7", QStringLiteral("操作员"), &TFrm_main::operatorsClick);
    add(system, "N8", QStringLiteral("备份恢复"), &TFrm_main::backupClick);
    add(system, "N9", QStringLiteral("评估中心设置"), &TFrm_main::centreSettingsClick);
    add(system, "N3", QStringLiteral("报告封面设置"), &TFrm_main::reportCoverClick);
    add(system, "N_czrz", QStringLiteral("操作日志"), &TFrm_main::auditTrailClick);

    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助"));
    help->setObjectName(QStringLiteral("N10"));
    add(help, "N12", QStringLiteral("参考文献"), &TFrm_main::referencesClick);
    add(help, "N13", QStringLiteral("评估帮助"), &TFrm_main::helpDocumentClick);
    add(help, "N11", QStringLiteral("关于"), &TFrm_main::aboutClick);
}

void TFrm_main::buildToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("工具栏"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(32, 32));
    m_toolBar->setFixedHeight(52 + 4);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    struct Button
    {
        const char* name;
        QString caption;
        int picture;
        void (TFrm_main::*slot)();
    };
    const Button buttons[] = {
        {"ToolButton3", QStringLiteral("健康问卷"), 5, &TFrm_main::questionnaireDocumentClick},
        {"ToolButton1", QStringLiteral("   建立档案   "), 0, &TFrm_main::N_jldaClick},
        {"ToolButton2", QStringLiteral("信息调查"), 3, &TFrm_main::N_xxdcClick},
        {"ToolB_sjfx", QStringLiteral("数据分析"), 2, &TFrm_main::N_sjfxClick},
        {"ToolButton4", QStringLiteral("信息查询"), 1, &TFrm_main::N_xxcxClick},
        {"ToolButton5", QStringLiteral("退出系统"), 4, &TFrm_main::quitClick},
    };
    for (const Button& b : buttons) {
        auto* button = new QToolButton(m_toolBar);
        button->setObjectName(QLatin1String(b.name));
        button->setText(b.caption);
        button->setIcon(ImageL_tb(b.picture));
        button->setIconSize(QSize(32, 32));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setFixedSize(91, 51);
        button->setFont(f);
        connect(button, &QToolButton::clicked, this, b.slot);
        m_toolBar->addWidget(button);
    }
}

QString TFrm_main::programFile(const QString& name) const
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

void TFrm_main::setTreeEnabled(bool enabled)
{
    m_tree->setEnabled(enabled);
}

TFrm_qavo* TFrm_main::questionnaireWindow() const
{
    return alive(m_qavo) ? m_qavo.data() : nullptr;
}
TFrm_sjfx* TFrm_main::analysisWindow() const
{
    return alive(m_sjfx) ? m_sjfx.data() : nullptr;
}

DocumentWindow* TFrm_main::recordsWindow() const
{
    if (alive(m_jbxx))
        return m_jbxx;
    if (alive(m_xgda))
        return m_xgda;
    if (alive(m_scda))
        return m_scda;
    if (alive(m_llda))
        return m_llda;
    return nullptr;
}

void TFrm_main::connectHandOffs(DocumentWindow* window)
{
    // Windows ask for the next step by signal; this window takes them there.
    if (auto* questionnaire = qobject_cast<TFrm_qavo*>(window))
        connect(questionnaire, &TFrm_qavo::analysisRequested, this, &TFrm_main::openAnalysis,
                Qt::UniqueConnection);
    if (auto* analysis = qobject_cast<TFrm_sjfx*>(window))
        connect(analysis, &TFrm_sjfx::sectionsAvailable, this, &TFrm_main::setTreeEnabled,
                Qt::UniqueConnection);
    if (auto* registration = qobject_cast<TFrm_jbxx*>(window)) {
        connect(registration, &TFrm_jbxx::personSaved, this, &TFrm_main::rememberRegistered,
                Qt::UniqueConnection);
        connect(registration, &TFrm_jbxx::questionnaireRequested, this,
                &TFrm_main::startQuestionnaire, Qt::UniqueConnection);
    }
    if (auto* browse = qobject_cast<TFrm_llda*>(window))
        connect(browse, &TFrm_llda::questionnaireRequested, this, &TFrm_main::startQuestionnaire,
                Qt::UniqueConnection);
}

void TFrm_main::showDocument(DocumentWindow* window)
{
    connectHandOffs(window);
    QMdiSubWindow* sub = m_mdi->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(ImageL_tb(2));
    if (window->opensMaximized()) {
        // Maximised in one step, before it is first shown: a later resize or move would take
        // the window out of its maximised geometry again.
        sub->showMaximized();
    } else {
        // Placed and sized before it is shown, at the top-left corner, never larger than the
        // document area, so that its bottom bar is always on the screen.
        const QSize wanted = window->size().expandedTo(window->minimumSizeHint());
        sub->adjustSize();
        const QSize frame = sub->size() - window->size();
        const QSize area = m_mdi->viewport()->size();
        sub->resize((wanted + frame).boundedTo(area).expandedTo(sub->minimumSizeHint()));
        sub->move(0, 0);
        sub->show();
    }
    m_mdi->setActiveSubWindow(sub);
}

bool TFrm_main::CloseChildWindows()
{
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        QPointer<QMdiSubWindow> sub = *it;
        if (auto* doc = qobject_cast<DocumentWindow*>(sub->widget())) {
            doc->closeDocument();
            if (!doc->isClosed())
                return false;
        } else if (!sub->close()) {
            return false;
        }
    }
    return true;
}

void TFrm_main::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    refreshStatus();
}

void TFrm_main::closeEvent(QCloseEvent* event)
{
    // Closing the program closes the documents first, so none loses work without a word.
    if (!CloseChildWindows()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

QString TFrm_main::statusText() const
{
    const Operator& op = appState().currentOperator;
    QString who = op.name.isEmpty() ? op.code : op.name;
    if (!op.name.isEmpty() && !op.code.isEmpty() && op.name != op.code)
        who += QStringLiteral("（%1）").arg(op.code);
    QString where;
    if (m_dm.isOpen()) {
        const QSqlDatabase db = m_dm.ADOConn();
        if (db.driverName().startsWith(QLatin1String("QSQLITE")))
            where = QFileInfo(db.databaseName()).fileName();
        else
            where = QStringLiteral("%1:%2/%3")
                        .arg(db.hostName())
                        .arg(db.port() > 0 ? db.port() : 5432)
                        .arg(db.databaseName());
    }
    return QStringLiteral("操作员：%1    数据库：%2").arg(who, where);
}

void TFrm_main::refreshStatus()
{
    m_status->setText(statusText());
}

void TFrm_main::clearTree()
{
    const QSignalBlocker block(m_tree);
    m_tree->clear();
}

namespace {

// The steps of the records stage in the order of the navigation tree.
enum class RecordsStep
{
    Register,
    Modify,
    Delete,
    Browse
};

const QList<std::pair<QString, RecordsStep>>& recordsSteps()
{
    static const QList<std::pair<QString, RecordsStep>> steps{
        {QStringLiteral("建立档案"), RecordsStep::Register},
        {QStringLiteral("修改档案"), RecordsStep::Modify},
        {QStringLiteral("删除档案"), RecordsStep::Delete},
        {QStringLiteral("浏览档案"), RecordsStep::Browse},
    };
    return steps;
}

// The entries of each stage's tree; an entry acts by its place in this list.
QStringList stageEntries(int mode)
{
    switch (mode) {
    case TFrm_main::Records: {
        QStringList out;
        for (const auto& step : recordsSteps())
            out << step.first;
        return out;
    }
    case TFrm_main::Survey:
        // The five questionnaire pages, in their order.
        return {QStringLiteral("当前状况"), QStringLiteral("膳食营养"), QStringLiteral("运动方式"),
                QStringLiteral("生活习惯"), QStringLiteral("体格检查")};
    default:
        return ReportData::sectionNames();
    }
}

} // namespace

void TFrm_main::rebuildTree(int mode)
{
    static const QStringList roots{QStringLiteral("档案管理"), QStringLiteral("信息调查"),
                                   QStringLiteral("数据分析")};
    clearTree();
    const QSignalBlocker block(m_tree);
    static_cast<TreeDelegate*>(m_tree->itemDelegate())->rowHeight = mode == Analysis ? 40 : 60;
    auto* root = new QTreeWidgetItem(m_tree, {roots.at(mode)});
    for (const QString& c : stageEntries(mode))
        new QTreeWidgetItem(root, {c});
    // Beside the questionnaire's pages: the examination values of many persons from a file.
    if (mode == Survey)
        new QTreeWidgetItem(root, {kLabImport});
    m_tree->expandAll();
    m_tree->doItemsLayout();
}

void TFrm_main::N_jldaClick()
{
    if (!CloseChildWindows())
        return;
    m_mode = Records;
    m_tree->setProperty("mode", m_mode);
    if (!m_tree->isEnabled())
        m_tree->setEnabled(true);
    rebuildTree(Records);
}

void TFrm_main::N_xxdcClick()
{
    if (!CloseChildWindows())
        return;
    m_mode = Survey;
    m_tree->setProperty("mode", m_mode);
    if (!m_tree->isEnabled())
        m_tree->setEnabled(true);
    rebuildTree(Survey);
    showDocument(newQuestionnaireWindow());
}

void TFrm_main::N_sjfxClick()
{
    if (!CloseChildWindows())
        return;
    m_mode = Analysis;
    m_tree->setProperty("mode", m_mode);
    rebuildTree(Analysis);
    showDocument(newAnalysisWindow());
}

void TFrm_main::N_xxcxClick()
{
    if (!CloseChildWindows())
        return;
    clearTree();
    if (!m_xxcx) {
        m_xxcx = new TFrm_xxcx(m_dm, this);
        connect(m_xxcx, &TFrm_xxcx::questionnaireRequested, this, &TFrm_main::openStoredAssessment);
        connect(m_xxcx, &TFrm_xxcx::analysisRequested, this, &TFrm_main::openAnalysis);
        connect(m_xxcx, &TFrm_xxcx::modifyRequested, this, &TFrm_main::openModifyWindow);
        m_xxcx->exec();
    }
}

TFrm_qavo* TFrm_main::newQuestionnaireWindow()
{
    m_qavo = new TFrm_qavo(m_dm);
    // The person registered last is offered, once, for the operator to confirm.
    if (!m_registeredNumber.isEmpty()) {
        m_qavo->numberBox()->setText(m_registeredNumber);
        m_registeredNumber.clear();
    }
    return m_qavo;
}

TFrm_sjfx* TFrm_main::newAnalysisWindow()
{
    m_sjfx = new TFrm_sjfx(m_dm);
    return m_sjfx;
}

void TFrm_main::startQuestionnaire(const QString& bh)
{
    // This person, not one registered before, is the one the questionnaire opens.
    m_registeredNumber.clear();
    N_xxdcClick();
    if (alive(m_qavo))
        m_qavo->openPerson(bh.trimmed());
}

void TFrm_main::rememberRegistered(const QString& bh)
{
    m_registeredNumber = bh.trimmed();
}

void TFrm_main::openModifyWindow(const QString& bh)
{
    N_jldaClick();
    if (!alive(m_xgda)) {
        m_xgda = new TFrm_xgda(m_dm);
        showDocument(m_xgda);
    }
    m_xgda->loadPerson(bh);
}

void TFrm_main::openStoredAssessment(const QString& bh, qint64 qavoid, const QString& state)
{
    N_xxdcClick();
    if (alive(m_qavo))
        m_qavo->viewAssessment(bh, qavoid, state);
}

void TFrm_main::openAnalysis(const QString& bh, qint64 qavoid, const QString& state)
{
    N_sjfxClick();
    if (alive(m_sjfx))
        m_sjfx->takeAssessment(bh, qavoid, state);
}

bool TFrm_main::eventFilter(QObject* watched, QEvent* event)
{
    // Remember which entry was selected before a click, so that clicking the selected entry
    // repeats its action while clicking another one acts once (through the selection change).
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress)
        m_currentBeforePress = m_tree->currentItem();
    return QMainWindow::eventFilter(watched, event);
}

void TFrm_main::treeSelectionChanged()
{
    if (!m_tree->selectedItems().isEmpty())
        treeNodeAction();
}

void TFrm_main::treeClicked(QTreeWidgetItem* item)
{
    if (item && item == m_currentBeforePress && item->isSelected())
        treeNodeAction();
    m_currentBeforePress = nullptr;
}

void TFrm_main::treeNodeAction()
{
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* node = selected.first();
    if (m_mode == Survey && node->parent() && node->text(0) == kLabImport) {
        labImportClick();
        return;
    }
    const bool isRoot = node->parent() == nullptr;
    const int entry = isRoot ? -1 : node->parent()->indexOfChild(node);
    const QStringList entries = stageEntries(m_mode);

    if (m_mode == Records) {
        if (!CloseChildWindows() || entry < 0 || entry >= recordsSteps().size())
            return;
        const RecordsStep step = recordsSteps().at(entry).second;
        if (step == RecordsStep::Register) {
            m_jbxx = new TFrm_jbxx(m_dm);
            showDocument(m_jbxx);
        } else if (step == RecordsStep::Modify) {
            m_xgda = new TFrm_xgda(m_dm);
            showDocument(m_xgda);
        } else if (step == RecordsStep::Delete) {
            m_scda = new TFrm_scda(m_dm);
            showDocument(m_scda);
        } else if (step == RecordsStep::Browse) {
            m_llda = new TFrm_llda();
            showDocument(m_llda);
        }
        return;
    }
    if (m_mode == Survey) {
        if (!alive(m_qavo)) {
            showDocument(newQuestionnaireWindow());
        }
        if (entry >= 0)
            m_qavo->showPage(entry);
        return;
    }
    // Analysis
    if (!alive(m_sjfx)) {
        showDocument(newAnalysisWindow());
    }
    if (m_sjfx->recordNumberText().trimmed().isEmpty() || entry < 0 || entry >= entries.size())
        return;
    m_sjfx->clearReport();
    if (!m_sjfxhc) {
        m_sjfxhc = new TFrm_sjfxhc(m_sjfx, entries.at(entry), this);
        m_sjfxhc->exec();
    }
}

bool TFrm_main::administratorGuard()
{
    if (appState().operatorIsAdministrator())
        return true;
    MessageBox::information(this, QStringLiteral("提示信息"),
                            QStringLiteral("只有管理员才能进行此操作!"));
    return false;
}

void TFrm_main::operatorsClick()
{
    if (!m_ryxx) {
        m_ryxx = new Tfrm_ryxx(m_dm, this);
        m_ryxx->exec();
    }
}

void TFrm_main::auditTrailClick()
{
    if (!administratorGuard())
        return;
    TFrm_czrz window(m_dm, this);
    window.exec();
}

void TFrm_main::centreSettingsClick()
{
    if (!administratorGuard())
        return;
    if (!CloseChildWindows())
        return;
    clearTree();
    if (!m_pgzx) {
        m_pgzx = new TFrm_pgzx(m_dm, this);
        m_pgzx->exec();
    }
}

void TFrm_main::reportCoverClick()
{
    if (!administratorGuard())
        return;
    if (!CloseChildWindows())
        return;
    clearTree();
    if (!m_bgfm) {
        m_bgfm = new TFrm_bgfm(m_dm, this);
        m_bgfm->exec();
    }
}

void TFrm_main::referencesClick()
{
    if (!CloseChildWindows())
        return;
    clearTree();
    if (!m_ckwx) {
        m_ckwx = new TFrm_ckwx(this);
        m_ckwx->exec();
    }
}

void TFrm_main::aboutClick()
{
    if (!CloseChildWindows())
        return;
    clearTree();
    if (!m_gy) {
        m_gy = new TFrm_gy(this);
        m_gy->exec();
    }
}

void TFrm_main::labImportClick()
{
    // A questionnaire open on the same person would hold values the import replaces: the
    // document windows close first (asking about unsaved work).
    if (!CloseChildWindows())
        return;
    if (m_dm.isOpen()) {
        TFrm_drjy window(m_dm.ADOConn(), this);
        window.exec();
    }
}

void TFrm_main::questionnaireDocumentClick()
{
    if (MessageBox::question(this, QStringLiteral("提示信息"),
                             QStringLiteral("健康问卷是给Ovantis人员的调查卷,确定要打印出来吗?"),
                             MessageBox::Buttons::OkCancel))
        openDocumentFile(QStringLiteral("qavo_xxdc.pdf"));
}

void TFrm_main::helpDocumentClick()
{
    if (MessageBox::question(this, QStringLiteral("提示信息"),
                             QStringLiteral("评估帮助将以PDF文档的形式打开,确定要开吗?"),
                             MessageBox::Buttons::OkCancel))
        openDocumentFile(QStringLiteral("qavo_help.pdf"));
}

void TFrm_main::openDocumentFile(const QString& name)
{
    const QString path = programFile(name);
    if (!QFileInfo::exists(path)) {
        MessageBox::error(this, QStringLiteral("提示信息"),
                          QStringLiteral("找不到PDF文档 %1,请重新安装本程序!").arg(name));
        return;
    }
    if (!Shell::openDocument(path))
        MessageBox::error(this, QStringLiteral("提示信息"),
                          QStringLiteral("无法打开PDF文档 %1:本机没有安装PDF阅读程序,"
                                         "请安装后再试。文档位置:%2")
                              .arg(name, QDir::toNativeSeparators(path)));
}

void TFrm_main::backupClick()
{
    // The backup tool works on the database files, so the program ends first: asked, since
    // anything unsaved in the open windows is lost.
    if (!MessageBox::question(this, QStringLiteral("提示信息"),
                              QStringLiteral("备份恢复需要先退出本程序,未保存的内容将丢失。"
                                             "确实要退出并打开备份恢复工具吗?"),
                              MessageBox::Buttons::YesNoDefaultNo))
        return;
    QCoreApplication::quit();
    // The tool names the operator in the audit entry of a restore.
    Shell::startProgram(programFile(QStringLiteral("backup")),
                        {QStringLiteral("--operator"), appState().currentOperator.code});
}

void TFrm_main::quitClick()
{
    close();
}

} // namespace ovantis::gui
