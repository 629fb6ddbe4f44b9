/*
 * Shows a five-page questionnaire for one person's assessment and moves its answers to and from a
 * shared QuestionnaireData object. The constructor builds one control per catalogue question and
 * records a binding (table, column, kind, widget) for each. Edits flow from a control's change
 * signal through bindValue into the data object and mark the answers unsaved; refreshAnswers
 * copies data values back into every control with m_loading set, so those writes are not echoed.
 * Typing a number and pressing Enter runs numberEntry, which opens or creates an assessment or
 * lets the operator pick one from the history prompt. Save and finish validate, ask for
 * confirmation and call the data object, while a non-empty read-only reason blocks writes in
 * bindValue and swallows input in the event filter.
 */
#include "TFrm_qavo.h"

#include "AnswerWidgets.h"
#include "TFrm_ts.h"
#include "analysis/TFrm_sjfx.h"
#include "widgets/MessageBox.h"
#include "widgets/TMyspeedbutton.h"

#include "PlausibleRanges.h"
#include "QuestionnaireCatalogue.h"
#include "QuestionnaireData.h"
#include "QuestionnaireRules.h"
#include "ReferenceValues.h"
#include "TDM.h"
#include "widgets/PersonPanel.h"
#include "widgets/RecordNumberBar.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlField>
#include <QSqlRecord>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ovantis::gui {

using records::AnswerKind;
using records::DataSetRow;
using records::Question;
using records::QuestionnaireData;
using records::Section;

namespace {
const QString kTitleNotice = QStringLiteral("提示信息");
const QString kTitleSaved = QStringLiteral("信息提示!");

// Turns a stored value into number-box text. Null or invalid gives an empty string. Anything
// convertible to double is printed in 'g' form with up to 15 significant digits, so 172.0 shows as
// "172" and 22.5 as "22.5". Any other value keeps its own text.
QString numberText(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? QString::number(d, 'g', 15) : v.toString();
}

// Reads the declared length of a column from the connection's record of the table; it is the input
// limit when a question gives none. An unknown column gives 0, which callers treat as no limit.
int columnWidth(const TDM& dm, const QString& table, const QString& column)
{
    const QSqlRecord rec = dm.ADOConn().record(table);
    const int i = rec.indexOf(column);
    return i < 0 ? 0 : rec.field(i).length();
}
} // namespace

// Builds the top bar, the read-only notice, one tab per catalogue section and the bottom buttons,
// then wires them. The closing refreshAnswers fills the controls from whatever the data object
// already holds.
TFrm_qavo::TFrm_qavo(TDM& dm, QWidget* parent)
    : DocumentWindow(QStringLiteral("信息调查"), parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TFrm_qavo"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    // Top bar: number, person panel, history box.
    auto* top = new QHBoxLayout;
    auto* number =
        new RecordNumberBar(QStringLiteral("编号："), QStringLiteral("LabEdt_bianh"), 120, this);
    // The number box is the key of the whole window: its text is read by number(), and every
    // change to it goes to numberChanged.
    m_bianh = number->numberBox();
    m_bianh->setToolTip(QStringLiteral("录入后回车确定哦!"));
    top->addWidget(number);

    m_personPanel = new PersonPanel(QStringLiteral("Pan_ryxx"),
                                    {QStringLiteral("Lab_xm"), QStringLiteral("Lab_xb"),
                                     QStringLiteral("Lab_nl"), QStringLiteral("Lab_zt")},
                                    this);
    top->addWidget(m_personPanel);
    top->addStretch();
    m_history = new QCheckBox(QStringLiteral("历史评估信息"), this);
    m_history->setObjectName(QStringLiteral("ChB_ls"));
    top->addWidget(m_history);
    layout->addLayout(top);

    // Why the answers cannot be changed, while they cannot.
    m_readOnlyLabel = new QLabel(this);
    m_readOnlyLabel->setObjectName(QStringLiteral("Lab_readonly"));
    QPalette rp = m_readOnlyLabel->palette();
    rp.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    m_readOnlyLabel->setPalette(rp);
    QFont rf = m_readOnlyLabel->font();
    rf.setBold(true);
    m_readOnlyLabel->setFont(rf);
    m_readOnlyLabel->hide();
    layout->addWidget(m_readOnlyLabel);

    // The five pages.
    m_pages = new QavoPages(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    // Each section takes the object name at its own position, so this array holds one name per
    // catalogue section, in catalogue order.
    static const char* const pageNames[] = {"TabSh_mqzk", "TabSh_ssyy", "TabSh_ydfs", "TabSh_shfs",
                                            "TabSh_tgjc"};
    int i = 0;
    for (const Section& sec : records::questionnaireSections()) {
        auto* scroll = new QScrollArea(m_pages);
        scroll->setObjectName(QString::fromLatin1(pageNames[i++]));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        QWidget* content = buildPage(sec);
        scroll->setWidget(content);
        // m_pageContents keeps each page's content widget in section order. refreshAnswers pairs
        // it by index with data().sections(), and isAnswerControl uses it to recognise answer
        // controls.
        m_pageContents.push_back(content);
        m_pages->addTab(scroll, sec.pageCaption);
    }
    layout->addWidget(m_pages, 1);
    // The examination page is tab 4. Its reference captions are re-read from the database each
    // time that tab is turned to, so values edited since then are shown.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 4)
            loadReferenceCaptions();
    });

    // Bottom bar.
    auto* bottom = new QHBoxLayout;
    // Makes one bottom button with a fixed minimum width, appends it after the stretch and returns
    // it so it can be stored and connected.
    auto button = [&](const QString& caption, const char* name) {
        auto* b = new TMyspeedbutton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(100);
        bottom->addWidget(b);
        return b;
    };
    bottom->addStretch();
    m_reset = button(QStringLiteral("&A重新填写"), "Myspb_cxtx");
    m_save = button(QStringLiteral("&S 保存"), "Myspb_bc");
    m_finish = button(QStringLiteral("&O 结束评估"), "Myspb_js");
    m_close = button(QStringLiteral("&C 关闭"), "Myspb_gb");
    layout->addLayout(bottom);

    connect(m_reset, &QPushButton::clicked, this, &TFrm_qavo::Myspb_cxtxClick);
    connect(m_save, &QPushButton::clicked, this, &TFrm_qavo::Myspb_bcClick);
    connect(m_finish, &QPushButton::clicked, this, &TFrm_qavo::Myspb_jsClick);
    connect(m_close, &QPushButton::clicked, this, &DocumentWindow::closeDocument);
    // Every keystroke in the number box reaches numberChanged, which drops the loaded assessment
    // unless the text was set through setNumberQuietly.
    connect(m_bianh, &QLineEdit::textChanged, this, &TFrm_qavo::numberChanged);
    connect(m_history, &QCheckBox::clicked, this, &TFrm_qavo::ChB_lsClick);
    // A derived value changed inside the data object reloads every control, so computed fields
    // show the new value.
    connect(&data(), &QuestionnaireData::derivedValueChanged, this, [this] { refreshAnswers(); });

    refreshAnswers();
    resize(1000, 700);
    setOpensMaximized(true);
}

