#pragma once
// 浏览档案: lists one person or all persons in the shared person data set, hands a
// double-clicked person to the questionnaire and prints the list.

#include "widgets/DocumentWindow.h"

#include <memory>

namespace ovantis::report {
class DataSource;
}

class QLineEdit;

namespace ovantis::gui {

class RecordGrid;

class TFrm_llda : public DocumentWindow
{
    Q_OBJECT
public:
    explicit TFrm_llda(QWidget* parent = nullptr);

    RecordGrid* grid() const { return m_grid; }
    void Myspb_czClick(); // find
    void Myspb_dyClick(); // print
    void DBGrid1DblClick(int row);

    // The listed persons as the person-list report sees them: data source frxDB_llda with
    // its 16 fields.
    std::shared_ptr<report::DataSource> personListSource() const;
    // Folder of the report templates: <program folder>/reports unless set (tests set it).
    static QString reportsFolder();
    static void setReportsFolder(const QString& folder);

signals:
    // A double click on a person: enter the questionnaire of that person.
    void questionnaireRequested(const QString& bh);

private:
    QLineEdit* m_number = nullptr;
    RecordGrid* m_grid = nullptr;
    bool m_listed = false;
};

} // namespace ovantis::gui
