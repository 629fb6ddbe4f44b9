#include "TFrm_sfzh.h"

#include "BackgroundRead.h"
#include "CheckedFile.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"
#include "widgets/ReportPreview.h"
#include "widgets/TMyspeedbutton.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QDir>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace ovantis::gui {

namespace {
const QString kTitle = QStringLiteral("随访召回");
const QString kErrorTitle = QStringLiteral("错误提示");

// Rows whose details are read together as they come into sight.
constexpr int kPageRows = 100;
} // namespace

// What a read in the background hands back: the listed numbers, the reader of their details
// (it belongs to the interface thread once handed over) and the first page of them.
struct RecallRead
{
    std::optional<QList<qint64>> numbers;
    std::shared_ptr<stats::RecallReader> reader;
    QList<stats::RecallRow> first;
    QString error;
};

// The listed persons as the grid shows them: one row per person, text cells with their text as
// tool tip. The details of a row are read with its page when it is first shown.
class RecallModel : public QAbstractTableModel
{
public:
    explicit RecallModel(QObject* parent) : QAbstractTableModel(parent) {}

    void setList(QSqlDatabase db, const QDate& today, const RecallRead& read)
    {
        beginResetModel();
        m_db = db;
        m_today = today;
        m_numbers = *read.numbers;
        m_reader = read.reader;
        m_pages.clear();
        storePage(0, read.first);
        endResetModel();
    }
    const QList<qint64>& numbers() const { return m_numbers; }
    stats::RecallReader* reader() const { return m_reader.get(); }
    const QDate& today() const { return m_today; }

