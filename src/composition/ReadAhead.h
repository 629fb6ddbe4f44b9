#pragma once
// What the first report of a section reads before it can lay out a page, read on a thread of
// its own while its owner opens the database and computes: the section's template files (kept
// by the report engine for the process) and the installed fonts (fontconfig's configuration and
// Qt's font list). Whatever is not ready when the report needs it is waited for there; nothing
// is read twice. The destructor waits for the thread.
//
//   const composition::ReadAhead early(reportsDir, QStringLiteral("评估报告"));
//   connect(); compute(); compose();   // the templates and fonts are ready or nearly so

#include <QString>

#include <memory>

class QThread;

namespace ovantis::composition {

class ReadAhead
{
public:
    ReadAhead(const QString& reportsDir, const QString& section);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

private:
    std::unique_ptr<QThread> m_thread;
};

} // namespace ovantis::composition
