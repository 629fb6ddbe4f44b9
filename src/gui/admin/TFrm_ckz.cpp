#include "TFrm_ckz.h"

#include "PlausibleRanges.h"
#include "ReferenceValues.h"
#include "widgets/DocumentWindow.h"
#include "widgets/MessageBox.h"
#include "widgets/TMyspeedbutton.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace ovantis::gui {

namespace {

const QString kCaption = QStringLiteral("参考值");
const QString kTitleError = QStringLiteral("错误提示");
// The bounds are decimal(18,2): sixteen digits before the point.
constexpr double kLargestBound = 1e16;

bool parseBound(const QString& text, double* value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) >= kLargestBound)
        return false;
    *value = v;
    return true;
}

} // namespace

TFrm_ckz::TFrm_ckz(const QSqlDatabase& db, const QString& table, const QString& column,
                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_db(db), m_table(table), m_column(column)
{
    setObjectName(QStringLiteral("TFrm_ckz"));
    setWindowTitle(kCaption);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 14);
    layout->setSpacing(14);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    m_min = new QLineEdit(this);
    m_min->setObjectName(QStringLiteral("DBEdit1"));
    m_max = new QLineEdit(this);
    m_max->setObjectName(QStringLiteral("DBEdit2"));
    m_unit = new QLineEdit(this);
    m_unit->setObjectName(QStringLiteral("DBEdit3"));
    m_unit->setMaxLength(20); // danw varchar(20)
    const QString labels[] = {QStringLiteral("最小值"), QStringLiteral("最大值"),
                              QStringLiteral("单位")};
    QLineEdit* edits[] = {m_min, m_max, m_unit};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(labels[i], this);
        l->setBuddy(edits[i]);
        grid->addWidget(l, i, 0, Qt::AlignRight);
        edits[i]->setMinimumWidth(150);
        grid->addWidget(edits[i], i, 1);
    }
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    auto* save = new TMyspeedbutton(QStringLiteral("&S 保存"), this);
    save->setObjectName(QStringLiteral("Myspb_bc"));
    auto* close = new TMyspeedbutton(QStringLiteral("&C 关闭"), this);
    close->setObjectName(QStringLiteral("Myspb_gb"));
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addSpacing(16);
    buttons->addWidget(close);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &TFrm_ckz::Myspb_bcClick);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    // A bound that is not a number is refused as soon as the operator leaves its box.
    connect(m_min, &QLineEdit::editingFinished, this,
            [this] { checkBound(m_min, QStringLiteral("最小值")); });
    connect(m_max, &QLineEdit::editingFinished, this,
            [this] { checkBound(m_max, QStringLiteral("最大值")); });

    installDialogKeys(this);

    const ReferenceRange stored = loadReferenceRange(m_db, m_table, m_column);
    m_min->setText(boundText(stored.min));
    m_max->setText(boundText(stored.max));
    m_unit->setText(stored.unit);
    setFixedSize(sizeHint().expandedTo(QSize(280, 0)));
}

TFrm_ckz::~TFrm_ckz()
{
    // The dialog hides while its base part is destroyed, and a box losing the focus then would
    // check its bound on a window that is half gone.
    disconnect(m_min, nullptr, this, nullptr);
    disconnect(m_max, nullptr, this, nullptr);
}

bool TFrm_ckz::readBound(QLineEdit* box, const QString& label, QVariant* value)
{
    const QString text = box->text().trimmed();
    if (text.isEmpty()) {
        *value = QVariant();
        return true;
    }
    double v = 0;
    if (parseBound(text, &v)) {
        *value = v;
        return true;
    }
    m_refusing = true;
    MessageBox::error(this, kTitleError,
                      QStringLiteral("%1“%2”不是有效的数值，请输入一个数字！").arg(label, text));
    box->setFocus();
    box->selectAll();
    m_refusing = false;
    return false;
}

void TFrm_ckz::checkBound(QLineEdit* box, const QString& label)
{
    // Only when the operator moves on inside this window: not while a message is up, the
    // window closes or another application takes the focus.
    QWidget* next = QApplication::focusWidget();
    if (m_refusing || !isVisible() || !next || next == box || !isAncestorOf(next))
        return;
    QVariant ignored;
    readBound(box, label, &ignored);
}

void TFrm_ckz::Myspb_bcClick()
{
    ReferenceRange range;
    if (!readBound(m_min, QStringLiteral("最小值"), &range.min) ||
        !readBound(m_max, QStringLiteral("最大值"), &range.max))
        return;
    range.unit = m_unit->text();
    if (const QString problem = referenceRangeProblem(range); !problem.isEmpty()) {
        MessageBox::error(this, kTitleError, problem);
        return;
    }
    // A limit no person can have is a typing or unit error (5.2 typed as 52); a lower limit of
    // 0 means none. The waist's ranges per sex are checked against the waist's.
    const QString plausibleColumn =
        m_column.startsWith(QLatin1String("yaow_")) ? QStringLiteral("yaow") : m_column;
    if (const records::PlausibleRange* p = records::plausibleRange(m_table, plausibleColumn)) {
        const std::pair<QLineEdit*, const QVariant*> bounds[] = {{m_min, &range.min},
                                                                 {m_max, &range.max}};
        for (const auto& [box, bound] : bounds) {
            if (bound->isNull())
                continue;
            const double v = bound->toDouble();
            if ((box == m_min && v == 0) || (v >= p->min && v <= p->max))
                continue;
            MessageBox::error(
                this, kTitleError,
                QStringLiteral("%1“%2”超出了%3可能的数值范围（%4），请检查数值和"
                               "单位！")
                    .arg(box == m_min ? QStringLiteral("最小值") : QStringLiteral("最大值"),
                         box->text().trimmed(), p->caption, records::rangeText(*p)));
            box->setFocus();
            box->selectAll();
            return;
        }
    }
    if (!MessageBox::question(this, kCaption,
                              QStringLiteral("确实要把参考值改为“%1”吗？").arg(displayText(range)),
                              MessageBox::Buttons::YesNo))
        return;
    QString error;
    if (!saveReferenceRange(m_db, m_table, m_column, range, &error)) {
        MessageBox::error(this, kTitleError, error);
        return;
    }
    close();
}

} // namespace ovantis::gui
