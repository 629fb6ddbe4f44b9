/*
 * Browses the persons in the shared person data set that QuestionnaireData holds. The grid is
 * bound to that data set, and 查找 reloads it through listPersons for the typed number. A double
 * click emits questionnaireRequested with the row's bianh. 打印 copies the current rows into a
 * report DataSource and previews the jbxx.xml template. Printing does nothing until a look-up in
 * this window has succeeded, which sets m_listed.
 */
#include "TFrm_llda.h"

#include "PersonForm.h"
#include "widgets/MessageBox.h"
#include "widgets/RecordGrid.h"
#include "widgets/RecordNumberBar.h"
#include "widgets/ReportPreview.h"
#include "widgets/TMyspeedbutton.h"

#include "DataSource.h"
#include "Dialect.h"
#include "QuestionnaireData.h"
#include "Report.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

namespace ovantis::gui {

TFrm_llda::TFrm_llda(QWidget* parent) : DocumentWindow(QStringLiteral("浏览档案"), parent)
{
    setObjectName(QStringLiteral("TFrm_llda"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeTitle(QStringLiteral("浏 览 档 案"), this));
    auto* bar = new RecordNumberBar(QStringLiteral("编号"), QStringLiteral("Edt_bianh"), 140, this);
    m_number = bar->numberBox();
    auto* find = bar->addButton(QStringLiteral("Myspb_cz"), QStringLiteral("&F 查找"));
    auto* print = bar->addButton(QStringLiteral("Myspb_dy"), QStringLiteral("&P 打印"));
    auto* close = bar->addButton(QStringLiteral("Myspb_gb"), QStringLiteral("&C 关闭"));
    bar->addStretch();
    layout->addWidget(bar);

    // The grid shows the shared person data set directly: on opening it shows whatever the
    // last look-up left in it.
    m_grid = new RecordGrid(RecordGrid::Titles::Persons, this);
    // The model belongs to the QuestionnaireData singleton, not to this window, so a look-up made
    // anywhere else also changes what this grid shows.
    m_grid->setModel(records::QuestionnaireData::instance().ADODS_jbxx());
    m_grid->showColumns({QStringLiteral("bianh"), QStringLiteral("xingm"), QStringLiteral("xingb"),
                         QStringLiteral("shenfzh"), QStringLiteral("nianl"), QStringLiteral("minz"),
                         QStringLiteral("zhiy"), QStringLiteral("hunyzk"), QStringLiteral("wenhcd"),
                         QStringLiteral("gongzdw"), QStringLiteral("tongxdz"),
                         QStringLiteral("lianxfs"), QStringLiteral("youj"), QStringLiteral("lurrq"),
                         QStringLiteral("zhaop")});
    // Widths are fitted once to whatever rows the data set already holds, and then again on every
    // reset of the model, so they follow each new set of rows.
    m_grid->resizeColumnsToContents();
    connect(m_grid->model(), &QAbstractItemModel::modelReset, m_grid,
            &QTableView::resizeColumnsToContents);
    layout->addWidget(m_grid, 1);

    connect(find, &QPushButton::clicked, this, &TFrm_llda::Myspb_czClick);
    connect(print, &QPushButton::clicked, this, &TFrm_llda::Myspb_dyClick);
    connect(close, &QPushButton::clicked, this, &DocumentWindow::closeDocument);
    // rowActivated hands over a row index of the shared model, which DBGrid1DblClick reads back
    // from that same model.
    connect(m_grid, &RecordGrid::rowActivated, this, &TFrm_llda::DBGrid1DblClick);
    setMinimumSize(960, 520);
}

void TFrm_llda::Myspb_czClick()
{
    QString err;
    // On failure the error is shown and m_listed keeps its previous value, so an earlier
    // successful look-up still allows printing.
    if (!records::QuestionnaireData::instance().listPersons(m_number->text().trimmed(), &err)) {
        MessageBox::error(this, QStringLiteral("出错提示"), err);
        return;
    }
    m_listed = true;
}

void TFrm_llda::DBGrid1DblClick(int row)
{
    auto* model = records::QuestionnaireData::instance().ADODS_jbxx();
    // The shared model can be reloaded or emptied between the activation and this call, so an
    // index outside its rows is ignored.
    if (row < 0 || row >= model->rowCount())
        return;
    const QString bh = model->record(row).value(QStringLiteral("bianh")).toString().trimmed();
    // A row whose bianh is blank after trimming emits nothing.
    if (bh.isEmpty())
        return;
    emit questionnaireRequested(bh);
}

namespace {
// A file-wide static, shared by every TFrm_llda; an empty value means the default folder is used.
QString s_reportsFolder;
}

QString TFrm_llda::reportsFolder()
{
    if (!s_reportsFolder.isEmpty())
        return s_reportsFolder;
    // For a program in /opt/app/bin this gives /opt/app/bin/reports.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("reports"));
}

void TFrm_llda::setReportsFolder(const QString& folder)
{
    s_reportsFolder = folder;
}

std::shared_ptr<report::DataSource> TFrm_llda::personListSource() const
{
    // The order here is both the column order of the report table and the order of each row's
    // values; zunc is included although the grid does not show it.
    static const QStringList fields{
        QStringLiteral("bianh"),   QStringLiteral("xingm"),   QStringLiteral("xingb"),
        QStringLiteral("zunc"),    QStringLiteral("shenfzh"), QStringLiteral("nianl"),
        QStringLiteral("minz"),    QStringLiteral("zhiy"),    QStringLiteral("hunyzk"),
        QStringLiteral("wenhcd"),  QStringLiteral("gongzdw"), QStringLiteral("tongxdz"),
        QStringLiteral("lianxfs"), QStringLiteral("youj"),    QStringLiteral("lurrq"),
        QStringLiteral("zhaop")};
    auto* model = records::QuestionnaireData::instance().ADODS_jbxx();
    QList<QVariantList> rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QSqlRecord rec = model->record(r);
        QVariantList row;
        for (const QString& f : fields) {
            QVariant v = rec.value(f);
            // Only a text value is converted; if dialect::readDateTime cannot parse it, the text
            // is passed on unchanged.
            if (f == QLatin1String("lurrq") && v.typeId() == QMetaType::QString) {
                // SQLite keeps dates as text; the template formats a date.
                const QDateTime when = dialect::readDateTime(v);
                if (when.isValid())
                    v = when;
            } else if (f == QLatin1String("nianl") && !v.isNull()) {
                // Renders the number with up to 15 significant digits, so a stored 35.0 prints as
                // "35" and 35.5 as "35.5".
                v = QString::number(v.toDouble(), 'g', 15);
            }
            row << v;
        }
        rows << row;
    }
    // The name frxDB_llda is the data-source name that the header gives for the person-list
    // report.
    auto source = std::make_shared<report::DataSource>(QStringLiteral("frxDB_llda"));
    source->setTable(fields, rows);
    return source;
}

void TFrm_llda::Myspb_dyClick()
{
    // Before a successful look-up the button does nothing, with no message.
    if (!m_listed)
        return;
    auto rep = std::make_shared<report::Report>();
    // A template that fails to load is reported with the report's own error text, and no preview
    // opens.
    if (!rep->loadFile(QDir(reportsFolder()).filePath(QStringLiteral("jbxx.xml")))) {
        MessageBox::error(this, QStringLiteral("出错提示"), rep->errorString());
        return;
    }
    report::DataRegistry data;
    data.add(personListSource());

    // The preview, from which the list is printed.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("Frm_preview"));
    dialog.setWindowTitle(QStringLiteral("浏览档案"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* preview = new ReportPreview(&dialog);
    preview->setObjectName(QStringLiteral("frxPreview"));
    layout->addWidget(preview);
    dialog.resize(1000, 720);
    // Shown before the pages are prepared, so that its progress bar is seen; modal from the
    // start, since a window already on screen keeps the modality it was shown with.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    preview->prepareAndShow(rep, data);
    // exec blocks until the preview is closed; the dialog lives on the stack, so it and its
    // preview are destroyed when this method returns.
    dialog.exec();
}

} // namespace ovantis::gui
