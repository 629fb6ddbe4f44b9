#pragma once
// The person fields of the create and modify windows ("基本信息" and "选填信息") with the
// photo frame, and the hand-off of a record number to the questionnaire.

#include <QImage>
#include <QSqlRecord>
#include <QWidget>

#include <map>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace ovantis::gui {

class TMyspeedbutton;

class PersonForm : public QWidget
{
    Q_OBJECT
public:
    enum class Kind
    {
        Create,
        Modify
    };
    explicit PersonForm(Kind kind, QWidget* parent = nullptr);

    // Field of a column: LabEdt_<column> (line edit) or DBCB_<column> (drop-down list).
    QWidget* field(const QString& column) const;
    QString text(const QString& column) const; // trimmed
    void setText(const QString& column, const QString& text);

    // The person row from the fields (empty texts are NULL); `base` gives the columns.
    QSqlRecord toRecord(QSqlRecord base) const;
    void load(const QSqlRecord& person);
    void clearFields();

    // Checks the values that have a physiological range (the age): false, with the operator
    // told and the field focused, when one is outside it.
    bool valuesPlausible();

    // Photo frame and the picture chosen for the record in hand. A chosen picture is encoded
    // at once, in the chosen file's format when the writer knows it, otherwise as JPEG, so a
    // picture that could not be stored is refused when it is chosen.
    bool choosePicture(); // false when cancelled or refused (the operator was told)
    void clearPicture();  // empties the frame and forgets the choice
    bool pictureChosen() const { return !m_encoded.isEmpty(); }
    QString pictureSuffix() const { return m_suffix; } // extension of the file to store
    QByteArray pictureFormat() const { return m_format; }
    const QByteArray& encodedPicture() const { return m_encoded; }
    void showPicture(const QImage& image); // frame only (a loaded photo)
    // Writes the chosen picture as `name` into the photo folder, replacing a file of that
    // name only when every byte is written. False with *error when it cannot be written.
    bool writePicture(const QString& name, QString* error) const;
    // The photo name the record held when it was loaded (emptied by "清除").
    QString storedPhoto() const { return m_storedPhoto; }
    void setStoredPhoto(const QString& name) { m_storedPhoto = name; }

    TMyspeedbutton* browseButton() const { return m_browse; }
    TMyspeedbutton* clearButton() const { return m_clear; }

private:
    QLineEdit* addEdit(QGridLayout* grid, int row, int col, const QString& caption,
                       const QString& column, int width);
    QComboBox* addCombo(QGridLayout* grid, int row, int col, const QString& caption,
                        const QString& column, int width, const QStringList& items);

    std::map<QString, QWidget*> m_fields;
    QLabel* m_frame = nullptr;
    TMyspeedbutton* m_browse = nullptr;
    TMyspeedbutton* m_clear = nullptr;
    QByteArray m_encoded;
    QString m_suffix;
    QByteArray m_format;
    QString m_storedPhoto;
};

// A large spaced title ("建 立 档 案") shown at the top of each person window.
QLabel* makeTitle(const QString& text, QWidget* parent);

} // namespace ovantis::gui
