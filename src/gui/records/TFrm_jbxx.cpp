#include "TFrm_jbxx.h"

#include "PersonForm.h"
#include "widgets/MessageBox.h"
#include "widgets/TMyspeedbutton.h"

#include "AppState.h"
#include "Persons.h"
#include "PhotoFiles.h"
#include "TDM.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ovantis::gui {

TFrm_jbxx::TFrm_jbxx(TDM& dm, QWidget* parent)
    : DocumentWindow(QStringLiteral("建立档案"), parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TFrm_jbxx"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeTitle(QStringLiteral("建 立 档 案"), this));
    m_form = new PersonForm(PersonForm::Kind::Create, this);
    layout->addWidget(m_form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* save = new TMyspeedbutton(QStringLiteral("&S 保存"), this);
    save->setObjectName(QStringLiteral("Myspb_bc"));
    auto* close = new TMyspeedbutton(QStringLiteral("&C 关闭"), this);
    close->setObjectName(QStringLiteral("Myspb_gb"));
    buttons->addWidget(save);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(save, &QPushButton::clicked, this, &TFrm_jbxx::Myspb_bcClick);
    connect(close, &QPushButton::clicked, this, &DocumentWindow::closeDocument);
    connect(m_form->browseButton(), &QPushButton::clicked, this, &TFrm_jbxx::Myspb_llClick);
    connect(m_form->clearButton(), &QPushButton::clicked, this, &TFrm_jbxx::Myspb_qcClick);
    prepareNewRow();
}

void TFrm_jbxx::prepareNewRow()
{
    m_form->clearFields();
    m_form->clearPicture();
}

void TFrm_jbxx::Myspb_llClick()
{
    if (!m_form->choosePicture())
        return;
    // Checked now, not after the save: a number that cannot name the photo file is told at
    // once (an empty number is checked when the person is saved).
    const QString bh = m_form->text(QStringLiteral("bianh"));
    QString problem;
    const QString name =
        bh.isEmpty() ? QString() : records::photoFileName(bh, m_form->pictureSuffix(), &problem);
    m_form->setText(QStringLiteral("zhaop"), name);
    if (!problem.isEmpty())
        MessageBox::error(this, QStringLiteral("出错提示"), problem);
}

void TFrm_jbxx::Myspb_qcClick()
{
    // Nothing has been written for the person in hand yet: the frame and the remembered
    // choice are all there is to clear.
    m_form->clearPicture();
    m_form->setText(QStringLiteral("zhaop"), QString());
}

void TFrm_jbxx::Myspb_bcClick()
{
    const QString bh = m_form->text(QStringLiteral("bianh"));
    if (bh.isEmpty())
        return;
    static const std::pair<const char*, const char*> required[] = {
        {"xingm", "姓名不能为空!"}, {"xingb", "性别不能为空!"}, {"nianl", "年龄不能为空!"}};
    for (const auto& [column, message] : required) {
        if (m_form->text(QString::fromLatin1(column)).isEmpty()) {
            MessageBox::error(this, QStringLiteral("出错提示"), QString::fromUtf8(message));
            m_form->field(QString::fromLatin1(column))->setFocus();
            return;
        }
    }

    if (!m_form->valuesPlausible())
        return;

    // The photo's name is built from the number being saved; a number that cannot name a
    // file stops the save before anything is written.
    QString photoName;
    if (m_form->pictureChosen()) {
        QString problem;
        photoName = records::photoFileName(bh, m_form->pictureSuffix(), &problem);
        if (photoName.isEmpty()) {
            MessageBox::error(this, QStringLiteral("出错提示"),
                              problem + QStringLiteral("请修改档案编号或清除照片。"));
            m_form->field(QStringLiteral("bianh"))->setFocus();
            return;
        }
    }

    QSqlDatabase db = m_dm.ADOConn();
    // A file that another person's row names is that person's photo (a number changed by an
    // older version left its photo under the old number): it is never written over.
    if (!photoName.isEmpty()) {
        QString err;
        const std::optional<QString> owner = records::photoOwner(db, photoName, bh, &err);
        if (!owner) {
            MessageBox::error(this, QStringLiteral("出错提示!"), QStringLiteral("保存不成功!"));
            return;
        }
        if (!owner->isEmpty()) {
            MessageBox::error(this, QStringLiteral("出错提示"),
                              records::photoTakenMessage(photoName, *owner) +
                                  QStringLiteral("请修改档案编号或清除照片。"));
            m_form->field(QStringLiteral("bianh"))->setFocus();
            return;
        }
    }
    // The row is written first without a photo name: a refused number must not overwrite
    // another person's photo file, and the name is stored only once its file exists.
    QSqlRecord person = m_form->toRecord(db.record(QStringLiteral("qavo_jbxx")));
    person.setValue(QStringLiteral("bianh"), bh);
    person.setNull(QStringLiteral("zhaop"));
    QString err;
    const QDateTime now = m_dm.GetServerTime(&err);
    if (!now.isValid() || !records::insertPerson(db, person, now, &err)) {
        MessageBox::error(this, QStringLiteral("出错提示!"),
                          QStringLiteral("保存不成功,编号重复或非法!"));
        return;
    }
    QString photoError;
    const bool photoSaved =
        photoName.isEmpty() || (m_form->writePicture(photoName, &photoError) &&
                                records::setPhotoName(db, bh, photoName, &photoError));
    MessageBox::information(this, QStringLiteral("提示信息!"), QStringLiteral("保存成功!"));
    emit personSaved(bh);
    if (!photoSaved)
        MessageBox::error(this, QStringLiteral("出错提示"),
                          QStringLiteral("照片保存不成功!\n%1").arg(photoError));
    // A fresh row for the next person; a photo never carries over.
    prepareNewRow();
    m_form->field(QStringLiteral("bianh"))->setFocus();

    if (MessageBox::question(this, QStringLiteral("提示信息"),
                             QStringLiteral("下面要进入信息调查录入界面,确定要进入吗?"),
                             MessageBox::Buttons::OkCancel))
        emit questionnaireRequested(bh);
}

} // namespace ovantis::gui
