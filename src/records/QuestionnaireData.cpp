#include "QuestionnaireData.h"

#include "AssessmentQuery.h"
#include "AuditTrail.h"
#include "Dialect.h"
#include "QuestionnaireCatalogue.h"
#include "QuestionnaireRules.h"
#include "Sql.h"
#include "StoredResultsUpkeep.h"
#include "TDM.h"
#include "WriteTransaction.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <memory>

namespace ovantis::records {

namespace {

void setOrClear(QSqlRecord& row, const QString& column, const QVariant& value)
{
    if (row.indexOf(column) < 0)
        return;
    if (!value.isValid() || value.isNull())
        row.setNull(column);
    else
        row.setValue(column, value);
}

AssessmentResult databaseError(const QString& reason)
{
    return {AssessmentOutcome::DatabaseError, reason};
}

} // namespace

QString outcomeText(AssessmentOutcome outcome)
{
    switch (outcome) {
    case AssessmentOutcome::Done:
        return {};
    case AssessmentOutcome::NothingLoaded:
        return QStringLiteral("没有载入评估记录!");
    case AssessmentOutcome::NotSaved:
        return QStringLiteral("该次评估尚未保存,请先保存后再结束评估!");
    case AssessmentOutcome::NoConnection:
        return QStringLiteral("没有连接数据库!");
    case AssessmentOutcome::PersonGone:
        return QStringLiteral("该卡号不存在,请先建档!");
    case AssessmentOutcome::AssessmentGone:
        return QStringLiteral("该次评估记录已不存在,可能已在其他工作站删除!");
    case AssessmentOutcome::RowGone:
        return QStringLiteral("该次评估的资料已不在数据库中,可能已在其他工作站删除!");
    case AssessmentOutcome::Refused:
        return QStringLiteral("该次评估已结束,只有系统管理员才能修改!");
    case AssessmentOutcome::DatabaseError:
        return QStringLiteral("数据库操作不成功!");
    }
    return {};
}

QString resultMessage(const AssessmentResult& result)
{
    const QString text = outcomeText(result.outcome);
    if (result.outcome != AssessmentOutcome::DatabaseError || result.reason.isEmpty())
        return text;
    return text + QLatin1Char('\n') + result.reason;
}

QuestionnaireData::QuestionnaireData(TDM& dm, QObject* parent) : QuestionnaireData(&dm, parent) {}

QuestionnaireData::QuestionnaireData(TDM* dm, QObject* parent) : QObject(parent), m_dm(dm)
{
    m_qavoid.table = QStringLiteral("qavo_id");
    m_mqzk.table = QStringLiteral("qavo_mqzk");
    m_ssyy.table = QStringLiteral("qavo_ssyy");
    m_ydfs.table = QStringLiteral("qavo_ydfs");
    m_shfs.table = QStringLiteral("qavo_shfs");
    m_tgjc.table = QStringLiteral("qavo_tgjc");
}

QuestionnaireData& QuestionnaireData::instance(TDM& dm)
{
    return shared(&dm);
}

QuestionnaireData& QuestionnaireData::instance()
{
    return shared(TDM::instance());
}

QuestionnaireData& QuestionnaireData::shared(TDM* dm)
{
    // One set of data sets per data module; a new data module (a new login, or a test)
    // gets fresh ones.
    static std::unique_ptr<QuestionnaireData> data;
    static QPointer<TDM> boundTo;
    static bool detached = false;
    if (!data || boundTo != dm || detached != (dm == nullptr)) {
        data.reset(dm ? new QuestionnaireData(*dm) : new QuestionnaireData());
        boundTo = dm;
        detached = dm == nullptr;
    }
    return *data;
}

QuestionnaireData::QuestionnaireData() : QuestionnaireData(nullptr) {}

QSqlDatabase QuestionnaireData::db() const
{
    return m_dm ? m_dm->ADOConn() : QSqlDatabase();
}

AssessmentResult QuestionnaireData::lookUpPerson(const QString& bh)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("select * from qavo_jbxx where bianh=:bh"));
    q.bindValue(QStringLiteral(":bh"), bh);
    if (!sql::exec(q)) {
        m_jbxx.clear();
        return databaseError(sql::reason(q));
    }
    m_jbxx.setQuery(std::move(q));
    while (m_jbxx.canFetchMore())
        m_jbxx.fetchMore();
    if (m_jbxx.rowCount() == 0)
        return {AssessmentOutcome::PersonGone, {}};
    return {};
}

