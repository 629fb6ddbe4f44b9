#pragma once
// The grid of every person and assessment list: read-only, one whole row selected at a time,
// column titles from one table by column name, dates in the one display form. Double click
// and Enter activate a row; a window that sorts in the database gets the clicked title's
// column instead of a sort in memory.

#include <QStyledItemDelegate>
#include <QTableView>

class QIdentityProxyModel;
class QTableWidget;

namespace ovantis::gui {

class RecordGrid : public QTableView
{
    Q_OBJECT
public:
    // The entry date lurrq is 录入日期 in person lists and 评估日期 in assessment lists.
    enum class Titles
    {
        Persons,
        Assessments
    };

    explicit RecordGrid(Titles titles, QWidget* parent = nullptr);

    // The title of a column in this kind of list; the column's name when it has none.
    static QString columnTitle(Titles titles, const QString& column);

    // The model's horizontal header gives each column's name (QSqlQueryModel does); the grid
    // shows its title instead.
    void setModel(QAbstractItemModel* model) override;
    QAbstractItemModel* sourceModel() const;
    QString columnName(int column) const;
    int columnOf(const QString& name) const;

    // The text the grid shows in a cell (dates in their display form).
    QString shownText(int row, const QString& column) const;

    // Shows only these columns, in this order; kept across model resets.
    void showColumns(const QStringList& names);

    // Clicking a title asks for that column's order through sortRequested (first ascending,
    // then alternating); the grid itself never reorders rows.
    void setDatabaseSorting(bool on);
    void setSortIndicatorFor(const QString& column, Qt::SortOrder order);

    // The current row, -1 when there is none.
    int currentRow() const;
    void selectFirstRow();

signals:
    void rowActivated(int row); // double click or Enter
    void sortRequested(const QString& column, Qt::SortOrder order);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyColumns();

    Titles m_titles;
    QIdentityProxyModel* m_proxy = nullptr;
    QStyledItemDelegate* m_dates = nullptr;
    QStringList m_shown;
    QString m_sortColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// Shows a stored date in the one display form (yyyy-MM-dd hh:mm:ss) whichever engine read it.
class DateTimeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
};

// The grid of a list filled row by row (audit trail, recall list, statistics): read-only, one
// whole row selected at a time, no row numbers, the given column titles.
QTableWidget* newItemGrid(QWidget* parent, const QString& objectName,
                          const QStringList& titles = {});

} // namespace ovantis::gui
