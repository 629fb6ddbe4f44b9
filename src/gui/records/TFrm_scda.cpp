/*
 * Deletes persons from a list held in its own QSqlQueryModel, which is separate from the shared
 * data set. 查找 runs records::listPersons on TDM's connection and fetches every row into the model.
 * 删除 asks for confirmation, then deletes the bianh of the current row (the first row if none is
 * current) through records::deletePerson. After a deletion it runs the same look-up again, so the
 * grid no longer shows that row.
 */
#include "TFrm_scda.h"

#include "PersonForm.h"
#include "widgets/MessageBox.h"
#include "widgets/RecordGrid.h"
#include "widgets/RecordNumberBar.h"
#include "widgets/TMyspeedbutton.h"

#include "Persons.h"
#include "TDM.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace ovantis::gui {

TFrm_scda::TFrm_scda(TDM& dm, QWidget* parent)
    : DocumentWindow(QStringLiteral("删除档案"), parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TFrm_scda"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeTitle(QStringLiteral("删 除 档 案"), this));
    auto* bar = new RecordNumberBar(QStringLiteral("编号"), QStringLiteral("Edt_bianh"), 140, this);
    m_number = bar->numberBox();
    auto* find = bar->addButton(QStringLiteral("Myspb_cz"), QStringLiteral("&F 查找"));
    auto* del = bar->addButton(QStringLiteral("Myspb_sc"), QStringLiteral("&D 删除"));
    auto* close = bar->addButton(QStringLiteral("Myspb_gb"), QStringLiteral("&C 关闭"));
    bar->addStretch();
    layout->addWidget(bar);

    m_model = new QSqlQueryModel(this);
    m_grid = new RecordGrid(RecordGrid::Titles::Persons, this);
    m_grid->setModel(m_model);
    layout->addWidget(m_grid, 1);

    connect(find, &QPushButton::clicked, this, &TFrm_scda::Myspb_czClick);
    connect(del, &QPushButton::clicked, this, &TFrm_scda::Myspb_scClick);
    connect(close, &QPushButton::clicked, this, &DocumentWindow::closeDocument);
    setMinimumSize(880, 480);
}

void TFrm_scda::Myspb_czClick()
{
    QString error;
    std::optional<QSqlQuery> persons =
        records::listPersons(m_dm.ADOConn(), m_number->text().trimmed(), &error);
    if (!persons) {
        MessageBox::error(this, QStringLiteral("出错提示"), error);
        return;
    }
    m_model->setQuery(std::move(*persons));
    // QSqlQueryModel fetches rows in batches; fetching them all makes rowCount the full count and
    // makes every row reachable for deletion.
    while (m_model->canFetchMore())
        m_model->fetchMore();
    m_grid->resizeColumnsToContents();
    if (m_model->rowCount() > 0)
        m_grid->selectRow(0);
    m_listed = true;
}

void TFrm_scda::Myspb_scClick()
{
    // Nothing is deleted before a successful look-up, or when the look-up found no rows.
    if (!m_listed || m_model->rowCount() == 0)
        return;
    if (!MessageBox::question(this, QStringLiteral("删除提示"),
                              QStringLiteral("确实要删除这条记录吗?")))
        return;
    // Without a valid current index the first row is taken.
    const int row = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    const QString bh = m_model->record(row).value(QStringLiteral("bianh")).toString();
    QString err;
    // On failure err is filled in, but the message shows only the fixed text.
    if (!records::deletePerson(m_dm.ADOConn(), bh, &err)) {
        MessageBox::error(this, QStringLiteral("出错提示!"), QStringLiteral("删除不成功!"));
        return;
    }
    MessageBox::information(this, QStringLiteral("提示信息!"), QStringLiteral("删除成功!"));
    // The look-up runs again with the number box as it stands.
    Myspb_czClick(); // the deleted row leaves the list
    m_number->setFocus();
}

} // namespace ovantis::gui
