#pragma once
// The data sets through which the questionnaire reads and writes one assessment: the shared
// person data set, the assessment record and the five section rows, with the operations of
// the assessment's life (open-or-create, view, save, finish, reset) and the entry mode they
// leave behind. Works on the data module's connection; never opens a window.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>

#include "Operators.h"
#include "TDM.h"

namespace ovantis::records {

inline const QString kStateOpen = QStringLiteral("评估");
inline const QString kStateFinished = QStringLiteral("结束");

// What became of an operation on a person or an assessment. Callers branch on the outcome; the
// operator's text for it is outcomeText(), and a database failure carries the database's own
// reason as a detail.
enum class AssessmentOutcome
{
    Done,
    NothingLoaded,  // no assessment record and section rows to act on
    NotSaved,       // a new assessment cannot be finished before its first save
    NoConnection,   // the data sets are bound to no open connection
    PersonGone,     // no person under that record number
    AssessmentGone, // the assessment is not in the database (deleted elsewhere)
    RowGone,        // a stored row of the assessment is no longer in the database
    Refused,        // finished already, and the acting operator is not the administrator
    DatabaseError
};

struct AssessmentResult
{
    AssessmentOutcome outcome = AssessmentOutcome::Done;
    QString reason; // the database's reason for DatabaseError; the table for RowGone

    bool ok() const { return outcome == AssessmentOutcome::Done; }
    explicit operator bool() const { return ok(); }
};

// The operator's text for an outcome, in Chinese; empty for Done.
QString outcomeText(AssessmentOutcome outcome);
// A failed result as the operator reads it: the outcome's text, with the database's reason on
// the line below when there is one.
QString resultMessage(const AssessmentResult& result);

// A data set holding at most one row. Editing: a row read from the database (its key says
// where it lives). Inserting: a new row that is not in the database yet.
struct DataSetRow
{
    enum class State
    {
        Closed,
        Editing,
        Inserting
    };

    QString table;
    QSqlRecord row;
    State state = State::Closed;
    QVariant keyBianh; // where an Editing row lives
    QVariant keyQavoId;

    bool isOpen() const { return state != State::Closed; }
};

// What the section rows hold: nothing, a new assessment not saved yet, or a stored one (also a
// new one once saved).
enum class EntryMode
{
    None,
    New,
    Stored
};

class QuestionnaireData : public QObject
{
    Q_OBJECT
public:
    explicit QuestionnaireData(TDM& dm, QObject* parent = nullptr);

    // The data sets the windows share, those of the data module `dm`.
    static QuestionnaireData& instance(TDM& dm);
    // The same for the program's data module (TDM::instance()). Before a data module exists
    // they are bound to no connection: everything reads as empty and nothing saves.
    static QuestionnaireData& instance();

    QSqlDatabase db() const;

    // --- the shared person data set ---
    QSqlQueryModel* ADODS_jbxx() { return &m_jbxx; }
    // Reloads the person data set with the person of that number: PersonGone when there is
    // none, DatabaseError when it cannot be read.
    AssessmentResult lookUpPerson(const QString& bh);
    // Lists one person (bh given) or every person (bh empty) in the person data set.
    bool listPersons(const QString& bh, QString* error = nullptr);
    QSqlRecord currentPerson() const; // first row of the person data set

    // --- the assessment record and the five section rows ---
    // Read-only views: the rows change through the operations below and setValue.
    const DataSetRow& ADODS_qavoid() const { return m_qavoid; }
    // The assessment record or one of the five section rows by table; empty when none is.
    const DataSetRow* section(const QString& table) const;
    // The five section rows in the order of the pages.
    std::array<const DataSetRow*, 5> sections() const;
    bool sectionsOpen() const;
    EntryMode entryMode() const { return m_entryMode; }

    QVariant value(const QString& table, const QString& column) const;
    // Sets a column of a section row; changing the exercise type or frequency of a stored
    // exercise row re-grades the exercise at once.
    void setValue(const QString& table, const QString& column, const QVariant& value);

    // The latest assessment (highest number) of a person, if any.
    std::optional<QSqlRecord> latestAssessment(const QString& bh, QString* error = nullptr) const;
    // All assessment records of a person; newest first when asked.
    QList<QSqlRecord> assessments(const QString& bh, bool newestFirst,
                                  QString* error = nullptr) const;

    // Closes the section data sets without saving; entry mode none.
    void closeSections();
    // Prepares a new assessment for the person: a new assessment record (state 评估) and
    // five new section rows with their defaults; entry mode new. Nothing is written, and the
    // assessment number is taken only when it is saved.
    void createNew(const QString& bh);
    // Loads an assessment record and its five section rows for editing; entry mode stored.
    // AssessmentGone when there is no such assessment.
    AssessmentResult loadAssessment(const QString& bh, const QVariant& qavoid);

    enum class Opened
    {
        Created,
        Latest,
        LatestFinished,
        Nothing,
        Error
    };
    struct OpenResult
    {
        Opened opened = Opened::Nothing;
        QString latestState; // state of the latest assessment, 评估 when there is none
        bool finishEnabled = false;
        AssessmentResult failure; // why, for Error
    };
    // Opens the person's latest open assessment, or prepares a new one when there is none.
    // A finished latest assessment loads nothing (the caller offers the history).
    OpenResult openOrCreate(const QString& bh);

    // Writes the assessment record and the five section rows in one transaction, stamping
    // and deriving as the rules say. A new assessment takes the highest number plus one
    // inside that transaction. On failure nothing is written and the rows stay as they were.
    // The entry mode is stored afterwards either way. `acting` is the operator who saves: an
    // assessment that is finished in the database is changed by the administrator only
    // (Refused otherwise).
    AssessmentResult save(const Operator& acting, const QString& numberBox);

    // Marks the current assessment record 结束 in the database, on behalf of `acting`:
    // NothingLoaded, NotSaved (never saved), Refused (finished, and `acting` is not the
    // administrator) or DatabaseError when it does not.
    AssessmentResult finish(const Operator& acting);

    // Empties every answer of a stored section row and applies the new-row defaults again.
    // A new row is left as it is. Returns whether the row was reset.
    bool resetSection(const QString& table);

signals:
    // A value changed by a rule rather than by the window (exercise verdict, body-mass index).
    void derivedValueChanged(const QString& table, const QString& column);

private:
    QuestionnaireData(); // bound to no data module
    QuestionnaireData(TDM* dm, QObject* parent = nullptr);
    static QuestionnaireData& shared(TDM* dm);
    DataSetRow* sectionRow(const QString& table);
    std::array<DataSetRow*, 5> sectionRows();
    AssessmentResult writeRow(const DataSetRow& set, QSqlRecord& row);

    QPointer<TDM> m_dm;
    QSqlQueryModel m_jbxx;
    DataSetRow m_qavoid;
    DataSetRow m_mqzk;
    DataSetRow m_ssyy;
    DataSetRow m_ydfs;
    DataSetRow m_shfs;
    DataSetRow m_tgjc;
    EntryMode m_entryMode = EntryMode::None;
};

} // namespace ovantis::records
