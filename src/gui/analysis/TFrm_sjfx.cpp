#include "TFrm_sjfx.h"

#include "QuestionnaireData.h"
#include "ReadAhead.h"
#include "Report.h"
#include "ReportData.h"
#include "SectionComposer.h"
#include "TDM.h"
#include "TFrm_sjfxts.h"
#include "widgets/BlockingProgress.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"
#include "widgets/PersonPanel.h"
#include "widgets/RecordNumberBar.h"
#include "widgets/ReportPreview.h"
#include "widgets/TMyspeedbutton.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QVBoxLayout>

namespace ovantis::gui {

namespace {

QString s_reportsFolder;

const QString kTitleNotice = QStringLiteral("提示信息");

} // namespace

TFrm_sjfx::TFrm_sjfx(TDM& dm, QWidget* parent)
    : DocumentWindow(QStringLiteral("数据分析"), parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TFrm_sjfx"));
    m_report = std::make_shared<report::Report>();
    // the complete report's templates are parsed while the operator picks a person
    m_readAhead =
        std::make_unique<composition::ReadAhead>(reportsFolder(), ReportData::completeReport());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    // Top panel: number, history box, person panel.
    auto* top = new QHBoxLayout;
    auto* number =
        new RecordNumberBar(QStringLiteral("编号："), QStringLiteral("LabEdt_bianh"), 120, this);
    m_bianh = number->numberBox();
    m_bianh->setToolTip(QStringLiteral("录入后回车确定哦!"));
    m_bianh->installEventFilter(this);
    top->addWidget(number);
    m_lspg = new QCheckBox(QStringLiteral("历史评估信息"), this);
    m_lspg->setObjectName(QStringLiteral("Chkbx_lspg"));
    QFont bold = m_lspg->font();
    bold.setBold(true);
    m_lspg->setFont(bold);
    top->addSpacing(12);
    top->addWidget(m_lspg);

    m_personPanel = new PersonPanel(QStringLiteral("Pnl_jbxx"),
                                    {QStringLiteral("DBTxt_xm"), QStringLiteral("DBTxt_xb"),
                                     QStringLiteral("DBTxt_nl"), QStringLiteral("DBTxt_zt")},
                                    this);
    top->addWidget(m_personPanel);
    top->addStretch();
    layout->addLayout(top);

    // Centre: the preview; the window's own progress bar follows the preparation.
    m_preview = new ReportPreview(this);
    m_preview->setObjectName(QStringLiteral("frxPreview1"));
    m_preview->setProgressBarEnabled(false);
    m_preview->setEmptyHint(
        QStringLiteral("输入编号后按回车选定评估，再在左侧选择报告的一部分，报告就显示在这里。"));
    layout->addWidget(m_preview, 1);

    // Bottom panel.
    auto* bottom = new QHBoxLayout;
    auto button = [&](const QString& caption, const char* name) {
        auto* b = new TMyspeedbutton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(110);
        bottom->addWidget(b);
        return b;
    };
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(260);
    m_progress->setVisible(false);
    m_progressShown = std::make_unique<BlockingProgress>(m_progress);
    bottom->addWidget(m_progress);
    bottom->addStretch();
    m_print = button(QStringLiteral("&P 打印报告"), "Myspb_dy");
    m_pdf = button(QStringLiteral("&D 保存PDF"), "Myspb_pdf");
    m_close = button(QStringLiteral("&C 关闭"), "Myspb_gb");
    layout->addLayout(bottom);

    connect(m_print, &QPushButton::clicked, this, &TFrm_sjfx::Myspb_dyClick);
    connect(m_pdf, &QPushButton::clicked, this, &TFrm_sjfx::Myspb_pdfClick);
    connect(m_close, &QPushButton::clicked, this, &DocumentWindow::closeDocument);
    connect(m_bianh, &QLineEdit::textChanged, this, &TFrm_sjfx::numberChanged);
    connect(m_lspg, &QCheckBox::toggled, this, &TFrm_sjfx::historyToggled);
    connect(m_preview, &ReportPreview::preparationProgress, this, &TFrm_sjfx::reportProgress);
    resize(900, 640);
    setOpensMaximized(true);
}

TFrm_sjfx::~TFrm_sjfx()
{
    if (m_history)
        delete m_history.data();
}

QString TFrm_sjfx::reportsFolder()
{
    if (!s_reportsFolder.isEmpty())
        return s_reportsFolder;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("reports"));
}

void TFrm_sjfx::setReportsFolder(const QString& folder)
{
    s_reportsFolder = folder;
}

QString TFrm_sjfx::recordNumberText() const
{
    return m_bianh->text().trimmed();
}

QString TFrm_sjfx::recordNumber() const
{
    return m_bianh->text();
}

void TFrm_sjfx::clearReport()
{
    m_preview->clear();
    m_preview->repaint();
}

QString TFrm_sjfx::stateText() const
{
    return m_personPanel->state();
}

void TFrm_sjfx::setStateText(const QString& state)
{
    m_personPanel->setState(state);
}

ReportData& TFrm_sjfx::reportData()
{
    if (!m_data)
        m_data = std::make_unique<ReportData>(m_dm);
    return *m_data;
}

bool TFrm_sjfx::LoadAssessment(QString* error)
{
    return reportData().LoadAssessment(recordNumber(), m_assessmentNo, error);
}

void TFrm_sjfx::showEvent(QShowEvent* event)
{
    DocumentWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        // No assessment yet: sections cannot be chosen.
        emit sectionsAvailable(false);
        m_bianh->setFocus();
    }
}

