#pragma once
// The main data module: the program's one database connection and the services every window
// uses (server clock, reference ranges, the shared scratch query). Created once at start-up;
// it does not touch the database until the login window opens the connection.

#include "AppState.h"
#include "Connection.h"
#include "DatabaseUsers.h"
#include "ReferenceValues.h"
#include "Settings.h"

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <functional>
#include <memory>

namespace ovantis {

class TDM : public QObject
{
    Q_OBJECT
public:
    // connectionName lets tests open several data modules side by side (two workstations).
    explicit TDM(QObject* parent = nullptr,
                 const QString& connectionName = QStringLiteral("ovantis"));
    ~TDM() override;

    // The most recently created data module: the program has exactly one.
    static TDM* instance();

    // Opens ADOConn from the settings; false with *error when the database cannot be reached.
    bool open(const ConnectionSettings& settings, QString* error, OpenFailure* failure = nullptr);
    void close();
    bool isOpen() const;
    QSqlDatabase ADOConn() const;
    // Before an action: checks the connection and reopens it when the server went away or the
    // SQLite file was replaced; false with a Chinese *error when the database cannot be reached.
    bool ensureConnected(QString* error = nullptr);
    QString connectionName() const { return m_connectionName; }
    // The settings ADOConn was opened with.
    const ConnectionSettings& settings() const { return m_settings; }

    // The database server's current date and time. Invalid when the query fails; *error then
    // says why, and the caller must not store anything that needed the time.
    QDateTime GetServerTime(QString* error = nullptr) const;

    // Shared scratch query: callers set its statement and parameters afresh every time.
    QSqlQuery& ADOQue_ll();

    // Lets the operator edit the normal range of (table, column) in the reference-value window
    // and returns the range's display text afterwards.
    using ReferenceEditor = std::function<void(const QString& table, const QString& column)>;
    void setReferenceEditor(ReferenceEditor editor) { m_referenceEditor = std::move(editor); }
    QString EditReferenceValue(const QString& table, const QString& column);

    AppState& state() { return appState(); }

signals:
    // The connection was reopened: rows read before it (a paged result) must be read again.
    void reconnected();

private:
    QString m_connectionName;
    ConnectionSettings m_settings;
    std::unique_ptr<DatabaseUseLock> m_useLock; // while open: a restore must wait for us
    std::unique_ptr<QSqlQuery> m_scratch;
    ReferenceEditor m_referenceEditor;
};

} // namespace ovantis
