#pragma once
// Preparing: lays a template out into pages with the data of the registered sources.

#include "DataSource.h"
#include "PageModel.h"
#include "ReportTemplate.h"

#include <functional>

namespace ovantis::report {

// Called after every prepared page: template pages done, template pages in all, pages made.
using ProgressCallback =
    std::function<void(int templatePagesDone, int templatePages, int pagesPrepared)>;

struct PreparedReport
{
    std::vector<PageModel> pages;
    QStringList warnings; // each unknown dataset or field once
};

PreparedReport prepareReport(const ReportTemplate& tmpl, const DataRegistry& data,
                             const ProgressCallback& progress = {});

// A text laid out into lines inside rectMm (page coordinates); *neededHeightMm receives the
// height the text needs (with padding). Used by preparation and by tests.
DisplayItem layoutText(const QString& text, const TextStyle& style, const QRectF& rectMm, bool grow,
                       double* neededHeightMm = nullptr);

} // namespace ovantis::report