    // The details of row r; nothing for a row no longer in the database or when its page
    // cannot be read.
    const stats::RecallRow* row(int r) const
    {
        const int page = r / kPageRows;
        auto it = m_pages.constFind(page);
        if (it == m_pages.constEnd()) {
            QString error;
            const auto rows = m_reader->read(
                m_db, m_numbers.mid(qsizetype(page) * kPageRows, kPageRows), m_today, &error);
            if (!rows) {
                qWarning("recall list: %s", qPrintable(error));
                return nullptr;
            }
            it = storePage(page, *rows);
        }
        auto found = it->constFind(m_numbers.at(r));
        return found == it->constEnd() ? nullptr : &found.value();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_numbers.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(titles().size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        const stats::RecallRow* found = row(index.row());
        if (!found)
            return {};
        const stats::RecallRow& row = *found;
        switch (index.column()) {
        case 0:
            return row.bianh;
        case 1:
            return row.xingm;
        case 2:
            return row.xingb;
        case 3:
            return row.nianl.isNull() ? QString() : row.nianl.toString();
        case 4:
            return row.lianxfs;
        case 5:
            return row.tongxdz;
        case 6:
            return row.youj;
        case 7:
            return row.gongzdw;
        case 8:
            return row.lastDate.isValid() ? row.lastDate.toString(QStringLiteral("yyyy-MM-dd"))
                                          : QString();
        case 9:
            return QString::number(row.months);
        case 10:
            return row.findings;
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < titles().size())
            return titles().at(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    static const QStringList& titles()
    {
        static const QStringList t{
            QStringLiteral("编号"),     QStringLiteral("姓名"),     QStringLiteral("性别"),
            QStringLiteral("年龄"),     QStringLiteral("联系电话"), QStringLiteral("通讯地址"),
            QStringLiteral("电子邮件"), QStringLiteral("工作单位"), QStringLiteral("最近评估"),
            QStringLiteral("月数"),     QStringLiteral("主要发现")};
        return t;
    }

    using Page = QHash<qint64, stats::RecallRow>;
    QHash<int, Page>::const_iterator storePage(int page, const QList<stats::RecallRow>& rows) const
    {
        Page p;
        for (const stats::RecallRow& r : rows)
            p.insert(r.qavoid, r);
        return m_pages.insert(page, std::move(p));
    }

    QSqlDatabase m_db;
    QDate m_today;
    QList<qint64> m_numbers;
    std::shared_ptr<stats::RecallReader> m_reader;
    mutable QHash<int, Page> m_pages;
};

TFrm_sfzh::TFrm_sfzh(QSqlDatabase db, QWidget* parent)
    : QDialog(parent), m_db(db),
      m_reportsDir(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("reports")))
{
    setObjectName(QStringLiteral("Frm_sfzh"));
    setWindowTitle(kTitle);
    resize(1100, 600);

    m_months = new QSpinBox(this);
    m_months->setObjectName(QStringLiteral("Spin_yues"));
    m_months->setRange(1, 120);
    m_months->setValue(12);
    m_months->setSuffix(QStringLiteral(" 个月"));
    auto* find = new TMyspeedbutton(this);
    find->setObjectName(QStringLiteral("Myspb_cx"));
    find->setText(QStringLiteral("&F 查询"));
    auto* print = new TMyspeedbutton(this);
    print->setObjectName(QStringLiteral("Myspb_dy"));
    print->setText(QStringLiteral("&P 打印"));
    auto* save = new TMyspeedbutton(this);
    save->setObjectName(QStringLiteral("Myspb_dc"));
    save->setText(QStringLiteral("&E 导出CSV"));
    auto* close = new TMyspeedbutton(this);
    close->setObjectName(QStringLiteral("Myspb_gb"));
    close->setText(QStringLiteral("&C 关闭"));
    for (TMyspeedbutton* b : {find, print, save, close})
        b->setFixedSize(90, 28);
    connect(find, &TMyspeedbutton::clicked, this, &TFrm_sfzh::Myspb_cxClick);
    connect(print, &TMyspeedbutton::clicked, this, &TFrm_sfzh::Myspb_dyClick);
    connect(save, &TMyspeedbutton::clicked, this, &TFrm_sfzh::Myspb_dcClick);
    connect(close, &TMyspeedbutton::clicked, this, &QDialog::reject);

    auto* criteria = new QHBoxLayout;
    criteria->addWidget(new QLabel(QStringLiteral("最近一次评估距今已满"), this));
    criteria->addWidget(m_months);
    criteria->addWidget(new QLabel(QStringLiteral("的人员"), this));
    criteria->addStretch();
    criteria->addWidget(find);

    m_model = new RecallModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("Grid_sfzh"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {70, 60, 40, 40, 100, 150, 120, 110, 85, 45};
    for (int c = 0; c < int(std::size(widths)); ++c)
        m_grid->setColumnWidth(c, widths[c]);
    // The findings are often longer than their column: every cell wraps and each row in sight
    // is as high as its text, again whenever the window (and with it the last column) changes
    // width or other rows scroll into sight.
    m_grid->setWordWrap(true);
    m_grid->setTextElideMode(Qt::ElideNone);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { m_fitRows.start(); });
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { m_fitRows.start(); });
    connect(m_grid->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { m_fitRows.start(); });
    m_fitRows.setSingleShot(true);
    m_fitRows.setInterval(0);
    connect(&m_fitRows, &QTimer::timeout, this, &TFrm_sfzh::fitVisibleRows);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("Lab_count"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Prog_busy"));
    m_progress->setRange(0, 0); // busy: the length of the read is not known
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(160);
    m_progress->hide();
    m_find = find;
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_count);
    bottom->addWidget(m_progress);
    bottom->addStretch();
    bottom->addWidget(print);
    bottom->addWidget(save);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(criteria);
    layout->addWidget(m_grid);
    layout->addLayout(bottom);
}

// The grid's scroll bar changes its range while the grid is taken down, after m_fitRows is gone.
TFrm_sfzh::~TFrm_sfzh()
{
    disconnect(m_grid->verticalScrollBar(), nullptr, this, nullptr);
    disconnect(m_grid->horizontalHeader(), nullptr, this, nullptr);
}

QDate TFrm_sfzh::today() const
{
    return m_today.isValid() ? m_today : QDate::currentDate();
}

void TFrm_sfzh::Myspb_cxClick()
{
    if (m_busy)
        return; // the list asked for first arrives first
    const int months = m_months->value();
    const QDate day = today();
    setBusy(true);
    auto* watcher = new QFutureWatcher<RecallRead>(this);
    connect(watcher, &QFutureWatcher<RecallRead>::finished, this, [this, watcher, months] {
        RecallRead read = watcher->result();
        watcher->deleteLater();
        setBusy(false);
        showList(read, months);
    });
    // The worker has only values of its own: a window closed meanwhile drops the result.
    watcher->setFuture(readInBackground<RecallRead>(
        m_db.connectionName(), [months, day](QSqlDatabase db, const QString& openError) {
            RecallRead read;
            if (!openError.isEmpty()) {
                read.error = QStringLiteral("数据库连接失败：%1").arg(openError);
                return read;
            }
            read.numbers = stats::recallNumbers(db, months, day, &read.error);
            if (!read.numbers)
                return read;
            read.reader = stats::RecallReader::make(db, &read.error);
            std::optional<QList<stats::RecallRow>> first;
            if (read.reader)
                first = read.reader->read(db, read.numbers->mid(0, kPageRows), day, &read.error);
            if (!first)
                read.numbers.reset();
            else
                read.first = std::move(*first);
            return read;
        }));
}

void TFrm_sfzh::setBusy(bool busy)
{
    m_busy = busy;
    m_find->setEnabled(!busy);
    m_progress->setVisible(busy);
    if (busy) {
        m_countBefore = m_count->text();
        m_count->setText(QStringLiteral("正在查询…"));
    }
}

void TFrm_sfzh::showList(RecallRead& read, int months)
{
    if (!read.numbers) {
        m_count->setText(m_countBefore); // the list shown stays
        qWarning("recall list: %s", qPrintable(read.error));
        MessageBox::error(this, kErrorTitle, QStringLiteral("查询不成功!\n") + read.error);
        return;
    }
    m_rows.clear();
    m_listedMonths = months;
    m_listed = true;
    m_model->setList(m_db, today(), read);
    m_grid->scrollToTop();
    fitVisibleRows();
    m_count->setText(
        QStringLiteral("最近一次评估在 %1 或更早：共 %2 人")
            .arg(stats::recallCutoff(today(), months).toString(QStringLiteral("yyyy-MM-dd")))
            .arg(m_model->rowCount()));
}

const QList<stats::RecallRow>& TFrm_sfzh::rows() const
{
    if (m_rows.isEmpty() && m_model->rowCount() > 0) {
        QString error;
        const auto all =
            m_model->reader()->read(m_db, m_model->numbers(), m_model->today(), &error);
        if (all)
            m_rows = *all;
        else
            qWarning("recall list: %s", qPrintable(error));
    }
    return m_rows;
}

std::optional<QList<stats::RecallRow>> TFrm_sfzh::allRows()
{
    if (!m_rows.isEmpty() || m_model->rowCount() == 0)
        return m_rows;
    const QList<qint64>& numbers = m_model->numbers();
    QProgressDialog progress(QStringLiteral("正在读取名单…"), QStringLiteral("取消"), 0,
                             int(numbers.size()), this);
    progress.setWindowTitle(kTitle);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    QString error;
    const auto all = m_model->reader()->read(m_db, numbers, m_model->today(), &error,
                                             [&progress](qsizetype done) {
                                                 progress.setValue(int(done));
                                                 return !progress.wasCanceled();
                                             });
    if (!all) {
        if (progress.wasCanceled())
            return std::nullopt;
        qWarning("recall list: %s", qPrintable(error));
        MessageBox::error(this, kErrorTitle, QStringLiteral("名单读取不成功!\n") + error);
        return std::nullopt;
    }
    progress.setValue(int(numbers.size()));
    m_rows = *all;
    return all;
}

void TFrm_sfzh::fitVisibleRows()
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    const int first = std::max(0, m_grid->rowAt(0));
    const int height = m_grid->viewport()->height();
    int y = m_grid->rowViewportPosition(first);
    for (int r = first; r < rows && y < height; ++r) {
        m_grid->resizeRowToContents(r);
        y += m_grid->rowHeight(r);
    }
}

