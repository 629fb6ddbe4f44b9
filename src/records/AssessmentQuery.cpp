#include "AssessmentQuery.h"

#include "AuditTrail.h"
#include "Sql.h"
#include "StoredResultsUpkeep.h"
#include "WriteTransaction.h"

#include "Dialect.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace ovantis::records {

namespace {

// Pages kept in memory; older ones are read again when the view comes back to them.
constexpr int kPagesKept = 12;

bool wholeNumber(const QString& text, qlonglong* value)
{
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok;
}

void bindAll(QSqlQuery& q, const QVariantMap& params)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
}

} // namespace

const QStringList& resultColumns()
{
    static const QStringList names{QStringLiteral("bianh"),   QStringLiteral("qavo_id"),
                                   QStringLiteral("zhuangt"), QStringLiteral("lurrq"),
                                   QStringLiteral("xingm"),   QStringLiteral("xingb"),
                                   QStringLiteral("nianl")};
    return names;
}

namespace {

// SQLite plans without statistics (a centre's database never has any), and given sex or age
// it lets their index find every matching person and then sorts all their assessments: half
// the register for "男". When the sex and age match many persons (1000 or more, counted no
// further), the conditions are kept off their index ("+column"), so the first screen is read
// along the newest-first index and found after a few hundred rows; when they match few, the
// date range is kept off its index instead, so that the few persons are found first.
// PostgreSQL plans from its statistics and gets the plain statement.
enum class Driver
{
    Any,
    Order,
    Persons
};

Driver sqliteDriver(const QSqlDatabase& db, const QString& xb, bool ages, qlonglong low,
                    qlonglong high)
{
    if (!db.isValid() || engineOf(db) != Engine::Sqlite || (xb.isEmpty() && !ages))
        return Driver::Any;
    QString sql = QStringLiteral("select count(*) from (select 1 from qavo_jbxx where 1<2");
    if (!xb.isEmpty())
        sql += QStringLiteral(" and xingb=:xb");
    if (ages)
        sql += QStringLiteral(" and nianl between :nianl_q and :nianl_z");
    sql += QStringLiteral(" limit 1000)");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    if (!xb.isEmpty())
        q.bindValue(QStringLiteral(":xb"), xb);
    if (ages) {
        q.bindValue(QStringLiteral(":nianl_q"), low);
        q.bindValue(QStringLiteral(":nianl_z"), high);
    }
    if (!sql::exec(q) || !q.next())
        return Driver::Any; // the query itself will report the failure
    return q.value(0).toInt() >= 1000 ? Driver::Order : Driver::Persons;
}

} // namespace

std::optional<QueryStatement> buildQuery(const QueryCriteria& c, const QSqlDatabase& db)
{
    const QString bh = c.bianh.trimmed();
    const QString xm = c.xingm.trimmed();
    QueryStatement s;
    if (!bh.isEmpty() && !xm.isEmpty())
        s.select = QStringLiteral("select * from v_qavo_jbxx where bianh=:bh and xingm=:xm");
    else if (bh.isEmpty() && xm.isEmpty())
        s.select = QStringLiteral("select * from v_qavo_jbxx where 1<2 ");
    else if (!xm.isEmpty())
        s.select = QStringLiteral("select * from v_qavo_jbxx where xingm=:xm");
    else
        s.select = QStringLiteral("select * from v_qavo_jbxx where bianh=:bh");
    if (!bh.isEmpty())
        s.params.insert(QStringLiteral("bh"), bh);
    if (!xm.isEmpty())
        s.params.insert(QStringLiteral("xm"), xm);

    const QString xb = c.xingb.trimmed();
    const QString from = c.ageFrom.trimmed();
    const QString to = c.ageTo.trimmed();
    const bool ages = !from.isEmpty() && !to.isEmpty();
    qlonglong low = 0, high = 0;
    if (ages && (!wholeNumber(from, &low) || !wholeNumber(to, &high)))
        return std::nullopt;
    const Driver driver =
        bh.isEmpty() && xm.isEmpty() ? sqliteDriver(db, xb, ages, low, high) : Driver::Any;
    const QString person = driver == Driver::Order ? QStringLiteral("+") : QString();
    const QString date = driver == Driver::Persons ? QStringLiteral("+") : QString();

    if (!xb.isEmpty()) {
        s.select += QStringLiteral("\n and %1xingb=:xb").arg(person);
        s.params.insert(QStringLiteral("xb"), xb);
    }
    if (ages) {
        s.select += QStringLiteral("\n and %1nianl between :nianl_q and :nianl_z").arg(person);
        s.params.insert(QStringLiteral("nianl_q"), low);
        s.params.insert(QStringLiteral("nianl_z"), high);
    }
    if (c.useDates) {
        // Whole days at both ends: from the first moment of the first day to before the first
        // moment of the day after the last one.
        s.select += QStringLiteral("\n and %1lurrq >= :date_q and %1lurrq < :date_z").arg(date);
        s.params.insert(QStringLiteral("date_q"), dialect::dayStart(c.dateFrom));
        s.params.insert(QStringLiteral("date_z"), dialect::dayStart(c.dateTo.addDays(1)));
    }
    return s;
}