bool QuestionnaireData::listPersons(const QString& bh, QString* error)
{
    QSqlQuery q(db());
    if (bh.isEmpty()) {
        q.prepare(QStringLiteral("select * from qavo_jbxx order by bianh"));
    } else {
        q.prepare(QStringLiteral("select * from qavo_jbxx where bianh=:bh"));
        q.bindValue(QStringLiteral(":bh"), bh);
    }
    if (!sql::exec(q)) {
        if (error)
            *error = sql::reason(q);
        return false;
    }
    m_jbxx.setQuery(std::move(q));
    while (m_jbxx.canFetchMore())
        m_jbxx.fetchMore();
    return true;
}

QSqlRecord QuestionnaireData::currentPerson() const
{
    return m_jbxx.rowCount() > 0 ? m_jbxx.record(0) : QSqlRecord();
}

DataSetRow* QuestionnaireData::sectionRow(const QString& table)
{
    for (DataSetRow* s : sectionRows())
        if (s->table == table)
            return s;
    return table == m_qavoid.table ? &m_qavoid : nullptr;
}

std::array<DataSetRow*, 5> QuestionnaireData::sectionRows()
{
    return {&m_mqzk, &m_ssyy, &m_ydfs, &m_shfs, &m_tgjc};
}

const DataSetRow* QuestionnaireData::section(const QString& table) const
{
    return const_cast<QuestionnaireData*>(this)->sectionRow(table);
}

std::array<const DataSetRow*, 5> QuestionnaireData::sections() const
{
    return {&m_mqzk, &m_ssyy, &m_ydfs, &m_shfs, &m_tgjc};
}

bool QuestionnaireData::sectionsOpen() const
{
    return m_mqzk.isOpen() && m_ssyy.isOpen() && m_ydfs.isOpen() && m_shfs.isOpen() &&
           m_tgjc.isOpen();
}

QVariant QuestionnaireData::value(const QString& table, const QString& column) const
{
    const DataSetRow* set = section(table);
    if (!set || !set->isOpen() || set->row.indexOf(column) < 0)
        return {};
    return set->row.value(column);
}

void QuestionnaireData::setValue(const QString& table, const QString& column, const QVariant& value)
{
    DataSetRow* set = sectionRow(table);
    if (!set || !set->isOpen())
        return;
    setOrClear(set->row, column, value);
    if (set == &m_ydfs && set->state == DataSetRow::State::Editing &&
        (column == QLatin1String("duanlfs") || column == QLatin1String("duanlcs"))) {
        const QVariant grading = exerciseGrading(set->row.value(QStringLiteral("duanlfs")),
                                                 set->row.value(QStringLiteral("duanlcs")),
                                                 set->row.value(QStringLiteral("yundjg")));
        setOrClear(set->row, QStringLiteral("yundjg"), grading);
        emit derivedValueChanged(table, QStringLiteral("yundjg"));
    }
}

std::optional<QSqlRecord> QuestionnaireData::latestAssessment(const QString& bh,
                                                              QString* error) const
{
    const std::optional<QSqlRecord> row = records::latestAssessment(db(), bh, error);
    if (!row || row->isEmpty())
        return std::nullopt;
    return row;
}

QList<QSqlRecord> QuestionnaireData::assessments(const QString& bh, bool newestFirst,
                                                 QString* error) const
{
    QSqlQuery q(db());
    q.prepare(newestFirst
                  ? QStringLiteral("select * from qavo_id where bianh=:bh order by qavo_id desc")
                  : QStringLiteral("select * from qavo_id where bianh=:bh"));
    q.bindValue(QStringLiteral(":bh"), bh);
    QList<QSqlRecord> out;
    if (!sql::exec(q)) {
        if (error)
            *error = sql::reason(q);
        return out;
    }
    while (q.next())
        out << q.record();
    return out;
}