TFrm_qavo::~TFrm_qavo() = default;

// Every access goes through QuestionnaireData::instance with this window's TDM; the window keeps
// no pointer of its own to the data object.
QuestionnaireData& TFrm_qavo::data() const
{
    return QuestionnaireData::instance(m_dm);
}

QString TFrm_qavo::number() const
{
    return m_bianh->text().trimmed();
}

// A linear search by column name only. When two sections use the same column name, the control
// built first is returned.
QWidget* TFrm_qavo::widgetFor(const QString& column) const
{
    for (const Binding& b : m_bindings)
        if (b.column == column)
            return b.widget;
    return nullptr;
}

// Creates the control for one question and connects its change signal to bindValue, with the table
// and column captured by value. It records a Binding whose kind is stored as an int and cast back
// in refreshAnswers.
QWidget* TFrm_qavo::buildControl(const Section& sec, const Question& q)
{
    const QString table = sec.table;
    const QString column = q.column;
    QWidget* w = nullptr;
    switch (q.kind) {
    case AnswerKind::ChoiceGroup: {
        // A question that is its own group shows its caption once, on the group.
        auto* g = new DBRadioGroup(q.caption == q.group ? QString() : q.caption, q.answers,
                                   q.buttonsPerRow);
        g->setObjectName(QStringLiteral("DBRG_") + column);
        connect(g, &DBRadioGroup::changed, this,
                [this, table, column](const QVariant& v) { bindValue(table, column, v); });
        w = g;
        break;
    }
    case AnswerKind::TickBox: {
        auto* c = new DBCheckBox(q.caption);
        c->setObjectName(QStringLiteral("DBChB_") + column);
        connect(c, &DBCheckBox::changed, this,
                [this, table, column](const QVariant& v) { bindValue(table, column, v); });
        w = c;
        break;
    }
    case AnswerKind::DropDown: {
        auto* c = new QComboBox;
        c->setObjectName(QStringLiteral("DBCB_") + column);
        c->setEditable(true);
        c->addItems(q.answers);
        // Adding items selects the first one; clearing the index makes an unanswered question show
        // empty. Both happen before the signal is connected, so nothing is written to the data.
        c->setCurrentIndex(-1);
        c->setMinimumWidth(80);
        // An explicit maxLength wins. Otherwise the column's declared length is used, e.g.
        // maxLength 0 and a 20-character column give a limit of 20, while 0 from both sets no
        // limit.
        const int width = q.maxLength > 0 ? q.maxLength : columnWidth(m_dm, table, column);
        if (width > 0)
            c->lineEdit()->setMaxLength(width);
        connect(c, &QComboBox::currentTextChanged, this, [this, table, column](const QString& t) {
            // The combo box is editable, so this fires on typing as well as on picking. Clearing
            // the text stores null rather than an empty string.
            bindValue(table, column, t.isEmpty() ? QVariant() : QVariant(t));
        });
        w = c;
        break;
    }
    case AnswerKind::TextBox:
    case AnswerKind::NumberBox: {
        auto* e = new QLineEdit;
        e->setObjectName(QStringLiteral("DBEdt_") + column);
        const int width = q.maxLength > 0 ? q.maxLength : columnWidth(m_dm, table, column);
        if (width > 0)
            e->setMaxLength(width);
        e->setReadOnly(q.readOnly);
        if (q.kind == AnswerKind::NumberBox) {
            // Numbers only: a text that is not a number cannot be typed.
            const QString pattern =
                q.decimals == 0 ? QStringLiteral("\\d*") : QStringLiteral("\\d*\\.?\\d*");
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
            e->setFixedWidth(90);
            connect(e, &QLineEdit::textChanged, this, [this, table, column](const QString& t) {
                // refreshAnswers sets text while loading. Returning here also keeps the height and
                // weight handlers from recomputing the body-mass index during a load.
                if (m_loading)
                    return;
                bool ok = false;
                // A lone "." passes the validator but fails conversion, so it is stored as null,
                // as an empty box is.
                const double v = t.toDouble(&ok);
                bindValue(table, column, t.isEmpty() || !ok ? QVariant() : QVariant(v));
                // Height or weight edits recompute the body-mass index field, whose column is
                // tizzs.
                if (column == QLatin1String("sheng"))
                    heightChanged();
                else if (column == QLatin1String("tiz"))
                    weightChanged();
            });
        } else {
            connect(e, &QLineEdit::textChanged, this, [this, table, column](const QString& t) {
                bindValue(table, column, t.isEmpty() ? QVariant() : QVariant(t));
            });
        }
        w = e;
        break;
    }
    }
    // The binding is added for every kind, so refreshAnswers and setReadOnlyReason reach every
    // control built here.
    m_bindings.push_back({table, column, static_cast<int>(q.kind), w});
    return w;
}

