/*
 * Edits one person's row. Enter in the search box, or loadPerson, loads the row that
 * records::findPerson finds into a PersonForm and keeps its bianh in m_loadedNumber. 修改 writes the
 * form back through records::updatePerson, but only while the search box still names that number.
 * Photo changes are spread over several steps: choosing a picture fills zhaop with a generated
 * file name, 清除 remembers the old name in m_clearedPhoto, and saving writes the picture file
 * before the row and removes the cleared file only after the row is updated. closeRecord then
 * empties everything, so the next edit starts with a fresh load.
 */
#include "TFrm_xgda.h"

#include "PersonForm.h"
#include "widgets/MessageBox.h"
#include "widgets/RecordNumberBar.h"
#include "widgets/TMyspeedbutton.h"

#include "Persons.h"
#include "PhotoFiles.h"
#include "TDM.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ovantis::gui {

TFrm_xgda::TFrm_xgda(TDM& dm, QWidget* parent)
    : DocumentWindow(QStringLiteral("修改档案"), parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TFrm_xgda"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeTitle(QStringLiteral("修 改 档 案"), this));
    auto* search =
        new RecordNumberBar(QStringLiteral("档案编号"), QStringLiteral("Edt_bianh"), 140, this);
    m_search = search->numberBox();
    search->addStretch();
    layout->addWidget(search);

    m_form = new PersonForm(PersonForm::Kind::Modify, this);
    // The number cannot be edited here, and at save bianh is overwritten with m_loadedNumber in
    // any case.
    m_form->field(QStringLiteral("bianh"))->setEnabled(false);
    layout->addWidget(m_form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* modify = new TMyspeedbutton(QStringLiteral("&S 修改"), this);
    modify->setObjectName(QStringLiteral("Myspb_xg"));
    auto* close = new TMyspeedbutton(QStringLiteral("&C 关闭"), this);
    close->setObjectName(QStringLiteral("Myspb_gb"));
    buttons->addWidget(modify);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(modify, &QPushButton::clicked, this, &TFrm_xgda::Myspb_xgClick);
    connect(close, &QPushButton::clicked, this, &DocumentWindow::closeDocument);
    connect(m_form->browseButton(), &QPushButton::clicked, this, &TFrm_xgda::Myspb_llClick);
    connect(m_form->clearButton(), &QPushButton::clicked, this, &TFrm_xgda::Myspb_qcClick);
}

// Consumes Enter only in the search box and returns true there; for any other widget it returns
// false and does nothing with the key.
bool TFrm_xgda::handleEnter(QWidget* focused)
{
    if (focused == m_search) {
        Edt_bianhKeyPress(Qt::Key_Return);
        return true;
    }
    return false;
}

void TFrm_xgda::Edt_bianhKeyPress(int key)
{
    // Accepts both the main Return key and the keypad Enter key.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        loadSearched();
}

void TFrm_xgda::loadPerson(const QString& bh)
{
    m_search->setText(bh);
    loadSearched();
}

void TFrm_xgda::loadSearched()
{
    const QString bh = m_search->text().trimmed();
    // An empty search box leaves the form and its state as they are.
    if (bh.isEmpty())
        return;
    // The form and both remembered names are cleared before the look-up, so a failed look-up
    // leaves an empty form and an empty m_loadedNumber, which blocks 修改.
    m_form->clearFields();
    m_form->clearPicture();
    m_loadedNumber.clear();
    m_clearedPhoto.clear();
    QString err;
    const auto person = records::findPerson(m_dm.ADOConn(), bh, &err);
    if (!person) {
        // An empty err together with no person means nothing was found; that case is silent.
        if (!err.isEmpty())
            MessageBox::error(this, QStringLiteral("出错提示"), err);
        return;
    }
    m_form->load(*person);
    // The number is taken from the row rather than the typed text, so it may differ in letter
    // case; Myspb_xgClick therefore compares without case.
    m_loadedNumber = person->value(QStringLiteral("bianh")).toString();
    const QString photo = person->value(QStringLiteral("zhaop")).toString().trimmed();
    if (photo.isEmpty())
        return;
    const QString path = records::photoPath(photo);
    const QImage image = path.isEmpty() ? QImage() : QImageReader(path).read();
    // A missing or unreadable photo only raises a message; the fields stay loaded and
    // m_loadedNumber stays set, so the row can still be saved.
    if (image.isNull()) {
        MessageBox::error(this, QStringLiteral("出错提示"), QStringLiteral("加载照片出错!"));
        return;
    }
    m_form->showPicture(image);
}

void TFrm_xgda::Myspb_llClick()
{
    // Cancelling the chooser changes nothing.
    if (!m_form->choosePicture())
        return;
    const QString bh = m_form->text(QStringLiteral("bianh"));
    // Without a bianh no file name can be made, so the picture stays on screen but zhaop is left
    // unchanged.
    if (bh.isEmpty())
        return;
    QString problem;
    // zhaop receives whatever photoFileName returns, even when it also reports a problem.
    m_form->setText(QStringLiteral("zhaop"),
                    records::photoFileName(bh, m_form->pictureSuffix(), &problem));
    if (!problem.isEmpty())
        MessageBox::error(this, QStringLiteral("出错提示"), problem);
}

void TFrm_xgda::Myspb_qcClick()
{
    m_form->showPicture(QImage());
    // The file stays until the change is saved: the operator may still close without saving,
    // and the person's row would then name a photo that is gone.
    if (const QString name = m_form->text(QStringLiteral("zhaop")); !name.isEmpty())
        m_clearedPhoto = name;
    // The name is remembered before zhaop and the stored photo are emptied, because afterwards it
    // is gone from the form.
    m_form->clearPicture();
    m_form->setText(QStringLiteral("zhaop"), QString());
    m_form->setStoredPhoto(QString());
}

void TFrm_xgda::Myspb_xgClick()
{
    const QString searched = m_search->text().trimmed();
    if (searched.isEmpty())
        return;
    // Only a person loaded with Enter, and still the one the search box names, is written:
    // the fields of anything else are not that person's.
    if (m_loadedNumber.isEmpty() || searched.compare(m_loadedNumber, Qt::CaseInsensitive) != 0) {
        MessageBox::error(this, QStringLiteral("出错提示!"), QStringLiteral("修改不成功!"));
        m_search->setFocus();
        return;
    }
    // When valuesPlausible returns false, nothing is written and the loaded state is kept.
    if (!m_form->valuesPlausible())
        return;
    const QString bh = m_loadedNumber;
    QString photoName;
    // Only a newly chosen picture gets a file name; otherwise photoName stays empty and the stored
    // name is kept.
    if (m_form->pictureChosen()) {
        QString problem;
        photoName = records::photoFileName(bh, m_form->pictureSuffix(), &problem);
        if (photoName.isEmpty()) {
            MessageBox::error(this, QStringLiteral("出错提示"),
                              problem + QStringLiteral("请清除照片。"));
            return;
        }
    }
    // A file that another person's row names is that person's photo: never written over.
    if (!photoName.isEmpty()) {
        QString err;
        // A nullopt result means the check itself failed; an empty string means no other person
        // names the file; any other value is the owner's number.
        const std::optional<QString> owner =
            records::photoOwner(m_dm.ADOConn(), photoName, bh, &err);
        if (!owner) {
            MessageBox::error(this, QStringLiteral("出错提示!"), QStringLiteral("修改不成功!"));
            return;
        }
        if (!owner->isEmpty()) {
            MessageBox::error(this, QStringLiteral("出错提示"),
                              records::photoTakenMessage(photoName, *owner) +
                                  QStringLiteral("请清除照片。"));
            return;
        }
    }
    // The photo file is written before its name is stored; a failed write keeps the name the
    // person had.
    QString photoError;
    // writePicture is not called at all when no new picture was chosen.
    const bool photoWritten = !photoName.isEmpty() && m_form->writePicture(photoName, &photoError);
    // The record starts from the field list of the qavo_jbxx table and is filled from the form.
    QSqlRecord person = m_form->toRecord(m_dm.ADOConn().record(QStringLiteral("qavo_jbxx")));
    person.setValue(QStringLiteral("bianh"), bh);
    // After a failed write this falls back to the form's stored photo name, which 清除 has set to
    // empty.
    const QString storedName = photoWritten ? photoName : m_form->storedPhoto();
    if (storedName.isEmpty())
        person.setNull(QStringLiteral("zhaop"));
    else
        person.setValue(QStringLiteral("zhaop"), storedName);
    QString err;
    if (records::updatePerson(m_dm.ADOConn(), person, &err)) {
        // A cleared file goes unless another person's row names it too (an older version
        // left such pairs behind): then it is that person's photo.
        if (!m_clearedPhoto.isEmpty() && m_clearedPhoto != storedName &&
            records::photoOwner(m_dm.ADOConn(), m_clearedPhoto, bh).value_or(bh).isEmpty())
            records::removePhoto(m_clearedPhoto);
        MessageBox::information(this, QStringLiteral("提示信息!"), QStringLiteral("修改成功!"));
    } else
        MessageBox::error(this, QStringLiteral("出错提示!"), QStringLiteral("修改不成功!"));
    // A failed picture write is reported after the row's own outcome, since the row may still have
    // been updated.
    if (!photoName.isEmpty() && !photoWritten)
        MessageBox::error(this, QStringLiteral("出错提示"),
                          QStringLiteral("照片保存不成功!\n%1").arg(photoError));
    // The record is closed whether or not the update succeeded.
    closeRecord();
}

void TFrm_xgda::closeRecord()
{
    m_form->clearPicture();
    m_form->clearFields();
    m_loadedNumber.clear();
    m_clearedPhoto.clear();
    m_search->clear();
    m_search->setFocus();
}

} // namespace ovantis::gui
