#pragma once
// Reads that take long on a large register (the recall list, the query window's count) run in
// a thread pool of their own on a connection of their own, so that the window stays responsive.
// Not Qt's global pool: Qt paints with it, and a long read there would hold up the painting.
// A QSqlDatabase belongs to the thread that opened it: the worker clones the window's
// connection by name, opens the clone, and removes it when the read ends. The window gets a
// QFuture; a QFutureWatcher that is its child delivers the result on the interface thread, and
// a window that closes first simply drops it (the worker touches nothing of the window).

#include <QFuture>
#include <QPromise>
#include <QSqlDatabase>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace ovantis {

// A clone of a named connection (driver, database, login, options), open in the thread that
// made it, removed again when this ends.
class ClonedConnection
{
public:
    explicit ClonedConnection(const QString& connectionName);
    ~ClonedConnection();
    ClonedConnection(const ClonedConnection&) = delete;
    ClonedConnection& operator=(const ClonedConnection&) = delete;

    // False with the driver's reason when the clone cannot be opened (the original is gone,
    // the server cannot be reached).
    bool open(QString* error);
    QSqlDatabase db() const;

private:
    QString m_name;
};

// The pool the reads run in (tests hold it up to see a window while it waits).
QThreadPool* backgroundReads();

// Runs read(db, openError) in backgroundReads() on a clone of connectionName; openError
// is empty when the clone opened, and read then returns what it found or its own failure.
template <class T>
QFuture<T> readInBackground(const QString& connectionName,
                            std::function<T(QSqlDatabase, const QString&)> read)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    backgroundReads()->start([promise, connectionName, read = std::move(read)] {
        T result;
        {
            ClonedConnection connection(connectionName);
            QString error;
            connection.open(&error);
            result = read(connection.db(), error);
        }
        promise->addResult(std::move(result));
        promise->finish();
    });
    return future;
}

} // namespace ovantis