void TFrm_sfzh::Myspb_dyClick()
{
    if (!m_listed) {
        MessageBox::information(this, kTitle, QStringLiteral("请先查询。"));
        return;
    }
    const auto all = allRows();
    if (!all)
        return;
    QString error;
    std::shared_ptr<report::Report> rep =
        stats::composeRecallReport(m_db, *all, m_listedMonths, today(), m_reportsDir, &error);
    if (!rep) {
        MessageBox::error(this, kErrorTitle, error);
        return;
    }
    ReportPreview::showInWindow(this, QStringLiteral("TFrm_sfzh_preview"),
                                QStringLiteral("随访召回名单"), QSize(1000, 680), rep);
}

void TFrm_sfzh::Myspb_dcClick()
{
    if (m_model->rowCount() == 0) {
        MessageBox::information(this, kTitle, QStringLiteral("名单是空的，没有可导出的人员。"));
        return;
    }
    const QString file = FileDialog::saveFile(
        this, QStringLiteral("导出随访召回名单"),
        QStringLiteral("随访召回-%1.csv").arg(today().toString(QStringLiteral("yyyyMMdd"))),
        QStringLiteral("CSV 文件 (*.csv)"));
    if (file.isEmpty())
        return;
    const auto all = allRows();
    if (!all)
        return;
    QString error;
    if (!writeFileChecked(file, stats::recallCsv(*all), &error)) {
        MessageBox::error(this, kErrorTitle, QStringLiteral("导出不成功!\n") + error);
        return;
    }
    MessageBox::information(this, kTitle, QStringLiteral("已导出 %1 人。").arg(all->size()));
}

} // namespace ovantis::gui
