#pragma once
// 参考值: the reference-value window. Edits the lower and upper bound and the unit of one row
// of the dictionary qavo_sjzd (table name, column name); saving also stores the range's
// display text. A row that does not exist yet is created by the first save.

#include <QDialog>
#include <QSqlDatabase>

class QLineEdit;

namespace ovantis::gui {

class TFrm_ckz : public QDialog
{
    Q_OBJECT
public:
    // Loads the stored row of (table, column) into the boxes; empty boxes when there is none.
    TFrm_ckz(const QSqlDatabase& db, const QString& table, const QString& column,
             QWidget* parent = nullptr);
    ~TFrm_ckz() override;

    QString table() const { return m_table; }
    QString column() const { return m_column; }

private slots:
    void Myspb_bcClick();

private:
    // Reads a bound box: true with a null value when empty, false (after telling the operator)
    // when the text is not a number.
    bool readBound(QLineEdit* box, const QString& label, QVariant* value);
    void checkBound(QLineEdit* box, const QString& label);

    QSqlDatabase m_db;
    QString m_table;
    QString m_column;
    QLineEdit* m_min = nullptr;
    QLineEdit* m_max = nullptr;
    QLineEdit* m_unit = nullptr;
    bool m_refusing = false;
};

} // namespace ovantis::gui
