/*
 * Writes one PDF per job by composing the section report for that job's bh and qavoid. With more
 * than one thread, each worker opens its own connection and takes the next job index from a shared
 * atomic counter. Results are stored under a mutex, and the calling thread hands them to done in
 * job order, waiting on the condition variable for each one.
 */
#include "BatchPdf.h"

#include "Connection.h"
#include "SectionComposer.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <memory>

namespace ovantis::composition {

using namespace ovantis::report;

namespace {

PdfJobResult writeOne(const QString& connectionName, const QString& reportsDir,
                      const QString& section, const PdfJob& job)
{
    PdfJobResult r;
    auto composed = composeSection(connectionName, reportsDir, job.bh, job.qavoid, section);
    r.warnings = composed.warnings;
    r.failedSections = composed.failedSections;
    if (!composed.report) {
        r.error = composed.error;
        return r;
    }
    r.composed = true;
    // A report that composed but has no pages is marked noPages, and no file is written for it.
    if (composed.report->pageCount() == 0) {
        r.noPages = true;
        return r;
    }
    r.written = composed.report->writePdf(job.path, &r.error);
    return r;
}

} // namespace

void writePdfs(const ConnectionSettings& settings, const QString& connectionName,
               const QString& reportsDir, const QString& section, const std::vector<PdfJob>& jobs,
               int threads, const std::function<void(size_t, const PdfJobResult&)>& done)
{
    if (threads <= 0)
        threads = std::min(QThread::idealThreadCount(), 8);
    // Clamps the count to at least one and at most the number of jobs. For example, 8 threads for
    // 3 jobs gives 3. With no jobs the count becomes 0, and the serial loop does nothing.
    threads = int(std::min<size_t>(size_t(std::max(threads, 1)), jobs.size()));
    if (threads <= 1) {
        for (size_t i = 0; i < jobs.size(); ++i)
            done(i, writeOne(connectionName, reportsDir, section, jobs[i]));
        return;
    }

    std::vector<PdfJobResult> results(jobs.size());
    std::vector<char> finished(jobs.size(), 0);
    std::atomic<size_t> next{0};
    QMutex lock;
    QWaitCondition progressed;
    // connections are opened one at a time (opening may upgrade the schema)
    static QMutex opening;

    auto work = [&](int worker) {
        // Each worker uses its own connection name, so no two threads share one database
        // connection.
        const QString name = QStringLiteral("%1-batch-%2").arg(connectionName).arg(worker);
        QString openError;
        bool open = false;
        {
            QMutexLocker once(&opening);
            open = openConnection(settings, name, &openError);
        }
        // A worker whose connection failed still claims jobs and records the open error for each
        // one. Every index therefore gets a result, and the caller's wait loop always ends.
        for (size_t i = next++; i < jobs.size(); i = next++) {
            PdfJobResult r;
            if (open) {
                r = writeOne(name, reportsDir, section, jobs[i]);
            } else {
                r.error = openError;
            }
            QMutexLocker locked(&lock);
            results[i] = std::move(r);
            finished[i] = 1;
            progressed.wakeAll();
        }
        if (open)
            QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    };

    std::vector<std::unique_ptr<QThread>> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back(QThread::create(work, t));
        pool.back()->start();
    }
    for (size_t i = 0; i < jobs.size(); ++i) {
        PdfJobResult r;
        {
            QMutexLocker locked(&lock);
            while (!finished[i])
                progressed.wait(&lock);
            r = std::move(results[i]);
        }
        done(i, r);
    }
    // Joins every worker before the locals that the lambda captures by reference go out of scope.
    for (auto& t : pool)
        t->wait();
}

} // namespace ovantis::composition