AssessmentResultModel::AssessmentResultModel(QObject* parent) : QAbstractTableModel(parent) {}

namespace {
bool isPersonColumn(const QString& column)
{
    return column == QLatin1String("xingm") || column == QLatin1String("xingb") ||
           column == QLatin1String("nianl");
}
} // namespace

QString AssessmentResultModel::orderBy(bool reversed) const
{
    const bool ascending = (m_sortOrder == Qt::AscendingOrder) != reversed;
    const QString dir = ascending ? QStringLiteral("asc") : QStringLiteral("desc");
    if (m_sortColumn == QLatin1String("qavo_id"))
        return QStringLiteral("\norder by qavo_id %1").arg(dir);
    // Ties by record number, then by assessment number: the order of the indexes, so that
    // the first screen is read without sorting the register.
    if (isPersonColumn(m_sortColumn))
        return QStringLiteral("\norder by %1 %2, bianh %2, qavo_id %2").arg(m_sortColumn, dir);
    return QStringLiteral("\norder by %1 %2, qavo_id %2").arg(m_sortColumn, dir);
}

QString AssessmentResultModel::select(bool reversed) const
{
    // Sorted by a person's column, the rows come from the view that reads the persons first.
    static const QString view = QStringLiteral("from v_qavo_jbxx ");
    QString sql = m_statement.select;
    if (isPersonColumn(m_sortColumn) && sql.contains(view))
        sql.replace(view, QStringLiteral("from v_qavo_jbxx_ry "));
    return sql + orderBy(reversed);
}

bool AssessmentResultModel::setQuery(const QSqlDatabase& db, const QueryStatement& statement,
                                     QString* error)
{
    m_db = db;
    m_statement = statement;
    return refresh(error);
}

bool AssessmentResultModel::setSort(const QString& column, Qt::SortOrder order, QString* error)
{
    if (!resultColumns().contains(column))
        return false;
    m_sortColumn = column;
    m_sortOrder = order;
    if (!m_open)
        return true;
    return refresh(error);
}

bool AssessmentResultModel::refresh(QString* error)
{
    beginResetModel();
    m_pages.clear();
    m_recent.clear();
    m_total = -1;
    m_shown = 0;
    m_moreKnown = false;
    m_open = readFirstPage(error);
    endResetModel();
    return m_open;
}

void AssessmentResultModel::clear()
{
    beginResetModel();
    m_pages.clear();
    m_recent.clear();
    m_total = -1;
    m_shown = 0;
    m_moreKnown = false;
    m_open = false;
    endResetModel();
}

bool AssessmentResultModel::readFirstPage(QString* error)
{
    const Page* first = page(0, error);
    if (!first)
        return false;
    m_shown = static_cast<int>(first->size());
    // One row past the page says whether another one follows.
    m_moreKnown = m_shown == kPageSize;
    return true;
}