// Lays out a section's questions in bold group boxes. A new box starts whenever a question's group
// differs from the previous question's group. Placement depends on the answer kind and on whether
// this is the examination page.
QWidget* TFrm_qavo::buildPage(const Section& sec)
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    QString currentGroup;
    QGroupBox* box = nullptr;
    QGridLayout* grid = nullptr;
    // Number of items placed so far in the current block of the current group box.
    int cell = 0;
    // Rows used by items placed two to a row start at `base`; a full-width row goes below
    // them and starts a new block.
    int base = 0;
    // The row that later tick boxes join after a tick box with a lead caption; it is reset by each
    // new group.
    QHBoxLayout* tickRow = nullptr;

    // Starts a new group box and resets the grid position, so each group lays out from row 0.
    auto startGroup = [&](const QString& caption) {
        box = new QGroupBox(caption, page);
        QFont f = box->font();
        f.setBold(true);
        box->setFont(f);
        grid = new QGridLayout(box);
        grid->setHorizontalSpacing(12);
        cell = 0;
        base = 0;
        tickRow = nullptr;
        v->addWidget(box);
        currentGroup = caption;
    };
    // Child widgets inherit the group box's bold font; plain switches it off for each control and
    // label.
    auto plain = [](QWidget* w) {
        QFont f = w->font();
        f.setBold(false);
        w->setFont(f);
        return w;
    };

    const bool examination = sec.table == QLatin1String("qavo_tgjc");
    // Choice groups two to a row, except the exercise page's long questions.
    const bool twoPerRow = sec.table != QLatin1String("qavo_ydfs");
    // Gives the next full-width row and starts a new block below it. Example: base 0 and cell 3
    // give (3+1)/2 = 2, the row after rows 0 and 1 used by cells 0 to 2; base becomes 3 and cell
    // 0. With cell 0 the row is base itself.
    auto fullRow = [&] {
        const int r = base + (cell + 1) / 2;
        base = r + 1;
        cell = 0;
        return r;
    };
    for (const Question& q : sec.questions) {
        // Only adjacent questions with the same group caption share a box; a caption that appears
        // again later gets a second box.
        if (!box || q.group != currentGroup)
            startGroup(q.group);
        QWidget* w = plain(buildControl(sec, q));
        w->setParent(box);
        switch (q.kind) {
        case AnswerKind::TickBox:
            // A tick box with a lead caption opens a new full-width row, and the tick boxes after
            // it join that row until the group ends.
            if (!q.lead.isEmpty()) {
                // Tick boxes that answer one question share a row behind its caption.
                tickRow = new QHBoxLayout;
                tickRow->addWidget(plain(new QLabel(q.lead, box)));
                tickRow->addStretch();
                grid->addLayout(tickRow, fullRow(), 0, 1, 2);
            }
            if (tickRow) {
                // count() - 1 is the index of the trailing stretch, so each tick box is inserted
                // just before it and the row stays left-aligned.
                tickRow->insertWidget(tickRow->count() - 1, w);
            } else {
                // Tick boxes without a row are laid out five to a row, e.g. cell 7 goes to row 1,
                // column 2.
                grid->addWidget(w, cell / 5, cell % 5);
                ++cell;
            }
            break;
        case AnswerKind::ChoiceGroup:
            if (twoPerRow) {
                // Two to a row within the current block: cell 3 goes to row base + 1, column 1.
                grid->addWidget(w, base + cell / 2, cell % 2);
                ++cell;
            } else {
                grid->addWidget(w, fullRow(), 0, 1, 2);
            }
            break;
        case AnswerKind::DropDown:
            if (examination) {
                w->setFixedWidth(90);
                auto* label = plain(new QLabel(q.caption, box));
                // On the examination page each item uses three columns (caption, control, unit
                // slot), two items to a row: cell 3 goes to row 1, with the caption in column 3
                // and the control in column 4.
                grid->addWidget(label, cell / 2, (cell % 2) * 3, Qt::AlignRight);
                grid->addWidget(w, cell / 2, (cell % 2) * 3 + 1);
                ++cell;
            } else {
                auto* label = plain(new QLabel(q.caption, box));
                // Elsewhere, caption and control pairs are laid out three to a row: cell 4 goes to
                // row 1, columns 2 and 3.
                grid->addWidget(label, cell / 3, (cell % 3) * 2);
                grid->addWidget(w, cell / 3, (cell % 3) * 2 + 1);
                ++cell;
            }
            break;
        case AnswerKind::TextBox:
        case AnswerKind::NumberBox:
            // This box takes the two grid columns after the last tick box placed. Example: tick
            // boxes at cells 0 to 3 leave cell 4, so it goes to row 0, column 4, spanning two
            // columns. cell then advances by two, so the next tick box starts after it.
            if (q.column == QLatin1String("qitnr")) {
                // The text box of "其他" follows its tick box on the same row.
                grid->addWidget(w, (cell - 1) / 5, (cell - 1) % 5 + 1, 1, 2);
                cell += 2;
            } else if (examination) {
                auto* label =
                    new QLabel(q.required ? q.caption + QStringLiteral("*") : q.caption, box);
                plain(label);
                label->setBuddy(w);
                QLabel* unit = nullptr;
                // Units read from the reference dictionary are clickable; the click passes the
                // column and the label itself to referenceLabelClicked.
                if (q.referenceFromDictionary) {
                    auto* ref = new ClickLabel(q.unit, box);
                    connect(ref, &ClickLabel::clicked, this,
                            [this, column = q.column, ref] { referenceLabelClicked(column, ref); });
                    unit = ref;
                } else {
                    unit = new QLabel(q.unit, box);
                }
                // loadReferenceCaptions finds this label again by the name "Lab_" plus the column.
                unit->setObjectName(QStringLiteral("Lab_") + q.column);
                plain(unit);
                w->setFixedWidth(90);
                // Columns 0 to 5 hold two caption-control-unit triples; stretching column 6 keeps
                // them packed to the left.
                grid->setColumnStretch(6, 1);
                grid->addWidget(label, cell / 2, (cell % 2) * 3, Qt::AlignRight);
                grid->addWidget(w, cell / 2, (cell % 2) * 3 + 1);
                grid->addWidget(unit, cell / 2, (cell % 2) * 3 + 2);
                ++cell;
            } else {
                auto* row = new QHBoxLayout;
                row->addWidget(plain(new QLabel(q.caption, box)));
                w->setFixedWidth(120);
                row->addWidget(w);
                if (!q.unit.isEmpty())
                    row->addWidget(plain(new QLabel(q.unit, box)));
                row->addStretch();
                grid->addLayout(row, fullRow(), 0, 1, 2);
            }
            break;
        }
    }
    if (examination) {
        auto* note = new QLabel(QStringLiteral("附注：带*的为必填项"), page);
        note->setObjectName(QStringLiteral("Lab_fz"));
        QPalette p = note->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        note->setPalette(p);
        // Index 1 places the note directly under the first group box of the page.
        v->insertWidget(1, note);
    }
    v->addStretch();
    return page;
}

