#pragma once
// A report template as read from its XML files: pages with objects in millimetres, page frames
// (header and footer shared by many pages) and the run-time state of named objects (a picture
// given as JPEG bytes, a hidden object). Coordinates are millimetres from the paper's top-left
// corner; band children are relative to their header or row.

#include "Picture.h"
#include "TextExpression.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace ovantis::report {

struct FontSpec
{
    QString family = QStringLiteral("宋体");
    double sizePt = 10.5;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct TextStyle
{
    FontSpec font;
    QColor color = Qt::black;
    Qt::Alignment hAlign = Qt::AlignLeft;
    Qt::Alignment vAlign = Qt::AlignTop;
    bool wrap = true;
    double letterSpacingMm = 0.0;
    QColor fill;           // invalid: transparent
    double borderPt = 0.0; // 0: no border
    QColor borderColor = Qt::black;
    double paddingMm = 0.5;
};

struct SeriesSpec
{
    QString valueField;
    QString label;
    QColor color; // invalid: the next of the chart colours
    // The band: each a field of the dataset's first row or a number; empty for none.
    QString bandMin, bandMax;
};

struct ChartSpec
{
    bool lines = false; // a line chart (<linechart>) with its series
    std::vector<SeriesSpec> series;
    double axisMin = std::nan(""); // lines: NaN = from the data
    enum class Sort
    {
        None,
        Ascending,
        Descending
    };
    QString dataset;
    QString categoryField;
    QString valueField;
    Sort sort = Sort::None;
    int topN = 0;                  // 0: all rows
    bool marks = false;            // value marks above the bars
    QString markFormat;            // number pattern of the marks ("0.00"); empty: up to 2 decimals
    double axisMax = std::nan(""); // NaN: from the data
    QString title;                 // series title, shown above the plot when not empty
    bool colorEach = true;         // one colour per bar
    QColor color = QColor(0x3b, 0x7d, 0xd8);
    FontSpec font; // labels, marks and title
};

struct TableCell
{
    int row = 0;
    int col = 0;
    int colSpan = 1;
    int rowSpan = 1;
    TextExpression text;
    TextStyle style;
};

struct TableSpec
{
    std::vector<double> colWidths;  // mm
    std::vector<double> rowHeights; // mm
    double linePt = 0.5;
    QColor lineColor = Qt::black;
    std::vector<TableCell> cells;
};

struct ReportObject;

struct BandSpec
{
    QString dataset;
    double headerHeight = 0.0;
    std::vector<ReportObject> header;
    double rowHeight = 6.0;
    std::vector<ReportObject> row;
};

struct ReportObject
{
    enum class Kind
    {
        Text,
        Rect,
        Line,
        Picture,
        Chart,
        Table,
        Band
    };
    Kind kind = Kind::Text;
    QString name;
    QString file; // template file it came from
    int line = 0; // line in that file
    QRectF rect;  // mm
    bool visible = true;

    // text
    TextExpression text;
    TextStyle style;
    bool grow = false;

    // rectangle and line
    double radiusMm = 0.0;
    double linePt = 0.5;
    QColor lineColor = Qt::black;
    QColor fill; // invalid: no fill
    QLineF lineMm;

    // picture; imageJpeg: its bytes when it came as JPEG (a PDF keeps them)
    Picture image;
    QByteArray imageJpeg;
    bool keepAspect = false;
    bool center = false;

    std::shared_ptr<ChartSpec> chart;
    std::shared_ptr<TableSpec> table;
    std::shared_ptr<BandSpec> band;
};

struct FrameSpec
{
    QString name;
    double headerHeight = 0.0; // below the top margin; bands start under it
    double footerHeight = 0.0; // above the bottom margin; bands end over it
    std::vector<ReportObject> objects;
};

struct PageSpec
{
    QString name;
    QString file;
    int line = 0;
    QSizeF paperMm{210.0, 297.0};
    bool landscape = false;
    QMarginsF marginsMm{10.0, 10.0, 10.0, 10.0};
    QString frame; // name of a FrameSpec; empty: none
    std::vector<ReportObject> objects;
};

struct ReportTemplate
{
    std::vector<PageSpec> pages;
    std::map<QString, FrameSpec> frames; // lower-case name
    QStringList files;                   // files read, in order

    const FrameSpec* frame(const QString& name) const;
    // Every object of that name (compared without regard to case) in pages, frames and bands.
    std::vector<ReportObject*> findObjects(const QString& name);
};

} // namespace ovantis::report