const AssessmentResultModel::Page* AssessmentResultModel::page(int index, QString* error) const
{
    auto it = m_pages.find(index);
    if (it != m_pages.end()) {
        m_recent.removeOne(index);
        m_recent.append(index);
        return &it.value();
    }
    // A page in the second half of a counted result is read from the other end, so that the
    // database skips at most half of the result.
    qint64 offset = static_cast<qlonglong>(index) * kPageSize;
    qint64 limit = kPageSize;
    const bool reversed = m_total >= 0 && offset >= m_total / 2;
    if (reversed) {
        const qint64 end = std::min<qint64>(offset + kPageSize, m_total);
        limit = std::max<qint64>(0, end - offset);
        offset = m_total - end;
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(select(reversed) + QStringLiteral("\nlimit :page_n offset :page_o"));
    bindAll(q, m_statement.params);
    q.bindValue(QStringLiteral(":page_n"), limit);
    q.bindValue(QStringLiteral(":page_o"), offset);
    if (!sql::exec(q)) {
        if (error)
            *error = sql::reason(q);
        return nullptr;
    }
    Page rows;
    rows.reserve(kPageSize);
    while (q.next())
        rows.append(q.record());
    if (reversed)
        std::reverse(rows.begin(), rows.end());
    while (m_recent.size() >= kPagesKept)
        m_pages.remove(m_recent.takeFirst());
    m_recent.append(index);
    return &m_pages.insert(index, std::move(rows)).value();
}

namespace {
// PostgreSQL would join the assessments with the persons through a hash of every record number,
// and hashing a text under the case-insensitive collation ci costs a collation key for each of
// them (0.7 s at 500 000 assessments); merged along the two record-number indexes, or looked
// up in them, the same count takes half of that. The setting holds for this count only: it is
// reset afterwards, and a failed count inside a transaction takes it back with the transaction.
class NoHashJoin
{
public:
    explicit NoHashJoin(const QSqlDatabase& db)
        : m_db(db), m_on(db.isValid() && engineOf(db) == Engine::Postgres)
    {
        if (m_on)
            QSqlQuery(m_db).exec(QStringLiteral("set enable_hashjoin = off"));
    }
    ~NoHashJoin()
    {
        if (m_on)
            QSqlQuery(m_db).exec(QStringLiteral("reset enable_hashjoin"));
    }
    NoHashJoin(const NoHashJoin&) = delete;
    NoHashJoin& operator=(const NoHashJoin&) = delete;

private:
    QSqlDatabase m_db;
    bool m_on;
};
} // namespace

qint64 countRows(const QSqlDatabase& db, const QueryStatement& statement, QString* error)
{
    const NoHashJoin noHashJoin(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString select = statement.select;
    select.replace(0, QStringLiteral("select *").size(), QStringLiteral("select count(*)"));
    q.prepare(select);
    bindAll(q, statement.params);
    if (!sql::exec(q) || !q.next()) {
        if (error)
            *error = sql::reason(q);
        return -1;
    }
    return q.value(0).toLongLong();
}

qint64 AssessmentResultModel::count(QString* error)
{
    if (!m_open)
        return -1;
    const qint64 total = countRows(m_db, m_statement, error);
    if (total >= 0)
        setCount(total);
    return total;
}

void AssessmentResultModel::setCount(qint64 total)
{
    if (!m_open || total < 0)
        return;
    if (total > m_shown) {
        beginInsertRows({}, m_shown, static_cast<int>(total) - 1);
        m_total = total;
        endInsertRows();
    } else if (total < m_shown) {
        beginRemoveRows({}, static_cast<int>(total), m_shown - 1);
        m_total = total;
        endRemoveRows();
    } else {
        m_total = total;
    }
    m_moreKnown = false;
}

QSqlRecord AssessmentResultModel::record(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const Page* p = page(row / kPageSize);
    if (!p || row % kPageSize >= p->size())
        return {};
    return p->at(row % kPageSize);
}

int AssessmentResultModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_total >= 0 ? static_cast<int>(m_total) : m_shown;
}

int AssessmentResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(resultColumns().size());
}

QVariant AssessmentResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QVariant v = record(index.row()).value(resultColumns().at(index.column()));
    if (resultColumns().at(index.column()) == QLatin1String("nianl") && !v.isNull())
        return QString::number(v.toDouble(), 'g', 15); // decimal(18,0) as a whole number
    return v;
}

QVariant AssessmentResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < resultColumns().size())
        return resultColumns().at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool AssessmentResultModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_total < 0 && m_moreKnown;
}

void AssessmentResultModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    const Page* next = page(m_shown / kPageSize);
    if (!next || next->isEmpty()) {
        m_moreKnown = false;
        return;
    }
    beginInsertRows({}, m_shown, m_shown + static_cast<int>(next->size()) - 1);
    m_shown += static_cast<int>(next->size());
    endInsertRows();
    m_moreKnown = next->size() == kPageSize;
}

std::optional<QSqlRecord> latestAssessment(const QSqlDatabase& db, const QString& bh,
                                           QString* error)
{
    return sql::firstRow(db,
                         QStringLiteral("select * from qavo_id where bianh=:bh order by qavo_id "
                                        "desc limit 1"),
                         {{QStringLiteral("bh"), bh}}, error);
}

bool deleteAssessment(const QSqlDatabase& db, const QString& bh, const QVariant& qavoid,
                      QString* error, bool* missing)
{
    static const char* const sections[] = {
        "delete from qavo_mqzk where bianh=:bh and qavo_id=:qavoid",
        "delete from qavo_ssyy where bianh=:bh and qavo_id=:qavoid",
        "delete from qavo_ydfs where bianh=:bh and qavo_id=:qavoid",
        "delete from qavo_shfs where bianh=:bh and qavo_id=:qavoid",
        "delete from qavo_tgjc where bianh=:bh and qavo_id=:qavoid",
    };
    if (missing)
        *missing = false;
    const sql::Params params{{QStringLiteral("bh"), bh}, {QStringLiteral("qavoid"), qavoid}};
    QSqlDatabase conn = db;
    WriteTransaction transaction(conn);
    if (!transaction.begin(error))
        return false;
    // The assessment record first: when it is not there, nothing else is touched.
    const int records = sql::rowsChanged(
        conn, QStringLiteral("delete from qavo_id where bianh=:bh and qavo_id=:qavoid"), params,
        error);
    if (records < 0)
        return false;
    if (records == 0) {
        if (missing)
            *missing = true;
        if (error)
            *error = QStringLiteral("该评估已不存在");
        return false;
    }
    for (const char* statement : sections)
        if (sql::rowsChanged(conn, QString::fromLatin1(statement), params, error) < 0)
            return false;
    if (!storedresults::assessmentsChanged(conn, bh, qavoid.toLongLong(), error))
        return false;
    if (!writeAudit(conn, {audit::AssessmentDeleted, bh, qavoid, QString()}, error))
        return false;
    return transaction.commit(error);
}

} // namespace ovantis::records