// Writes one control's value into the data object. Writes are dropped while loading, so refreshes
// are not echoed, and while the answers are read-only. The window counts as unsaved only when that
// section's row is open.
void TFrm_qavo::bindValue(const QString& table, const QString& column, const QVariant& value)
{
    if (m_loading || !m_readOnlyReason.isEmpty())
        return;
    data().setValue(table, column, value);
    if (const DataSetRow* set = data().section(table); set && set->isOpen())
        m_unsaved = true;
    if (column == QLatin1String("qit"))
        if (QWidget* w = widgetFor(QStringLiteral("qitnr")))
            w->setVisible(value.toString() != records::kNotTicked && !value.isNull());
}

// Copies every bound value from the data object into its control. m_loading stays set throughout,
// so the change signals this causes are ignored.
void TFrm_qavo::refreshAnswers()
{
    m_loading = true;
    QuestionnaireData& d = data();
    for (const Binding& b : m_bindings) {
        const QVariant v = d.value(b.table, b.column);
        switch (static_cast<AnswerKind>(b.kind)) {
        case AnswerKind::ChoiceGroup:
            static_cast<DBRadioGroup*>(b.widget)->setValue(v);
            break;
        case AnswerKind::TickBox:
            static_cast<DBCheckBox*>(b.widget)->setValue(v);
            break;
        case AnswerKind::DropDown:
            static_cast<QComboBox*>(b.widget)->setCurrentText(v.isNull() ? QString()
                                                                         : v.toString());
            break;
        case AnswerKind::NumberBox:
            static_cast<QLineEdit*>(b.widget)->setText(numberText(v));
            break;
        case AnswerKind::TextBox:
            static_cast<QLineEdit*>(b.widget)->setText(v.isNull() ? QString() : v.toString());
            break;
        }
    }
    // Here the text box of "其他" is shown only when the stored qit answer is exactly 其他.
    if (QWidget* other = widgetFor(QStringLiteral("qitnr")))
        other->setVisible(d.value(QStringLiteral("qavo_mqzk"), QStringLiteral("qit")).toString() ==
                          QStringLiteral("其他"));
    // sections() is indexed in page order: a page can be edited only while its section's row is
    // open, so with nothing loaded every page is disabled.
    for (size_t i = 0; i < m_pageContents.size(); ++i) {
        const DataSetRow* set = d.sections()[i];
        m_pageContents[i]->setEnabled(set->isOpen());
    }
    m_loading = false;
}

void TFrm_qavo::showPage(int index)
{
    if (index >= 0 && index < m_pages->count())
        m_pages->setCurrentIndex(index);
}

int TFrm_qavo::currentPage() const
{
    return m_pages->currentIndex();
}

// Only the first show turns to the first page; later shows keep the page the operator left.
void TFrm_qavo::showEvent(QShowEvent* event)
{
    DocumentWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    m_pages->setCurrentIndex(0);
}

// If the operator agrees, or nothing was unsaved, the unsaved flag is cleared and the sections are
// closed before the base close, so the answers are dropped.
void TFrm_qavo::closeEvent(QCloseEvent* event)
{
    // Esc, "&C 关闭", the window's close box, a stage command or quitting the program: unsaved
    // answers are only thrown away when the operator says so.
    if (m_unsaved && !isClosed() &&
        !MessageBox::question(this, kTitleNotice, QStringLiteral("放弃未保存的答案?"),
                              MessageBox::Buttons::YesNoDefaultNo)) {
        // Ignoring the event keeps the window open with the answers intact.
        event->ignore();
        return;
    }
    m_unsaved = false;
    data().closeSections();
    DocumentWindow::closeEvent(event);
}

// Enter is taken only in the number box, where it runs numberEntry and returns true. Anywhere
// else, false leaves the key to other handling.
bool TFrm_qavo::handleEnter(QWidget* focused)
{
    if (focused == m_bianh) {
        LabEdt_bianhKeyPress(Qt::Key_Return);
        return true;
    }
    return false;
}

// The flag makes numberChanged only record the new text, without closing the loaded sections.
void TFrm_qavo::setNumberQuietly(const QString& bh)
{
    m_quietNumber = true;
    m_bianh->setText(bh);
    m_quietNumber = false;
}

// m_shownNumber holds the number the loaded answers belong to; it is the value restored when the
// operator keeps unsaved answers.
void TFrm_qavo::numberChanged()
{
    if (m_quietNumber) {
        m_shownNumber = m_bianh->text();
        return;
    }
    // A changed number drops everything unsaved, once the operator has said so; otherwise the
    // number the answers belong to comes back.
    if (m_unsaved && !isClosed() &&
        !MessageBox::question(this, kTitleNotice, QStringLiteral("放弃未保存的答案?"),
                              MessageBox::Buttons::YesNoDefaultNo)) {
        // The restoring setText runs numberChanged again, but quietly, so it only records the
        // text.
        setNumberQuietly(m_shownNumber);
        return;
    }
    m_shownNumber = m_bianh->text();
    // With the sections closed, refreshAnswers empties the controls and disables every page until
    // a number is entered again.
    data().closeSections();
    m_unsaved = false;
    setReadOnlyReason(QString());
    m_personPanel->setVisible(false);
    refreshAnswers();
}

// Sets the number, which drops any loaded assessment through numberChanged, then runs the same
// lookup as Enter.
void TFrm_qavo::openPerson(const QString& bh)
{
    m_bianh->setText(bh);
    numberEntry();
}

void TFrm_qavo::LabEdt_bianhKeyPress(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        numberEntry();
}

