#pragma once
// The assessment records of one person as a list: the history prompt of the questionnaire and
// the analysis window's history list show it. Columns bianh, lurrq, zhuangt (the header gives
// the column names); each row's full record, qavo_id included, through record().

#include <QAbstractTableModel>
#include <QSqlRecord>

namespace ovantis::records {

class AssessmentListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    static const QStringList& columns();

    void setRecords(QList<QSqlRecord> records);
    // Oldest first (by assessment number), whatever order the database returned them in.
    void sortOldestFirst();
    QSqlRecord record(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<QSqlRecord> m_records;
};

} // namespace ovantis::records