bool TFrm_sjfx::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_bianh && event->type() == QEvent::KeyPress)
        m_assessmentNo = 0; // every key press drops the selected assessment
    return DocumentWindow::eventFilter(watched, event);
}

bool TFrm_sjfx::handleEnter(QWidget* focused)
{
    if (focused == m_bianh) {
        LabEdt_bianhKeyPress(Qt::Key_Return);
        return true;
    }
    return false;
}

void TFrm_sjfx::numberChanged()
{
    if (m_quietNumber)
        return;
    emit sectionsAvailable(false);
    m_personPanel->setVisible(false);
    m_lspg->blockSignals(true);
    m_lspg->setChecked(false);
    m_lspg->blockSignals(false);
}

void TFrm_sjfx::historyToggled(bool checked)
{
    if (!checked)
        return;
    m_bianh->setFocus();
    m_bianh->selectAll();
}

void TFrm_sjfx::showPersonPanel()
{
    const QSqlRecord p = records::QuestionnaireData::instance(m_dm).currentPerson();
    m_personPanel->showPerson(p.value(QStringLiteral("xingm")).toString(),
                              p.value(QStringLiteral("xingb")).toString(),
                              p.value(QStringLiteral("nianl")).toString(), m_personPanel->state());
}

void TFrm_sjfx::LabEdt_bianhKeyPress(int key)
{
    m_assessmentNo = 0;
    const QString bh = recordNumber(); // as typed: blanks take part in the lookup
    if (bh.isEmpty() || (key != Qt::Key_Return && key != Qt::Key_Enter))
        return;
    records::QuestionnaireData& d = records::QuestionnaireData::instance(m_dm);
    QString error;
    const auto latest = d.latestAssessment(bh, &error);
    if (!latest) {
        if (!error.isEmpty())
            MessageBox::error(this, QStringLiteral("出错提示"),
                              QStringLiteral("读取评估记录不成功!\n%1").arg(error));
        else
            MessageBox::information(this, kTitleNotice,
                                    QStringLiteral("没有录入信息调查资料或档案不存在!"));
        emit sectionsAvailable(false);
        return;
    }
    d.lookUpPerson(bh);
    showPersonPanel();
    // The sections are offered once an assessment is loaded: a section chosen while the list of
    // finished assessments is still up would show a report of nobody's values.
    emit sectionsAvailable(false);
    if (m_lspg->isChecked()) {
        openHistoryList();
        return;
    }
    const QString state = latest->value(QStringLiteral("zhuangt")).toString();
    if (state == records::kStateOpen) {
        emit sectionsAvailable(true);
        m_assessmentNo = latest->value(QStringLiteral("qavo_id")).toLongLong();
        setStateText(state);
        if (!LoadAssessment(&error))
            MessageBox::error(this, QStringLiteral("出错提示"),
                              QStringLiteral("读取评估资料不成功!\n%1").arg(error));
    } else if (state == records::kStateFinished) {
        setStateText(state);
        openHistoryList();
    }
}

TFrm_sjfxts* TFrm_sjfx::historyList() const
{
    return m_history.data();
}

void TFrm_sjfx::openHistoryList()
{
    if (!m_history) {
        m_history = new TFrm_sjfxts(m_dm, window());
        connect(m_history, &TFrm_sjfxts::assessmentChosen, this, &TFrm_sjfx::selectAssessment);
        m_history->show();
    }
    m_history->refresh(recordNumberText());
    m_history->raise();
    m_history->activateWindow();
}

void TFrm_sjfx::takeAssessment(const QString& bh, qint64 qavoid, const QString& state)
{
    m_quietNumber = true;
    m_bianh->setText(bh);
    m_quietNumber = false;
    emit sectionsAvailable(true);
    selectAssessment(qavoid, state);
    records::QuestionnaireData::instance(m_dm).lookUpPerson(bh);
    showPersonPanel();
}

void TFrm_sjfx::selectAssessment(qint64 qavoid, const QString& state)
{
    m_assessmentNo = qavoid;
    setStateText(state);
    QString error;
    if (!LoadAssessment(&error))
        MessageBox::error(this, QStringLiteral("出错提示"),
                          QStringLiteral("读取评估资料不成功!\n%1").arg(error));
}

bool TFrm_sjfx::showSection(const QString& section, QString* error)
{
    m_preview->clear();
    if (!composition::composeSection(
            *m_report, reportData(), m_dm.connectionName(), reportsFolder(), recordNumber(),
            m_assessmentNo, section, error,
            [this](int done, int total, int) { reportProgress(done, total); }))
        return false;
    m_preview->showReport(m_report);
    return true;
}

void TFrm_sjfx::reportProgress(int value, int maximum)
{
    m_progressShown->report(value, maximum);
}

void TFrm_sjfx::Myspb_dyClick()
{
    m_preview->print();
}

void TFrm_sjfx::Myspb_pdfClick()
{
    if (!m_preview->hasPages() || !m_preview->report())
        return;
    QString name = recordNumberText();
    if (name.isEmpty())
        name = QStringLiteral("report");
    const QString path =
        FileDialog::saveFile(this, QStringLiteral("保存PDF"), name + QStringLiteral(".pdf"),
                             QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    QString error;
    if (m_preview->report()->writePdf(path, &error))
        MessageBox::information(this, QStringLiteral("信息提示"), QStringLiteral("保存成功！"));
    else
        MessageBox::error(this, QStringLiteral("错误提示"),
                          QStringLiteral("保存失败！") + QLatin1Char('\n') + error);
}

} // namespace ovantis::gui