void TFrm_qavo::showPersonPanel(const QString& state)
{
    // The age goes through numberText, so a stored 45.0 shows as "45".
    const QSqlRecord p = data().currentPerson();
    m_personPanel->showPerson(p.value(QStringLiteral("xingm")).toString(),
                              p.value(QStringLiteral("xingb")).toString(),
                              numberText(p.value(QStringLiteral("nianl"))), state);
}

void TFrm_qavo::setSaveEnabled(bool enabled)
{
    m_save->setEnabled(enabled);
}

void TFrm_qavo::setFinishEnabled(bool enabled)
{
    m_finish->setEnabled(enabled);
}

// Looks up the person first and stops on failure: a PersonGone outcome is shown as information,
// anything else as an error. With the history box ticked and records present it hands over to the
// history prompt. Otherwise it opens or creates an assessment and sets the buttons from the
// result.
void TFrm_qavo::numberEntry()
{
    const QString bh = number();
    if (bh.isEmpty())
        return;
    QuestionnaireData& d = data();
    if (const records::AssessmentResult found = d.lookUpPerson(bh); !found) {
        if (found.outcome == records::AssessmentOutcome::PersonGone)
            MessageBox::information(this, QStringLiteral("揭示信息"),
                                    records::outcomeText(found.outcome));
        else
            MessageBox::error(this, QStringLiteral("出错提示"), records::resultMessage(found));
        return;
    }
    QString state;
    if (m_history->isChecked()) {
        const QList<QSqlRecord> list = d.assessments(bh, false);
        if (!list.isEmpty()) {
            bool anyOpen = false;
            for (const QSqlRecord& r : list)
                anyOpen =
                    anyOpen || r.value(QStringLiteral("zhuangt")).toString() == records::kStateOpen;
            openHistory(bh, !anyOpen);
            // The state of what is loaded now: nothing when the prompt was closed without a
            // choice (the assessment record may still be an earlier person's).
            const bool loaded = d.sectionsOpen() && d.ADODS_qavoid().isOpen() &&
                                d.ADODS_qavoid()
                                        .row.value(QStringLiteral("bianh"))
                                        .toString()
                                        .compare(bh, Qt::CaseInsensitive) == 0;
            showPersonPanel(loaded
                                ? d.ADODS_qavoid().row.value(QStringLiteral("zhuangt")).toString()
                                : QString());
            return;
        }
        // With no history the operator is told, and the code falls through to open or create as if
        // the box were not ticked.
        MessageBox::information(
            this, kTitleNotice,
            QStringLiteral("该编号是第一次评估,没有评估历史,请进行第一次评估!"));
    }
    const QuestionnaireData::OpenResult r = d.openOrCreate(bh);
    if (r.opened == QuestionnaireData::Opened::Error) {
        MessageBox::error(this, QStringLiteral("出错提示"), records::resultMessage(r.failure));
        return;
    }
    state = r.latestState;
    m_unsaved = false;
    setReadOnlyReason(QString());
    setFinishEnabled(r.finishEnabled);
    // Only a created or latest-open assessment turns save on; any other outcome leaves the save
    // button as it was.
    if (r.opened == QuestionnaireData::Opened::Created ||
        r.opened == QuestionnaireData::Opened::Latest)
        setSaveEnabled(true);
    refreshAnswers();
    showPersonPanel(state);
    // The latest assessment is finished, so the history prompt opens with a new assessment
    // allowed.
    if (r.opened == QuestionnaireData::Opened::LatestFinished)
        openHistory(bh, true);
}

// Runs the history prompt modally and applies the choice. Each branch, including closing without a
// choice, ends with a refresh and a visible person panel.
void TFrm_qavo::openHistory(const QString& bh, bool newAllowed)
{
    QuestionnaireData& d = data();
    TFrm_ts prompt(d.assessments(bh, false), newAllowed, this);
    prompt.exec();
    switch (prompt.choice()) {
    case TFrm_ts::Choice::NewAssessment:
        d.createNew(bh);
        m_unsaved = false;
        setReadOnlyReason(QString());
        m_personPanel->setState(records::kStateOpen);
        setSaveEnabled(true);
        setFinishEnabled(true);
        break;
    case TFrm_ts::Choice::ViewRecord: {
        const QSqlRecord rec = prompt.chosenRecord();
        // The record is loaded by its own number and qavo_id, so the chosen record is shown even
        // when it differs from the latest one.
        if (const records::AssessmentResult loaded =
                d.loadAssessment(rec.value(QStringLiteral("bianh")).toString(),
                                 rec.value(QStringLiteral("qavo_id")));
            !loaded) {
            MessageBox::error(this, QStringLiteral("出错提示"), records::resultMessage(loaded));
            break;
        }
        const QString state = rec.value(QStringLiteral("zhuangt")).toString();
        m_unsaved = false;
        showStoredRights(state);
        m_personPanel->setState(state);
        break;
    }
    case TFrm_ts::Choice::None:
        break;
    }
    refreshAnswers();
    m_personPanel->setVisible(true);
}

void TFrm_qavo::showStoredRights(const QString& state)
{
    // Only the administrator changes a stored assessment opened from the history or the query
    // window; for anyone else its answers are shown read-only, with the reason. The core's save
    // and finish refuse a finished one as well. A finished assessment cannot be finished again.
    const bool admin = appState().operatorIsAdministrator();
    // The save button follows administrator rights only, while finish (set below) follows only the
    // stored state.
    setSaveEnabled(admin);
    if (admin)
        setReadOnlyReason(QString());
    else if (state == records::kStateFinished)
        setReadOnlyReason(QStringLiteral(
            "该次评估已结束，答案只能查看，不能修改（只有系统管理员才能修改已结束的评估）。"));
    else
        setReadOnlyReason(QStringLiteral(
            "这是已保存的评估记录，答案只能查看，不能修改（只有系统管理员才能修改）。"));
    setFinishEnabled(state != records::kStateFinished);
}

void TFrm_qavo::ChB_lsClick()
{
    // Ticking the box puts focus in the number box and selects its text, so a number can be typed
    // over it and confirmed with Enter.
    if (m_history->isChecked()) {
        m_bianh->setFocus();
        m_bianh->selectAll();
    }
}

