/*
 * Holds one named Qt database connection and the objects tied to it: a database use lock while it
 * is open, and a scratch query made on first use. open and ensureConnected go through the
 * connection helpers with the stored settings. close removes the scratch query and the lock before
 * removing the connection. The most recently constructed instance is reachable through instance().
 */
#include "TDM.h"

#include "Connection.h"
#include "Dialect.h"
#include "Sql.h"

#include <QSqlError>

namespace ovantis {

static TDM* s_instance = nullptr;

TDM::TDM(QObject* parent, const QString& connectionName)
    : QObject(parent), m_connectionName(connectionName)
{
    setObjectName(QStringLiteral("DM"));
    s_instance = this;
}

TDM::~TDM()
{
    close();
    // Destroying an older instance leaves a newer one registered.
    if (s_instance == this)
        s_instance = nullptr;
}

TDM* TDM::instance()
{
    return s_instance;
}

bool TDM::open(const ConnectionSettings& settings, QString* error, OpenFailure* failure)
{
    close();
    // The settings are kept even when opening fails, so a later ensureConnected uses them. The use
    // lock is taken only after the connection has opened.
    m_settings = settings;
    if (!openConnection(settings, m_connectionName, error, failure))
        return false;
    m_useLock = std::make_unique<DatabaseUseLock>(settings);
    return true;
}

bool TDM::ensureConnected(QString* error)
{
    bool reopened = false;
    if (!ensureConnection(m_settings, m_connectionName, error, &reopened))
        return false;
    if (reopened) {
        // The scratch query belonged to the broken connection.
        m_scratch.reset();
        emit reconnected();
    }
    return true;
}

void TDM::close()
{
    // The scratch query goes first, because a query still bound to the connection keeps it in use
    // while removeDatabase runs.
    m_scratch.reset();
    m_useLock.reset();
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

bool TDM::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName) &&
           QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase TDM::ADOConn() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

QDateTime TDM::GetServerTime(QString* error) const
{
    const QSqlDatabase db = ADOConn();
    const auto row = sql::firstRow(db, dialect::serverTime(engineOf(db)), {}, error);
    // A query without a row gives an invalid time and leaves *error untouched.
    if (!row || row->isEmpty())
        return {};
    const QVariant v = row->value(0);
    // A value that is not a QDateTime is parsed as text in exactly this form, milliseconds
    // included; any other form gives an invalid time.
    QDateTime t =
        v.typeId() == QMetaType::QDateTime
            ? v.toDateTime()
            : QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!t.isValid() && error)
        *error = QStringLiteral("server time unreadable: %1").arg(v.toString());
    return t;
}

QSqlQuery& TDM::ADOQue_ll()
{
    if (!m_scratch)
        m_scratch = std::make_unique<QSqlQuery>(ADOConn());
    // finish drops any result the previous user left before the query is handed out again.
    m_scratch->finish();
    return *m_scratch;
}

QString TDM::EditReferenceValue(const QString& table, const QString& column)
{
    // Without an editor, the range is simply reread.
    if (m_referenceEditor)
        m_referenceEditor(table, column);
    return displayText(loadReferenceRange(ADOConn(), table, column));
}

} // namespace ovantis
