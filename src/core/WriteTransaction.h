#pragma once
// A transaction that writes. On SQLite it takes the write lock at its start (BEGIN IMMEDIATE):
// a transaction that reads first and writes later would otherwise fail at once with "database is
// locked" when another program writes meanwhile, instead of waiting for the busy timeout. It is
// rolled back unless committed.

#include <QSqlDatabase>
#include <QString>

namespace ovantis {

class WriteTransaction
{
public:
    explicit WriteTransaction(QSqlDatabase db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    // False with the database's reason when the transaction (or its lock) cannot be had.
    bool begin(QString* error);
    bool commit(QString* error);
    void rollback();
    bool isOpen() const { return m_open; }

    // Whether a write transaction is open on the named connection: a connection in the middle
    // of one is never reopened behind its back (the rest would run outside the transaction).
    static bool isOpenOn(const QString& connectionName);

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

} // namespace ovantis