// Collects the text of every examination-page line edit and asks missingRequired which required
// ones are empty. Each missing field gets its own message and focus, so with two missing the focus
// ends on the second.
bool TFrm_qavo::requiredFieldsPresent()
{
    QHash<QString, QString> texts;
    for (const Question& q : records::sectionOf(QStringLiteral("qavo_tgjc"))->questions)
        if (auto* box = qobject_cast<QLineEdit*>(widgetFor(q.column)))
            texts.insert(q.column, box->text());
    const QStringList missing = records::missingRequired(texts);
    for (const QString& column : missing) {
        const Question* q = records::sectionOf(QStringLiteral("qavo_tgjc"))->question(column);
        MessageBox::error(this, QString(),
                          (q ? q->caption : column) + QStringLiteral("为必填项,带*号的为必填项!"));
        m_pages->setCurrentIndex(4);
        if (QWidget* box = widgetFor(column))
            box->setFocus();
    }
    return missing.isEmpty();
}

// Checks each editable number box that is not empty and stops at the first one that is not a
// number or that has an implausible message for its range. That box is shown, focused and
// selected.
bool TFrm_qavo::numbersPlausible()
{
    for (const Section& sec : records::questionnaireSections()) {
        for (const Question& q : sec.questions) {
            if (q.kind != AnswerKind::NumberBox || q.readOnly)
                continue;
            auto* box = qobject_cast<QLineEdit*>(widgetFor(q.column));
            const QString text = box ? box->text().trimmed() : QString();
            if (text.isEmpty())
                continue;
            QString message;
            if (!records::numberFromText(text)) {
                message = q.caption + QStringLiteral("不是有效数字");
            } else if (const records::PlausibleRange* range =
                           records::plausibleRange(sec.table, q.column)) {
                message = records::implausibleValueMessage(*range, text);
            }
            if (message.isEmpty())
                continue;
            MessageBox::error(this, QStringLiteral("出错提示"), message);
            // sec refers into the catalogue, so its offset from the first element is its position,
            // which equals its tab index because the tabs were added in catalogue order.
            m_pages->setCurrentIndex(static_cast<int>(&sec - &records::questionnaireSections()[0]));
            box->setFocus();
            box->selectAll();
            return false;
        }
    }
    return true;
}

// Only text boxes whose range is marked warn-only are checked. Their messages are information only
// and never stop the save.
void TFrm_qavo::warnAboutTextNumbers()
{
    for (const Section& sec : records::questionnaireSections()) {
        for (const Question& q : sec.questions) {
            const records::PlausibleRange* range = records::plausibleRange(sec.table, q.column);
            auto* box = qobject_cast<QLineEdit*>(widgetFor(q.column));
            if (q.kind != AnswerKind::TextBox || !range || !range->warnOnly || !box)
                continue;
            const QString message = records::implausibleValueMessage(*range, box->text());
            if (!message.isEmpty())
                MessageBox::information(this, kTitleNotice, message);
        }
    }
}

// Saves in this order: number, person, a loaded assessment, edit state, required fields, plausible
// numbers, warnings, confirmation. Any failure stops the save before anything is written.
void TFrm_qavo::Myspb_bcClick()
{
    const QString bh = number();
    if (bh.isEmpty())
        return;
    QuestionnaireData& d = data();
    if (!d.lookUpPerson(bh)) {
        MessageBox::information(this, QStringLiteral("揭示信息"),
                                QStringLiteral("该卡号不存在,请先建档!"));
        return;
    }
    bool anyOpen = false;
    for (const DataSetRow* s : d.sections())
        anyOpen = anyOpen || s->isOpen();
    // No section open means nothing was entered or loaded, so the click does nothing and shows no
    // message.
    if (!anyOpen)
        return; // no assessment loaded
    if (!d.ADODS_qavoid().isOpen() || !d.sectionsOpen()) {
        MessageBox::plain(this, QGuiApplication::applicationDisplayName(),
                          QStringLiteral("不在编辑状态！"));
        return;
    }
    // This check short-circuits: plausibility messages appear only once every required field is
    // filled.
    if (!requiredFieldsPresent() || !numbersPlausible())
        return;
    warnAboutTextNumbers();
    if (!MessageBox::question(this, kTitleNotice,
                              QStringLiteral("请确保各项调查值录入正确,确实要保存吗？")))
        return;
    const records::AssessmentResult saved = d.save(appState().currentOperator, bh);
    // The controls are refreshed from the data object whether or not the save succeeded.
    refreshAnswers();
    if (!saved) {
        // The answers stay in the window and can be saved again. Only a refusal says why: the
        // operator can do nothing about the others.
        MessageBox::error(
            this, kTitleSaved,
            saved.outcome == records::AssessmentOutcome::Refused
                ? QStringLiteral("保存不成功!\n%1").arg(records::outcomeText(saved.outcome))
                : QStringLiteral("保存不成功!"));
        return;
    }
    m_unsaved = false;
    MessageBox::information(this, kTitleSaved, QStringLiteral("保存成功!"));
    if (MessageBox::question(this, kTitleNotice, QStringLiteral("是否进行数据分析及生成报告？"))) {
        // Taken before the analysis stage closes this window.
        const qint64 qavoid = d.ADODS_qavoid().row.value(QStringLiteral("qavo_id")).toLongLong();
        const QString state = d.ADODS_qavoid().row.value(QStringLiteral("zhuangt")).toString();
        emit analysisRequested(bh, qavoid, state);
        // A receiver of analysisRequested may already have closed the window, so closeDocument is
        // called only when it has not.
        if (!isClosed())
            closeDocument();
    }
}

