#pragma once
// The five questionnaire sections as data: every question with its caption, the column that
// stores its answer, the kind of control that asks it and the answer texts it stores. The
// questionnaire pages are built from this, the rules and the analysis read the same columns.

#include <QString>
#include <QStringList>

#include <vector>

namespace ovantis::records {

enum class AnswerKind
{
    ChoiceGroup, // one of several answers; stores the chosen caption, nothing chosen stores NULL
    TickBox,     // stores its caption when ticked, "0" when not
    DropDown,    // editable list: stores the text of the box
    TextBox,     // stores the text as typed
    NumberBox,   // stores a number
};

struct Question
{
    QString column;
    QString caption;
    AnswerKind kind = AnswerKind::ChoiceGroup;
    QStringList answers; // choice group and drop-down list
    QString group;       // caption of the group box the question sits in
    QString lead;        // caption shown before a row of tick boxes that share one question
    QString unit;        // unit or built-in reference caption shown after a number box
    bool required = false;
    bool referenceFromDictionary = false; // unit caption replaced from qavo_sjzd
    bool readOnly = false;
    int maxLength = 0;     // characters that may be typed; 0 = the column's width
    int decimals = -1;     // number box: places allowed (-1 any, 0 whole numbers)
    QString shortName;     // display name of the column in listings
    int buttonsPerRow = 0; // choice group: 0 = all answers on one row
};

struct Section
{
    QString table;
    QString idColumn;    // mqzk_id, ssyy_id, ...
    QString pageCaption; // tab caption
    QString resetName;   // name used in the reset question
    std::vector<Question> questions;

    const Question* question(const QString& column) const;
    // Columns set to "0" in a new row (the tick boxes of this section).
    QStringList tickBoxColumns() const;
};

// The five sections in page order.
const std::vector<Section>& questionnaireSections();
const Section* sectionOf(const QString& table);
// Tables of the five sections in page order (qavo_mqzk ... qavo_tgjc).
QStringList sectionTables();

// The stored value of a tick box that is not ticked.
inline const QString kNotTicked = QStringLiteral("0");

} // namespace ovantis::records
