/*
 * Holds a list of SQL records and shows them as a flat table whose three columns are fields picked
 * by name from each record. setRecords replaces the list and sortOldestFirst reorders it in place,
 * each inside a model reset so that attached views read everything again. Cells are looked up on
 * demand from the stored records, while record() hands back the whole record, or an empty one for
 * a row out of range.
 */
#include "AssessmentListModel.h"

#include <algorithm>

namespace ovantis::records {

const QStringList& AssessmentListModel::columns()
{
    static const QStringList names{QStringLiteral("bianh"), QStringLiteral("lurrq"),
                                   QStringLiteral("zhuangt")};
    return names;
}

void AssessmentListModel::setRecords(QList<QSqlRecord> records)
{
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
}

void AssessmentListModel::sortOldestFirst()
{
    beginResetModel();
    // Stable, so records with equal qavo_id keep the order they came in; a record lacking a
    // numeric qavo_id converts to 0 and sorts first.
    std::stable_sort(m_records.begin(), m_records.end(),
                     [](const QSqlRecord& a, const QSqlRecord& b) {
                         return a.value(QStringLiteral("qavo_id")).toLongLong() <
                                b.value(QStringLiteral("qavo_id")).toLongLong();
                     });
    endResetModel();
}

QSqlRecord AssessmentListModel::record(int row) const
{
    return row >= 0 && row < m_records.size() ? m_records.at(row) : QSqlRecord();
}

int AssessmentListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_records.size());
}

int AssessmentListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns().size());
}

QVariant AssessmentListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_records.at(index.row()).value(columns().at(index.column()));
}

QVariant AssessmentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < columns().size())
        return columns().at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace ovantis::records
