#include "ReadAhead.h"

#include "Report.h"
#include "SectionComposer.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QThread>

namespace ovantis::composition {

using namespace ovantis::report;

ReadAhead::ReadAhead(const QString& reportsDir, const QString& section)
    : m_thread(QThread::create([reportsDir, section] {
          // the templates first: the report loads them before it lays out any text
          const QString file = sectionTemplateFile(section);
          const QDir dir(reportsDir);
          if (!file.isEmpty() && QFileInfo::exists(dir.filePath(file))) {
              Report templates;
              templates.loadFiles({dir.filePath(QStringLiteral("frame.xml")), dir.filePath(file)});
          }
          QFontDatabase::families();
      }))
{
    m_thread->start();
}

ReadAhead::~ReadAhead()
{
    m_thread->wait();
}

} // namespace ovantis::composition