void QuestionnaireData::closeSections()
{
    for (DataSetRow* s : sectionRows()) {
        s->state = DataSetRow::State::Closed;
        s->row = QSqlRecord();
        s->keyBianh.clear();
        s->keyQavoId.clear();
    }
    m_entryMode = EntryMode::None;
}

void QuestionnaireData::createNew(const QString& bh)
{
    const QSqlDatabase conn = db();
    for (DataSetRow* s : sectionRows()) {
        s->row = conn.record(s->table);
        s->state = DataSetRow::State::Inserting;
        s->keyBianh.clear();
        s->keyQavoId.clear();
        applyNewRowDefaults(s->table, s->row);
    }
    m_entryMode = EntryMode::New;
    m_qavoid.row = conn.record(m_qavoid.table);
    m_qavoid.state = DataSetRow::State::Inserting;
    m_qavoid.keyBianh.clear();
    m_qavoid.keyQavoId.clear();
    m_qavoid.row.setValue(QStringLiteral("id"), bh);
    m_qavoid.row.setValue(QStringLiteral("bianh"), bh);
    m_qavoid.row.setValue(QStringLiteral("zhuangt"), kStateOpen);
}

AssessmentResult QuestionnaireData::loadAssessment(const QString& bh, const QVariant& qavoid)
{
    closeSections();
    QSqlQuery q(db());
    q.prepare(QStringLiteral("select * from qavo_id where bianh=:bh and qavo_id=:qavoid"));
    q.bindValue(QStringLiteral(":bh"), bh);
    q.bindValue(QStringLiteral(":qavoid"), qavoid.toInt());
    if (!sql::exec(q))
        return databaseError(sql::reason(q));
    if (!q.next()) {
        m_qavoid.state = DataSetRow::State::Closed;
        return {AssessmentOutcome::AssessmentGone, {}};
    }
    m_qavoid.row = q.record();
    m_qavoid.state = DataSetRow::State::Editing;
    m_qavoid.keyBianh = m_qavoid.row.value(QStringLiteral("bianh"));
    m_qavoid.keyQavoId = m_qavoid.row.value(QStringLiteral("qavo_id"));

    for (DataSetRow* s : sectionRows()) {
        QSqlQuery sq(db());
        // Table names come from the catalogue, never from input.
        sq.prepare(
            QStringLiteral("select * from %1 where bianh=:bh and qavo_id=:qavoid").arg(s->table));
        sq.bindValue(QStringLiteral(":bh"), bh);
        sq.bindValue(QStringLiteral(":qavoid"), qavoid.toInt());
        if (!sql::exec(sq)) {
            const QString why = sql::reason(sq);
            closeSections();
            return databaseError(why);
        }
        if (sq.next()) {
            s->row = sq.record();
            s->state = DataSetRow::State::Editing;
            s->keyBianh = s->row.value(QStringLiteral("bianh"));
            s->keyQavoId = s->row.value(QStringLiteral("qavo_id"));
        } else {
            // A section row is missing: the data set has nothing to edit, and the save
            // will say so.
            s->row = db().record(s->table);
            s->state = DataSetRow::State::Closed;
        }
    }
    m_entryMode = EntryMode::Stored;
    return {};
}

QuestionnaireData::OpenResult QuestionnaireData::openOrCreate(const QString& bh)
{
    OpenResult r;
    QString err;
    const std::optional<QSqlRecord> latest = latestAssessment(bh, &err);
    if (!err.isEmpty()) {
        r.opened = Opened::Error;
        r.failure = databaseError(err);
        return r;
    }
    if (!latest) {
        createNew(bh);
        r.opened = Opened::Created;
        r.latestState = kStateOpen;
        r.finishEnabled = true;
        return r;
    }
    r.latestState = latest->value(QStringLiteral("zhuangt")).toString();
    if (r.latestState == kStateOpen) {
        if (AssessmentResult loaded = loadAssessment(bh, latest->value(QStringLiteral("qavo_id")));
            !loaded) {
            r.opened = Opened::Error;
            r.failure = loaded;
            return r;
        }
        r.opened = Opened::Latest;
        r.finishEnabled = true;
        return r;
    }
    r.opened = r.latestState == kStateFinished ? Opened::LatestFinished : Opened::Nothing;
    r.finishEnabled = false;
    return r;
}

