#include "RecordGrid.h"

#include "Dialect.h"

#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QTableWidget>

namespace ovantis::gui {

namespace {

bool isDateColumn(const QString& name)
{
    return name == QLatin1String("lurrq");
}

// Titles in place of the column names of the source model.
class TitledColumns : public QIdentityProxyModel
{
public:
    TitledColumns(RecordGrid::Titles titles, QObject* parent)
        : QIdentityProxyModel(parent), m_titles(titles)
    {
    }

    QString name(int section) const
    {
        if (!sourceModel())
            return {};
        return sourceModel()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return RecordGrid::columnTitle(m_titles, name(section));
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

private:
    RecordGrid::Titles m_titles;
};

} // namespace

QString RecordGrid::columnTitle(Titles titles, const QString& column)
{
    static const QHash<QString, QString> common{
        {QStringLiteral("bianh"), QStringLiteral("编号")},
        {QStringLiteral("xingm"), QStringLiteral("姓名")},
        {QStringLiteral("xingb"), QStringLiteral("性别")},
        {QStringLiteral("nianl"), QStringLiteral("年龄")},
        {QStringLiteral("shenfzh"), QStringLiteral("身份证号")},
        {QStringLiteral("minz"), QStringLiteral("民族")},
        {QStringLiteral("zhiy"), QStringLiteral("职业")},
        {QStringLiteral("hunyzk"), QStringLiteral("婚姻状况")},
        {QStringLiteral("wenhcd"), QStringLiteral("文化程度")},
        {QStringLiteral("gongzdw"), QStringLiteral("工作单位")},
        {QStringLiteral("tongxdz"), QStringLiteral("通讯地址")},
        {QStringLiteral("lianxfs"), QStringLiteral("联系方式")},
        {QStringLiteral("youj"), QStringLiteral("邮件")},
        {QStringLiteral("zhaop"), QStringLiteral("照片")},
        {QStringLiteral("zunc"), QStringLiteral("尊称")},
        {QStringLiteral("zhuangt"), QStringLiteral("状态")},
    };
    if (isDateColumn(column))
        return titles == Titles::Persons ? QStringLiteral("录入日期") : QStringLiteral("评估日期");
    return common.value(column, column);
}

RecordGrid::RecordGrid(Titles titles, QWidget* parent) : QTableView(parent), m_titles(titles)
{
    setObjectName(QStringLiteral("DBGrid1"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setSectionsClickable(false);
    m_dates = new DateTimeDelegate(this);
    m_proxy = new TitledColumns(titles, this);
    QTableView::setModel(m_proxy);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &RecordGrid::applyColumns);
    connect(m_proxy, &QAbstractItemModel::headerDataChanged, this, &RecordGrid::applyColumns);
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit rowActivated(index.row());
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        const QString name = columnName(logical);
        if (name.isEmpty())
            return;
        const Qt::SortOrder order = name == m_sortColumn && m_sortOrder == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        setSortIndicatorFor(name, order);
        emit sortRequested(name, order);
    });
}

void RecordGrid::setModel(QAbstractItemModel* model)
{
    m_proxy->setSourceModel(model);
    applyColumns();
}

QAbstractItemModel* RecordGrid::sourceModel() const
{
    return m_proxy->sourceModel();
}

QString RecordGrid::columnName(int column) const
{
    return static_cast<TitledColumns*>(m_proxy)->name(column);
}

int RecordGrid::columnOf(const QString& name) const
{
    for (int c = 0; c < m_proxy->columnCount(); ++c)
        if (columnName(c) == name)
            return c;
    return -1;
}

QString RecordGrid::shownText(int row, const QString& column) const
{
    const QModelIndex index = model()->index(row, columnOf(column));
    if (!index.isValid())
        return {};
    auto* delegate = qobject_cast<QStyledItemDelegate*>(itemDelegateForIndex(index));
    const QVariant value = index.data();
    return delegate ? delegate->displayText(value, locale()) : value.toString();
}

void RecordGrid::showColumns(const QStringList& names)
{
    m_shown = names;
    applyColumns();
}

void RecordGrid::applyColumns()
{
    QHeaderView* header = horizontalHeader();
    for (int c = 0; c < m_proxy->columnCount(); ++c) {
        const QString name = columnName(c);
        setItemDelegateForColumn(c, isDateColumn(name) ? m_dates : nullptr);
        setColumnHidden(c, !m_shown.isEmpty() && !m_shown.contains(name));
    }
    for (int i = 0; i < m_shown.size(); ++i) {
        const int logical = columnOf(m_shown.at(i));
        if (logical >= 0 && header->visualIndex(logical) != i)
            header->moveSection(header->visualIndex(logical), i);
    }
    if (!m_sortColumn.isEmpty())
        setSortIndicatorFor(m_sortColumn, m_sortOrder);
}

void RecordGrid::setDatabaseSorting(bool on)
{
    horizontalHeader()->setSectionsClickable(on);
    horizontalHeader()->setSortIndicatorShown(on);
}

void RecordGrid::setSortIndicatorFor(const QString& column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    const int logical = columnOf(column);
    const QSignalBlocker block(horizontalHeader());
    horizontalHeader()->setSortIndicator(logical, order);
}

int RecordGrid::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void RecordGrid::selectFirstRow()
{
    if (m_proxy->rowCount() > 0)
        selectRow(0);
}

void RecordGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const int row = currentRow();
        if (row >= 0)
            emit rowActivated(row);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

QString DateTimeDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    if (value.isNull())
        return QString();
    const QDateTime when = dialect::readDateTime(value);
    if (when.isValid())
        return dialect::displayDateTime(value);
    return QStyledItemDelegate::displayText(value, locale);
}

QTableWidget* newItemGrid(QWidget* parent, const QString& objectName, const QStringList& titles)
{
    auto* grid = new QTableWidget(parent);
    grid->setObjectName(objectName);
    if (!titles.isEmpty()) {
        grid->setColumnCount(int(titles.size()));
        grid->setHorizontalHeaderLabels(titles);
    }
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    return grid;
}

} // namespace ovantis::gui
