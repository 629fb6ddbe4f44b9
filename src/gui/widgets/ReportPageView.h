#pragma once
// One page of a prepared report on screen, at a zoom factor, on a white sheet with a shadow.
// Used inside ReportPreview's scroll area.

#include "Report.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace ovantis::gui {

class ReportPageView : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPageView(QWidget* parent = nullptr);

    void setPage(std::shared_ptr<const report::Report> report, int index, double zoom);
    void clearPage();
    // Size of the sheet in pixels at a zoom (1.0 = paper size on this screen).
    QSize sheetSize(const QSizeF& paperMm, double zoom) const;
    static constexpr int Border = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const report::Report> m_report;
    int m_index = -1;
    double m_zoom = 1.0;
    QImage m_cache; // the rendered sheet; rebuilt when page, zoom or pixel ratio change
};

} // namespace ovantis::gui