AssessmentResult QuestionnaireData::writeRow(const DataSetRow& set, QSqlRecord& row)
{
    QStringList columns, placeholders, assignments;
    for (int i = 0; i < row.count(); ++i) {
        const QString name = row.fieldName(i);
        columns << name;
        placeholders << QLatin1Char(':') + name;
        assignments << name + QStringLiteral("=:") + name;
    }
    QSqlQuery q(db());
    const bool inserting = set.state == DataSetRow::State::Inserting;
    if (inserting) {
        q.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(set.table, columns.join(QLatin1Char(',')),
                           placeholders.join(QLatin1Char(','))));
    } else if (set.table == m_qavoid.table) {
        // The creation copy id and the state stay as they are: a stored assessment is
        // never reopened by a save. The age is the person's now, but a finished assessment
        // keeps the age it was made at.
        q.prepare(QStringLiteral(
            "update qavo_id set bianh=:bianh, lurrq=:lurrq, nianl=case when zhuangt=:finished "
            "and nianl is not null then nianl else :nianl end where qavo_id=:k_qavoid"));
    } else {
        q.prepare(QStringLiteral("update %1 set %2 where bianh=:k_bh and qavo_id=:k_qavoid")
                      .arg(set.table, assignments.join(QLatin1Char(','))));
    }
    if (inserting || set.table != m_qavoid.table) {
        for (int i = 0; i < row.count(); ++i)
            q.bindValue(QLatin1Char(':') + row.fieldName(i), row.value(i));
    } else {
        q.bindValue(QStringLiteral(":bianh"), row.value(QStringLiteral("bianh")));
        q.bindValue(QStringLiteral(":lurrq"), row.value(QStringLiteral("lurrq")));
        q.bindValue(QStringLiteral(":finished"), kStateFinished);
        q.bindValue(QStringLiteral(":nianl"), row.value(QStringLiteral("nianl")));
    }
    if (!inserting) {
        if (set.table != m_qavoid.table)
            q.bindValue(QStringLiteral(":k_bh"), set.keyBianh);
        q.bindValue(QStringLiteral(":k_qavoid"), set.keyQavoId);
    }
    if (!sql::exec(q))
        return databaseError(sql::reason(q));
    if (!inserting && q.numRowsAffected() == 0)
        return {AssessmentOutcome::RowGone, set.table};
    return {};
}

// Whether `acting` may change the stored assessment: anyone while it is open, only the
// administrator once it is finished (Refused). Read inside the caller's write transaction, so
// that the state is the one the write meets (another workstation may have finished it
// meanwhile). DatabaseError when the state cannot be read.
static AssessmentResult mayChangeStored(const QSqlDatabase& conn, const Operator& acting,
                                        const QVariant& bh, const QVariant& qavoid)
{
    if (isAdministrator(acting.code))
        return {};
    QString why;
    const auto row = sql::firstRow(
        conn, QStringLiteral("select zhuangt from qavo_id where bianh=:bh and qavo_id=:qavoid"),
        {{QStringLiteral("bh"), bh}, {QStringLiteral("qavoid"), qavoid}}, &why);
    if (!row)
        return databaseError(why);
    if (!row->isEmpty() && row->value(0).toString() == kStateFinished)
        return {AssessmentOutcome::Refused, {}};
    return {};
}