// Finishing needs a known person, an entry mode other than None, no unsaved changes and the
// operator's confirmation, in that order.
void TFrm_qavo::Myspb_jsClick()
{
    const QString bh = number();
    if (bh.isEmpty())
        return;
    QuestionnaireData& d = data();
    if (!d.lookUpPerson(bh)) {
        MessageBox::information(this, QStringLiteral("揭示信息"),
                                QStringLiteral("该卡号不存在,请先建档!"));
        return;
    }
    if (d.entryMode() == records::EntryMode::None)
        return;
    if (m_unsaved) {
        // Finishing closes the window; answers changed since the last save would be lost.
        MessageBox::information(this, kTitleNotice,
                                QStringLiteral("该次评估尚未保存,请先保存后再结束评估!"));
        return;
    }
    if (!MessageBox::question(
            this, kTitleNotice,
            QStringLiteral("用户评估结束后,其该次评估资料将不能修改,确实要结束吗？")))
        return;
    const records::AssessmentResult finished = d.finish(appState().currentOperator);
    // Done closes the window and NotSaved shows its text as information. NothingLoaded ends
    // silently, and any other outcome is shown as an error.
    switch (finished.outcome) {
    case records::AssessmentOutcome::Done:
        MessageBox::information(this, kTitleNotice, QStringLiteral("用户该次评估已结束!"));
        closeDocument();
        break;
    case records::AssessmentOutcome::NotSaved:
        MessageBox::information(this, kTitleNotice, records::outcomeText(finished.outcome));
        break;
    case records::AssessmentOutcome::NothingLoaded:
        break;
    default:
        MessageBox::error(this, QStringLiteral("出错提示"), records::resultMessage(finished));
        break;
    }
}

// Clears the section of the current tab, and only in New or Stored entry mode and while the
// answers can be edited. The tab index selects the catalogue section, since the tabs follow
// catalogue order.
void TFrm_qavo::Myspb_cxtxClick()
{
    const records::EntryMode mode = data().entryMode();
    if (mode != records::EntryMode::New && mode != records::EntryMode::Stored)
        return;
    if (!m_readOnlyReason.isEmpty())
        return;
    const int index = m_pages->currentIndex();
    const Section& sec = records::questionnaireSections().at(index);
    if (!MessageBox::question(this, kTitleNotice,
                              QStringLiteral("确实要重填<%1>吗？").arg(sec.resetName)))
        return;
    // The cleared answers differ from what is stored, so the window becomes unsaved and the
    // controls are reloaded.
    if (data().resetSection(sec.table)) {
        m_unsaved = true;
        refreshAnswers();
    }
}

void TFrm_qavo::heightChanged()
{
    auto* height = qobject_cast<QLineEdit*>(widgetFor(QStringLiteral("sheng")));
    auto* weight = qobject_cast<QLineEdit*>(widgetFor(QStringLiteral("tiz")));
    auto* bmi = qobject_cast<QLineEdit*>(widgetFor(QStringLiteral("tizzs")));
    // An empty or zero height clears the body-mass index in both the box and the data. Otherwise
    // it is recomputed only when a weight is present.
    const double h = height->text().toDouble();
    if (height->text().isEmpty() || h == 0.0) {
        bmi->setText(QString());
        data().setValue(QStringLiteral("qavo_tgjc"), QStringLiteral("tizzs"), QVariant());
        return;
    }
    if (!weight->text().isEmpty())
        weightChanged();
}

void TFrm_qavo::weightChanged()
{
    auto* height = qobject_cast<QLineEdit*>(widgetFor(QStringLiteral("sheng")));
    auto* weight = qobject_cast<QLineEdit*>(widgetFor(QStringLiteral("tiz")));
    auto* bmi = qobject_cast<QLineEdit*>(widgetFor(QStringLiteral("tizzs")));
    // An invalid result means no index could be computed from the two texts, and the previous
    // value is left as it is.
    const QVariant index = records::bodyMassIndex(height->text(), weight->text());
    if (!index.isValid())
        return;
    const QString text = records::firstFiveCharacters(index.toDouble());
    // With m_loading set, the index box's own change handler writes nothing. The value is stored
    // below from the same shortened text, so the box and the data agree.
    m_loading = true;
    bmi->setText(text);
    m_loading = false;
    data().setValue(QStringLiteral("qavo_tgjc"), QStringLiteral("tizzs"), text.toDouble());
}

// An empty reason makes the answers editable. The save button only gets the reason as a tooltip;
// its enabled state is set by setSaveEnabled.
void TFrm_qavo::setReadOnlyReason(const QString& reason)
{
    m_readOnlyReason = reason;
    const bool readOnly = !reason.isEmpty();
    m_readOnlyLabel->setText(reason);
    m_readOnlyLabel->setVisible(readOnly);
    m_save->setToolTip(reason);
    m_reset->setEnabled(!readOnly);
    m_reset->setToolTip(reason);
    for (const Binding& b : m_bindings) {
        if (auto* edit = qobject_cast<QLineEdit*>(b.widget)) {
            const Question* q = records::sectionOf(b.table)
                                    ? records::sectionOf(b.table)->question(b.column)
                                    : nullptr;
            // When the answers are editable, a question marked read-only in the catalogue stays
            // read-only.
            edit->setReadOnly(readOnly || (q && q->readOnly));
        } else if (auto* combo = qobject_cast<QComboBox*>(b.widget)) {
            // Only the combo box's typing is blocked here; picking from its list is stopped by the
            // event filter.
            combo->lineEdit()->setReadOnly(readOnly);
        }
    }
}

// True for any widget inside a page content. Drop-down lists are separate windows outside the
// pages, so they are recognised by class name and by having their parent inside this window.
bool TFrm_qavo::isAnswerControl(QObject* object) const
{
    auto* w = qobject_cast<QWidget*>(object);
    if (!w)
        return false;
    for (QWidget* page : m_pageContents)
        if (page == w || page->isAncestorOf(w))
            return true;
    // The drop-down lists open in windows of their own.
    return w->inherits("QComboBoxPrivateContainer") && isAncestorOf(w->parentWidget());
}

