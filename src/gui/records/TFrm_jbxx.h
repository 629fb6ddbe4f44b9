#pragma once
// 建立档案: registers a person under a record number, with an optional photo, and offers to
// go on to the questionnaire for that person.

#include "widgets/DocumentWindow.h"

namespace ovantis {
class TDM;
}

namespace ovantis::gui {

class PersonForm;
class TMyspeedbutton;

class TFrm_jbxx : public DocumentWindow
{
    Q_OBJECT
public:
    explicit TFrm_jbxx(TDM& dm, QWidget* parent = nullptr);

    PersonForm* form() const { return m_form; }
    void Myspb_bcClick(); // save
    void Myspb_llClick(); // choose a photo
    void Myspb_qcClick(); // clear the photo

signals:
    // A person was registered under that number (the next questionnaire offers it).
    void personSaved(const QString& bh);
    // The operator wants to enter the questionnaire of the person just registered.
    void questionnaireRequested(const QString& bh);

private:
    void prepareNewRow();

    TDM& m_dm;
    PersonForm* m_form = nullptr;
};

} // namespace ovantis::gui
