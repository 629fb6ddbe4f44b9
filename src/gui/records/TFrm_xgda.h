#pragma once
// 修改档案: loads a person by record number and rewrites the row and the photo. The number
// itself is changed only by the record-number change.

#include "widgets/DocumentWindow.h"

class QLineEdit;

namespace ovantis {
class TDM;
}

namespace ovantis::gui {

class PersonForm;

class TFrm_xgda : public DocumentWindow
{
    Q_OBJECT
public:
    explicit TFrm_xgda(TDM& dm, QWidget* parent = nullptr);

    PersonForm* form() const { return m_form; }
    // The search box "档案编号" and its key handling (Enter loads the person).
    QLineEdit* Edt_bianh() const { return m_search; }
    void Edt_bianhKeyPress(int key);
    // Puts the number into the search box and loads that person, as Enter there does (the
    // query window's hand-over).
    void loadPerson(const QString& bh);
    void Myspb_xgClick(); // modify
    void Myspb_llClick();
    void Myspb_qcClick();

protected:
    bool handleEnter(QWidget* focused) override;

private:
    void loadSearched();
    void closeRecord();

    TDM& m_dm;
    QLineEdit* m_search = nullptr;
    PersonForm* m_form = nullptr;
    QString m_loadedNumber;
    // The photo that "清除" took away; its file goes only once the change is saved.
    QString m_clearedPhoto;
};

} // namespace ovantis::gui