AssessmentResult QuestionnaireData::save(const Operator& acting, const QString& numberBox)
{
    struct Finally
    {
        EntryMode& mode;
        ~Finally() { mode = EntryMode::Stored; }
    } stored{m_entryMode};

    if (!m_qavoid.isOpen() || !sectionsOpen())
        return {AssessmentOutcome::NothingLoaded, {}};
    const bool modeStored = m_entryMode == EntryMode::Stored;
    QSqlDatabase conn = db();
    if (!m_dm || !conn.isOpen())
        return {AssessmentOutcome::NoConnection, {}};
    WriteTransaction transaction(conn);
    QString beginError;
    if (!transaction.begin(&beginError))
        return databaseError(beginError);
    auto fail = [&](const AssessmentResult& why) {
        transaction.rollback();
        return why;
    };
    auto failWith = [&](const QString& reason) { return fail(databaseError(reason)); };
    const Engine engine = engineOf(conn);
    QVariant age;
    {
        // The person must still exist under this number; a record-number change on another
        // workstation waits for this save, or this save for it, so nothing is half-moved.
        QSqlQuery q(conn);
        const QVariant person = m_qavoid.row.value(QStringLiteral("bianh"));
        q.prepare(dialect::lockPerson(engine));
        q.bindValue(QStringLiteral(":bh"), person);
        if (!sql::exec(q))
            return failWith(sql::reason(q));
        if (!q.next())
            return fail({AssessmentOutcome::PersonGone, {}});
        // The assessment is made at the person's age now.
        QString why;
        const auto row =
            sql::firstRow(conn, QStringLiteral("select nianl from qavo_jbxx where bianh = :bh"),
                          {{QStringLiteral("bh"), person}}, &why);
        if (!row)
            return failWith(why);
        age = row->value(0);
    }
    if (m_qavoid.state == DataSetRow::State::Editing)
        if (AssessmentResult may =
                mayChangeStored(conn, acting, m_qavoid.keyBianh, m_qavoid.keyQavoId);
            !may)
            return fail(may);
    if (m_qavoid.state == DataSetRow::State::Inserting &&
        !dialect::lockNewAssessmentNumbers(engine).isEmpty()) {
        // Two workstations saving new assessments take their numbers one after the other, so
        // both succeed with "highest + 1".
        QSqlQuery q(conn);
        if (!sql::exec(q, dialect::lockNewAssessmentNumbers(engine)))
            return failWith(sql::reason(q));
    }

    // Work on copies: a failed save leaves the window's rows exactly as they were.
    QSqlRecord record = m_qavoid.row;
    std::array<QSqlRecord, 5> rows;
    for (int i = 0; i < 5; ++i)
        rows[i] = sectionRows()[i]->row;

    QString err;
    QVariant number = record.value(QStringLiteral("qavo_id"));
    if (m_qavoid.state == DataSetRow::State::Inserting) {
        QSqlQuery q(conn);
        if (!sql::exec(q, QStringLiteral("select max(qavo_id) maxid from qavo_id")) || !q.next())
            return failWith(sql::reason(q));
        number = q.value(0).isNull() ? 1 : q.value(0).toInt() + 1;
        record.setValue(QStringLiteral("qavo_id"), number);
    }
    QDateTime now = m_dm->GetServerTime(&err);
    if (!now.isValid())
        return failWith(err);
    record.setValue(QStringLiteral("lurrq"), dialect::storedDateTime(now));
    // A finished assessment that the administrator corrects keeps the age it was made at (the
    // update keeps the stored one too).
    if (record.value(QStringLiteral("zhuangt")).toString() != kStateFinished ||
        record.value(QStringLiteral("nianl")).isNull())
        record.setValue(QStringLiteral("nianl"), age);
    if (AssessmentResult written = writeRow(m_qavoid, record); !written)
        return fail(written);

    for (int i = 0; i < 5; ++i) {
        DataSetRow* set = sectionRows()[i];
        QSqlRecord& row = rows[i];
        const bool inserting = set->state == DataSetRow::State::Inserting;
        if (inserting)
            row.setValue(QStringLiteral("qavo_id"), number);
        if (set == &m_mqzk)
            row.setValue(QStringLiteral("mqzk_id"), QStringLiteral("qavo_mqzk"));
        row.setValue(QStringLiteral("bianh"), numberBox);
        // A row's entry date is the time of its first save. A row that is still new (its
        // first save failed) gets one too.
        if (!modeStored || inserting) {
            now = m_dm->GetServerTime(&err);
            if (!now.isValid())
                return failWith(err);
            row.setValue(QStringLiteral("lurrq"), dialect::storedDateTime(now));
        }
        if (set == &m_ydfs)
            setOrClear(row, QStringLiteral("yundjg"),
                       exerciseGrading(row.value(QStringLiteral("duanlfs")),
                                       row.value(QStringLiteral("duanlcs")),
                                       row.value(QStringLiteral("yundjg"))));
        if (set == &m_tgjc) {
            const QVariant bmi =
                bodyMassIndex(row.value(QStringLiteral("sheng")), row.value(QStringLiteral("tiz")));
            if (bmi.isValid())
                row.setValue(QStringLiteral("tizzs"), bmi);
        }
        if (AssessmentResult written = writeRow(*set, row); !written)
            return fail(written);
    }
    // The statistics' stored results of this assessment, from the rows just written.
    if (!storedresults::assessmentsChanged(conn, numberBox, number.toLongLong(), &err))
        return failWith(err);
    const bool firstSave = m_qavoid.state == DataSetRow::State::Inserting;
    if (!writeAudit(conn,
                    {audit::AssessmentSaved, numberBox, number,
                     firstSave ? QStringLiteral("新评估") : QStringLiteral("修改答案")},
                    &err))
        return failWith(err);
    if (!transaction.commit(&err))
        return failWith(err);

    // Committed: the rows are now stored rows under their key.
    m_qavoid.row = record;
    m_qavoid.state = DataSetRow::State::Editing;
    m_qavoid.keyBianh = record.value(QStringLiteral("bianh"));
    m_qavoid.keyQavoId = number;
    for (int i = 0; i < 5; ++i) {
        DataSetRow* set = sectionRows()[i];
        set->row = rows[i];
        set->state = DataSetRow::State::Editing;
        set->keyBianh = numberBox;
        set->keyQavoId = number;
    }
    emit derivedValueChanged(m_ydfs.table, QStringLiteral("yundjg"));
    emit derivedValueChanged(m_tgjc.table, QStringLiteral("tizzs"));
    return {};
}

