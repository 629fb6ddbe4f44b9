#pragma once
// Reads report templates (XML, see reports/README.md) into a ReportTemplate. A file that
// cannot be read gives one message naming the file, the line and what is wrong; the template
// is then left as it was before the call.

#include "ReportTemplate.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

namespace ovantis::report {

class TemplateReader
{
public:
    // Appends the pages and frames of a template file (and of the files it includes) to *out.
    bool readFile(const QString& path, ReportTemplate* out);
    // The same for XML already in memory; fileName names it in messages, includes and
    // pictures are looked up in baseDir.
    bool readData(const QByteArray& xml, const QString& fileName, const QString& baseDir,
                  ReportTemplate* out);

    // "jbxx.xml 第 12 行：..." after a failure.
    QString errorString() const { return m_error; }
    QString errorFile() const { return m_errorFile; }
    int errorLine() const { return m_errorLine; }

private:
    QString m_error;
    QString m_errorFile;
    int m_errorLine = 0;
};

} // namespace ovantis::report
