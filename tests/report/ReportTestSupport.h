#pragma once
// Helpers of the report tests: reading prepared pages back as text, running the poppler tools
// on written PDFs, and a folder for the page images the tests leave behind for inspection.

#include "Report.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace ovantis::test {

// Every text line of a prepared page, in drawing order, one per line.
inline QString pageText(const report::PageModel& page)
{
    QStringList lines;
    for (const report::DisplayItem& d : page.items)
        for (const report::TextLine& l : d.lines)
            lines.append(l.text);
    return lines.join(u'\n');
}

inline QString runTool(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// build/tests/report-output: PDFs and page images kept after the run.
inline QString outputDir()
{
    const QString dir = QStringLiteral(OVANTIS_PROGRAM_DIR "/../tests/report-output");
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

inline QString fixture(const QString& relative)
{
    return QStringLiteral(OVANTIS_SOURCE_DIR "/tests/report/fixtures/") + relative;
}

inline QString shippedTemplate(const QString& name)
{
    return QStringLiteral(OVANTIS_SOURCE_DIR "/reports/") + name;
}

} // namespace ovantis::test