bool TFrm_qavo::eventFilter(QObject* watched, QEvent* event)
{
    // Read-only answers: clicks, typing and the wheel do not reach the answer controls; the
    // pages still scroll and turn, and Tab, Enter and Esc keep working.
    if (!m_readOnlyReason.isEmpty()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
            // Scroll bars are let through, so the pages still scroll.
            if (isAnswerControl(watched) && !qobject_cast<QScrollBar*>(watched))
                return true;
            break;
        case QEvent::Wheel:
            // The wheel is blocked only on combo boxes and buttons, where it would change an
            // answer; on other widgets it still scrolls the page.
            if (isAnswerControl(watched) &&
                (qobject_cast<QComboBox*>(watched) || qobject_cast<QAbstractButton*>(watched)))
                return true;
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Line edits are let through, because setReadOnly already refuses edits in them.
            if (isAnswerControl(watched) && key != Qt::Key_Tab && key != Qt::Key_Backtab &&
                key != Qt::Key_Escape && key != Qt::Key_Return && key != Qt::Key_Enter &&
                !qobject_cast<QLineEdit*>(watched))
                return true;
            break;
        }
        default:
            break;
        }
    }
    return DocumentWindow::eventFilter(watched, event);
}

// For each examination question with a dictionary reference, the unit label is replaced by a
// caption built from the stored range. The label changes only when a reference row exists and
// yields text, otherwise it keeps the unit set when the page was built.
void TFrm_qavo::loadReferenceCaptions()
{
    const QSqlDatabase conn = m_dm.ADOConn();
    for (const Question& q : records::sectionOf(QStringLiteral("qavo_tgjc"))->questions) {
        if (!q.referenceFromDictionary)
            continue;
        auto* label = findChild<QLabel*>(QStringLiteral("Lab_") + q.column);
        if (q.column == QLatin1String("yaow")) {
            // The waist is judged by a range per sex: both are shown.
            if (label)
                label->setText(waistCaption());
            continue;
        }
        bool exists = false;
        const ReferenceRange range =
            loadReferenceRange(conn, QStringLiteral("qavo_tgjc"), q.column, &exists);
        QString text = referenceCaption(range);
        // A row that holds only its display text keeps that text.
        if (exists && text.isEmpty())
            text = storedDisplayText(conn, QStringLiteral("qavo_tgjc"), q.column);
        if (label && exists && !text.isEmpty())
            label->setText(text);
    }
}

// Combines the bounds with the unit. With low 3.9, high 6.1 and unit mmol/L it gives
// "(3.9-6.1)mmol/L"; with only low 18.5 it gives "(≥18.5)" followed by the unit. With no bounds it
// gives the unit alone.
QString TFrm_qavo::referenceCaption(const ReferenceRange& range)
{
    const QString low = boundText(range.min);
    const QString high = boundText(range.max);
    QString bounds;
    if (!low.isEmpty() && !high.isEmpty())
        bounds = low + QLatin1Char('-') + high;
    else if (!low.isEmpty())
        bounds = QStringLiteral("≥") + low;
    else if (!high.isEmpty())
        bounds = QStringLiteral("≤") + high;
    if (bounds.isEmpty())
        return range.unit;
    return QLatin1Char('(') + bounds + QLatin1Char(')') + range.unit;
}

// Builds one caption from the male and female ranges, each with its brackets and unit removed. The
// unit comes from the first range that has one. Example: upper limits 90 and 85 in cm give "(男≤90
// 女≤85)cm". If both are empty, only the unit is returned.
QString TFrm_qavo::waistCaption() const
{
    auto upper = [&](const char* name, QString* unit) {
        ReferenceRange r = loadReferenceRange(m_dm.ADOConn(), QStringLiteral("qavo_tgjc"),
                                              QString::fromLatin1(name));
        if (!r.min.isNull() && r.min.toDouble() <= 0)
            r.min = QVariant(); // a lower limit of 0 is none
        if (unit->isEmpty())
            *unit = r.unit;
        r.unit.clear();
        const QString c = referenceCaption(r);
        return c.size() > 2 ? c.mid(1, c.size() - 2) : QString(); // without the brackets
    };
    QString unit;
    const QString man = upper("yaow_nan", &unit);
    const QString woman = upper("yaow_nv", &unit);
    if (man.isEmpty() && woman.isEmpty())
        return unit;
    return QStringLiteral("(男%1 女%2)%3").arg(man, woman, unit);
}

// Only an administrator can edit reference values. After the edit the label is rebuilt from the
// range just read; for columns other than the waist, an empty caption falls back to the text the
// edit returned.
void TFrm_qavo::referenceLabelClicked(const QString& column, ClickLabel* label)
{
    if (!appState().operatorIsAdministrator())
        return;
    if (column == QLatin1String("yaow")) {
        // The waist has one range per sex: the one of the person shown.
        const QString sex = data().currentPerson().value(QStringLiteral("xingb")).toString();
        if (sex != QStringLiteral("男") && sex != QStringLiteral("女")) {
            MessageBox::information(this, kTitleNotice,
                                    QStringLiteral("腰围的参考值按性别区分，请先输入一位男性或"
                                                   "女性档案的编号并回车。"));
            return;
        }
        // The sex of the person shown selects which of the two waist rows is edited.
        m_dm.EditReferenceValue(QStringLiteral("qavo_tgjc"), sex == QStringLiteral("男")
                                                                 ? QStringLiteral("yaow_nan")
                                                                 : QStringLiteral("yaow_nv"));
        label->setText(waistCaption());
        return;
    }
    const QString stored = m_dm.EditReferenceValue(QStringLiteral("qavo_tgjc"), column);
    const QString text =
        referenceCaption(loadReferenceRange(m_dm.ADOConn(), QStringLiteral("qavo_tgjc"), column));
    label->setText(text.isEmpty() ? stored : text);
}

// Shows one stored assessment chosen elsewhere. The sections are loaded first and the number is
// set quietly afterwards, so numberChanged does not close them again. lookUpPerson supplies the
// current person that the panel reads.
void TFrm_qavo::viewAssessment(const QString& bh, qint64 qavoid, const QString& state)
{
    QuestionnaireData& d = data();
    if (const records::AssessmentResult loaded = d.loadAssessment(bh, qavoid); !loaded) {
        MessageBox::error(this, QStringLiteral("出错提示"), records::resultMessage(loaded));
        return;
    }
    d.lookUpPerson(bh);
    m_unsaved = false;
    showStoredRights(state);
    setNumberQuietly(bh);
    refreshAnswers();
    showPersonPanel(state);
}

} // namespace ovantis::gui