AssessmentResult QuestionnaireData::finish(const Operator& acting)
{
    if (!m_qavoid.isOpen())
        return {AssessmentOutcome::NothingLoaded, {}};
    if (m_qavoid.state == DataSetRow::State::Inserting)
        return {AssessmentOutcome::NotSaved, {}};
    QSqlDatabase conn = db();
    WriteTransaction transaction(conn);
    QString err;
    if (!transaction.begin(&err))
        return databaseError(err);
    if (AssessmentResult may = mayChangeStored(conn, acting, m_qavoid.keyBianh, m_qavoid.keyQavoId);
        !may) {
        transaction.rollback();
        return may;
    }
    QSqlQuery q(conn);
    q.prepare(
        QStringLiteral("update qavo_id set zhuangt='结束' where bianh=:bh and qavo_id=:qavoid"));
    q.bindValue(QStringLiteral(":bh"), m_qavoid.keyBianh);
    q.bindValue(QStringLiteral(":qavoid"), m_qavoid.keyQavoId);
    if (!sql::exec(q))
        return databaseError(sql::reason(q));
    if (!writeAudit(conn,
                    {audit::AssessmentFinished, m_qavoid.keyBianh.toString(), m_qavoid.keyQavoId,
                     QString()},
                    &err) ||
        !transaction.commit(&err))
        return databaseError(err);
    m_qavoid.row.setValue(QStringLiteral("zhuangt"), kStateFinished);
    return {};
}

bool QuestionnaireData::resetSection(const QString& table)
{
    DataSetRow* set = sectionRow(table);
    const Section* sec = sectionOf(table);
    // A stored row and one never saved alike: the operator asked for an empty page.
    if (!set || !sec || set->state == DataSetRow::State::Closed)
        return false;
    const QStringList kept{sec->idColumn, QStringLiteral("qavo_id"), QStringLiteral("bianh"),
                           QStringLiteral("lurrq")};
    for (int i = 0; i < set->row.count(); ++i)
        if (!kept.contains(set->row.fieldName(i)))
            set->row.setNull(i);
    applyNewRowDefaults(table, set->row);
    return true;
}

} // namespace ovantis::records
