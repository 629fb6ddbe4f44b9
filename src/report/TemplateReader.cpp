#include "TemplateReader.h"

#include <QRegularExpression>

#include "Jpeg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace ovantis::report {

namespace {

constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;
constexpr int MaxIncludeDepth = 16;
constexpr int MaxObjects = 200000;
constexpr double MaxMm = 5000.0;
constexpr int MaxTableColumns = 200;
constexpr int MaxTableRows = 5000;
constexpr int MaxTableCells = 20000;

struct ReadFailure
{
    QString file;
    int line;
    QString message;
};

struct Context
{
    QString file;    // name shown in messages
    QString baseDir; // where includes and pictures are
    int depth = 0;
};

// QString::toDouble for the plain numbers of templates ("12.5", "-3", "1e2") without its
// locale machinery, which cost most of the time reading a template; anything else (blanks, a
// leading "+-", words) goes to QString::toDouble. Both round correctly, so the value is the same.
double toNumber(QStringView text, bool* ok)
{
    char ascii[32];
    const qsizetype n = text.size();
    if (n > 0 && n < qsizetype(sizeof ascii)) {
        bool plain = true;
        for (qsizetype i = 0; i < n && plain; ++i) {
            const char16_t c = text.at(i).unicode();
            plain = (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'e' || c == u'E';
            ascii[i] = char(c);
        }
        double v = 0;
        const auto [end, ec] = std::from_chars(ascii, ascii + n, v);
        if (plain && ec == std::errc() && end == ascii + n) {
            *ok = true;
            return v;
        }
    }
    return text.toDouble(ok);
}

// The attributes of one element. Each is looked up once, and read without copies where it can:
// a template has thousands of them.
class Attributes
{
public:
    // allowed (and more, when given): the attributes the element may have.
    Attributes(const QXmlStreamReader& xml, const Context& ctx,
               std::initializer_list<QStringView> allowed, const QStringList* more = nullptr)
        : m_attrs(xml.attributes()), m_ctx(ctx), m_line(int(xml.lineNumber())),
          m_element(xml.name().toString())
    {
        for (const QXmlStreamAttribute& a : m_attrs) {
            const QStringView n = a.name();
            if (std::find(allowed.begin(), allowed.end(), n) == allowed.end() &&
                !(more && more->contains(n)))
                fail(QStringLiteral("<%1> 不认识属性 %2").arg(m_element, n));
        }
    }

    [[noreturn]] void fail(const QString& message) const
    {
        throw ReadFailure{m_ctx.file, m_line, message};
    }
    int line() const { return m_line; }

    bool has(const QString& name) const { return find(name); }
    QString string(const QString& name, const QString& def = {}) const
    {
        const QXmlStreamAttribute* a = find(name);
        return a ? a->value().toString() : def;
    }
    QString required(const QString& name) const
    {
        const QXmlStreamAttribute* a = find(name);
        if (!a)
            fail(QStringLiteral("<%1> 缺少属性 %2").arg(m_element, name));
        return a->value().toString();
    }
    double number(const QString& name, double def, double min, double max) const
    {
        const QXmlStreamAttribute* a = find(name);
        return a ? parseNumber(name, a->value().trimmed(), min, max) : def;
    }
    double requiredNumber(const QString& name, double min, double max) const
    {
        required(name);
        return number(name, 0.0, min, max);
    }
    double parseNumber(const QString& name, QStringView text, double min, double max) const
    {
        bool ok = false;
        const double v = toNumber(text, &ok);
        if (!ok || !std::isfinite(v))
            fail(QStringLiteral("属性 %1 的值 \"%2\" 不是数字").arg(name, text));
        if (v < min || v > max)
            fail(QStringLiteral("属性 %1 的值 %2 超出范围 %3 … %4")
                     .arg(name, text)
                     .arg(min)
                     .arg(max));
        return v;
    }
    int integer(const QString& name, int def, int min, int max) const
    {
        const QXmlStreamAttribute* a = find(name);
        if (!a)
            return def;
        const QStringView text = a->value().trimmed();
        bool ok = false;
        const int v = text.toInt(&ok);
        if (!ok)
            fail(QStringLiteral("属性 %1 的值 \"%2\" 不是整数").arg(name, text));
        if (v < min || v > max)
            fail(QStringLiteral("属性 %1 的值 %2 超出范围 %3 … %4")
                     .arg(name, text)
                     .arg(min)
                     .arg(max));
        return v;
    }
    bool boolean(const QString& name, bool def) const
    {
        if (!has(name))
            return def;
        const QString v = m_attrs.value(name).toString().trimmed().toLower();
        if (v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("1"))
            return true;
        if (v == QLatin1String("false") || v == QLatin1String("no") || v == QLatin1String("0"))
            return false;
        fail(QStringLiteral("属性 %1 的值 \"%2\" 应为 true 或 false").arg(name, v));
    }
    QColor color(const QString& name, const QColor& def) const
    {
        if (!has(name))
            return def;
        const QString v = m_attrs.value(name).toString().trimmed();
        if (v.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0 ||
            v.compare(QLatin1String("transparent"), Qt::CaseInsensitive) == 0)
            return QColor();
        const QColor c = QColor::fromString(v);
        if (!c.isValid())
            fail(QStringLiteral("属性 %1 的值 \"%2\" 不是颜色（如 #1a2b3c 或 blue）").arg(name, v));
        return c;
    }
    int choice(const QString& name, const QStringList& values, int def) const
    {
        if (!has(name))
            return def;
        const QString v = m_attrs.value(name).toString().trimmed().toLower();
        const int i = int(values.indexOf(v));
        if (i < 0)
            fail(QStringLiteral("属性 %1 的值 \"%2\" 应为 %3 之一")
                     .arg(name, v, values.join(QStringLiteral("、"))));
        return i;
    }
    // Font size: "10.5pt", "24px" (pixels at 96 per inch) or a plain number of points.
    double fontSize(const QString& name, double def) const
    {
        if (!has(name))
            return def;
        QString v = m_attrs.value(name).toString().trimmed().toLower();
        double factor = 1.0;
        if (v.endsWith(QLatin1String("px"))) {
            factor = 0.75;
            v.chop(2);
        } else if (v.endsWith(QLatin1String("pt"))) {
            v.chop(2);
        }
        return parseNumber(name, v.trimmed(), 1.0 / factor, 300.0 / factor) * factor;
    }
    // A list of millimetre values: "30,40,25" or "8*5" (five times 8) or mixed "12,8*3".
    std::vector<double> lengths(const QString& name, int maxCount) const
    {
        std::vector<double> result;
        const QStringList parts = required(name).split(u',');
        for (const QString& part : parts) {
            const QString p = part.trimmed();
            const qsizetype star = p.indexOf(u'*');
            double value = 0;
            int count = 1;
            if (star >= 0) {
                value = parseNumber(name, p.left(star).trimmed(), 0.1, MaxMm);
                bool ok = false;
                count = p.mid(star + 1).trimmed().toInt(&ok);
                if (!ok || count < 1 || count > maxCount)
                    fail(QStringLiteral("属性 %1 中的重复次数 \"%2\" 不合理").arg(name, p));
            } else {
                value = parseNumber(name, p, 0.1, MaxMm);
            }
            if (int(result.size()) + count > maxCount)
                fail(QStringLiteral("属性 %1 的项数超过 %2").arg(name).arg(maxCount));
            result.insert(result.end(), size_t(count), value);
        }
        return result;
    }

private:
    const QXmlStreamAttribute* find(const QString& qualifiedName) const
    {
        for (const QXmlStreamAttribute& a : m_attrs)
            if (a.qualifiedName() == qualifiedName)
                return &a;
        return nullptr;
    }

    QXmlStreamAttributes m_attrs;
    const Context& m_ctx;
    int m_line;
    QString m_element;
};

const QStringList kTextStyleAttrs{
    QStringLiteral("font"),         QStringLiteral("size"),      QStringLiteral("bold"),
    QStringLiteral("italic"),       QStringLiteral("underline"), QStringLiteral("color"),
    QStringLiteral("align"),        QStringLiteral("valign"),    QStringLiteral("wrap"),
    QStringLiteral("spacing"),      QStringLiteral("fill"),      QStringLiteral("border"),
    QStringLiteral("border-color"), QStringLiteral("padding")};

void readFont(const Attributes& a, FontSpec& f)
{
    if (a.has(QStringLiteral("font"))) {
        f.family = a.string(QStringLiteral("font")).trimmed();
        if (f.family.isEmpty())
            a.fail(QStringLiteral("属性 font 为空"));
    }
    f.sizePt = a.fontSize(QStringLiteral("size"), f.sizePt);
    f.bold = a.boolean(QStringLiteral("bold"), f.bold);
    f.italic = a.boolean(QStringLiteral("italic"), f.italic);
    f.underline = a.boolean(QStringLiteral("underline"), f.underline);
}

void readTextStyle(const Attributes& a, TextStyle& s)
{
    readFont(a, s.font);
    s.color = a.color(QStringLiteral("color"), s.color);
    if (!s.color.isValid())
        s.color = Qt::black;
    static const QStringList h{QStringLiteral("left"), QStringLiteral("center"),
                               QStringLiteral("right")};
    static const Qt::Alignment hv[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const QStringList v{QStringLiteral("top"), QStringLiteral("center"),
                               QStringLiteral("bottom")};
    static const Qt::Alignment vv[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    const int hi = a.choice(QStringLiteral("align"), h, -1);
    if (hi >= 0)
        s.hAlign = hv[hi];
    const int vi = a.choice(QStringLiteral("valign"), v, -1);
    if (vi >= 0)
        s.vAlign = vv[vi];
    s.wrap = a.boolean(QStringLiteral("wrap"), s.wrap);
    s.letterSpacingMm = a.number(QStringLiteral("spacing"), s.letterSpacingMm, -5.0, 50.0);
    s.fill = a.color(QStringLiteral("fill"), s.fill);
    s.borderPt = a.number(QStringLiteral("border"), s.borderPt, 0.0, 20.0);
    s.borderColor = a.color(QStringLiteral("border-color"), s.borderColor);
    s.paddingMm = a.number(QStringLiteral("padding"), s.paddingMm, 0.0, 50.0);
}

QRectF readRect(const Attributes& a)
{
    return QRectF(a.requiredNumber(QStringLiteral("x"), -MaxMm, MaxMm),
                  a.requiredNumber(QStringLiteral("y"), -MaxMm, MaxMm),
                  a.requiredNumber(QStringLiteral("w"), 0.0, MaxMm),
                  a.requiredNumber(QStringLiteral("h"), 0.0, MaxMm));
}

// Element text: surrounding blank lines and each line's indentation removed, line breaks kept.
QString cleanText(const QString& raw)
{
    QStringList lines = raw.split(u'\n');
    for (QString& l : lines)
        l = l.trimmed();
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

// A plain file name beside the template: no folders, nothing outside the templates folder.
QString resolveSibling(const Attributes& a, const Context& ctx, const QString& attr)
{
    const QString name = a.required(attr).trimmed();
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.') ||
        name.contains(u':'))
        a.fail(QStringLiteral("属性 %1 的值 \"%2\" 应为模板文件夹中的文件名（不含路径）")
                   .arg(attr, name));
    return QDir(ctx.baseDir).filePath(name);
}

// A file a parse read (a template, an included template, a picture) and the bytes it read.
// The value marks of a chart: whether it has them, and their number pattern ("0.00").
void readMarks(Attributes& a, ChartSpec& c)
{
    c.marks = a.boolean(QStringLiteral("marks"), false);
    c.markFormat = a.string(QStringLiteral("format"));
    static const QRegularExpression numberPattern(QStringLiteral("^[0#,]+(\\.[0#]+)?%?$"));
    if (!c.markFormat.isEmpty() && !numberPattern.match(c.markFormat).hasMatch())
        a.fail(QStringLiteral("属性 format 应为数字格式，例如 0.00"));
}

struct Input
{
    QString path;
    QByteArray bytes;
    qint64 limit = -1; // read at most this many bytes; -1: the whole file
};

QByteArray readInput(QFile& f, qint64 limit)
{
    return limit < 0 ? f.readAll() : f.read(limit);
}

class Parser
{
public:
    // inputs, when given, receives every file read.
    Parser(ReportTemplate& out, QSet<QString>& active, std::vector<Input>* inputs = nullptr)
        : m_out(out), m_active(active), m_inputs(inputs)
    {
    }

    void parseDocument(const QByteArray& data, const Context& ctx)
    {
        if (data.trimmed().isEmpty())
            throw ReadFailure{ctx.file, 1, QStringLiteral("文件是空的，没有 <report> 元素")};
        QXmlStreamReader xml(data);
        if (!nextElement(xml, ctx))
            throw ReadFailure{ctx.file, int(xml.lineNumber()),
                              QStringLiteral("文件中没有 <report> 元素")};
        if (xml.name() != QLatin1String("report"))
            throw ReadFailure{ctx.file, int(xml.lineNumber()),
                              QStringLiteral("根元素应为 <report>，而不是 <%1>").arg(xml.name())};
        Attributes(xml, ctx, {QStringLiteral("version")});
        while (nextChild(xml, ctx)) {
            const auto name = xml.name();
            if (name == QLatin1String("page"))
                parsePage(xml, ctx);
            else if (name == QLatin1String("frame"))
                parseFrame(xml, ctx);
            else if (name == QLatin1String("include"))
                parseInclude(xml, ctx);
            else
                unknown(xml, ctx, QStringLiteral("<report>"));
        }
        // anything after </report>
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement())
                throw ReadFailure{ctx.file, int(xml.lineNumber()),
                                  QStringLiteral("</report> 之后还有内容")};
        }
        checkXml(xml, ctx);
    }

    void parseFile(const QString& path, const Context& ctx, int line)
    {
        const QString canonical = QFileInfo(path).absoluteFilePath();
        if (ctx.depth > MaxIncludeDepth)
            throw ReadFailure{ctx.file, line, QStringLiteral("包含的层次太深")};
        if (m_active.contains(canonical))
            throw ReadFailure{
                ctx.file, line,
                QStringLiteral("模板 %1 包含了它自己").arg(QFileInfo(path).fileName())};
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw ReadFailure{ctx.file, line,
                              QStringLiteral("无法打开模板文件 %1：%2")
                                  .arg(QFileInfo(path).fileName(), f.errorString())};
        if (f.size() > MaxFileBytes)
            throw ReadFailure{QFileInfo(path).fileName(), 0, QStringLiteral("模板文件太大")};
        const QByteArray data = read(f, -1);
        Context inner{QFileInfo(path).fileName(), QFileInfo(path).absolutePath(), ctx.depth + 1};
        m_active.insert(canonical);
        m_out.files.append(canonical);
        parseDocument(data, inner);
        m_active.remove(canonical);
    }

private:
    QByteArray read(QFile& f, qint64 limit)
    {
        QByteArray bytes = readInput(f, limit);
        if (m_inputs)
            m_inputs->push_back(Input{QFileInfo(f).absoluteFilePath(), bytes, limit});
        return bytes;
    }

    static void checkXml(QXmlStreamReader& xml, const Context& ctx)
    {
        if (xml.hasError())
            throw ReadFailure{ctx.file, int(xml.lineNumber()),
                              QStringLiteral("XML 格式错误：%1").arg(xml.errorString())};
    }

    static bool nextElement(QXmlStreamReader& xml, const Context& ctx)
    {
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement())
                return true;
            if (xml.isCharacters() && !xml.isWhitespace())
                throw ReadFailure{ctx.file, int(xml.lineNumber()),
                                  QStringLiteral("<report> 之外不能有文字")};
        }
        checkXml(xml, ctx);
        return false;
    }

    // The next child element of the current element; false at its end tag.
    static bool nextChild(QXmlStreamReader& xml, const Context& ctx)
    {
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement())
                return true;
            if (xml.isEndElement())
                return false;
            if (xml.isCharacters() && !xml.isWhitespace())
                throw ReadFailure{ctx.file, int(xml.lineNumber()),
                                  QStringLiteral("此处不能有文字 \"%1\"")
                                      .arg(xml.text().toString().trimmed().left(20))};
        }
        checkXml(xml, ctx);
        throw ReadFailure{ctx.file, int(xml.lineNumber()), QStringLiteral("文件意外结束")};
    }

    [[noreturn]] static void unknown(QXmlStreamReader& xml, const Context& ctx,
                                     const QString& where)
    {
        throw ReadFailure{ctx.file, int(xml.lineNumber()),
                          QStringLiteral("%1 中不能有 <%2>").arg(where, xml.name().toString())};
    }

    static void noChildren(QXmlStreamReader& xml, const Context& ctx)
    {
        if (nextChild(xml, ctx))
            unknown(xml, ctx, QStringLiteral("<%1>").arg(xml.name()));
    }

    void count(const Attributes& a)
    {
        if (++m_objects > MaxObjects)
            a.fail(QStringLiteral("模板中的对象太多"));
    }

    void parseInclude(QXmlStreamReader& xml, const Context& ctx)
    {
        Attributes a(xml, ctx, {QStringLiteral("file")});
        const QString path = resolveSibling(a, ctx, QStringLiteral("file"));
        noChildren(xml, ctx);
        parseFile(path, ctx, a.line());
    }

    void parseFrame(QXmlStreamReader& xml, const Context& ctx)
    {
        Attributes a(xml, ctx,
                     {QStringLiteral("name"), QStringLiteral("header"), QStringLiteral("footer")});
        FrameSpec frame;
        frame.name = a.required(QStringLiteral("name")).trimmed();
        if (frame.name.isEmpty())
            a.fail(QStringLiteral("页框的名称为空"));
        if (m_out.frames.count(frame.name.toLower()))
            a.fail(QStringLiteral("页框 %1 已经定义过").arg(frame.name));
        frame.headerHeight = a.number(QStringLiteral("header"), 0.0, 0.0, MaxMm);
        frame.footerHeight = a.number(QStringLiteral("footer"), 0.0, 0.0, MaxMm);
        while (nextChild(xml, ctx))
            frame.objects.push_back(parseObject(xml, ctx, QStringLiteral("<frame>"), false));
        m_out.frames.emplace(frame.name.toLower(), std::move(frame));
    }

    void parsePage(QXmlStreamReader& xml, const Context& ctx)
    {
        Attributes a(xml, ctx,
                     {QStringLiteral("name"), QStringLiteral("size"), QStringLiteral("orientation"),
                      QStringLiteral("margins"), QStringLiteral("frame")});
        if (m_out.pages.size() >= 5000)
            a.fail(QStringLiteral("模板中的页太多"));
        PageSpec page;
        page.file = ctx.file;
        page.line = a.line();
        page.name = a.string(QStringLiteral("name"));
        static const QStringList sizes{QStringLiteral("a4"), QStringLiteral("a5"),
                                       QStringLiteral("a3"), QStringLiteral("b5"),
                                       QStringLiteral("letter")};
        static const QSizeF sizeMm[] = {
            {210, 297}, {148, 210}, {297, 420}, {176, 250}, {215.9, 279.4}};
        page.paperMm = sizeMm[a.choice(QStringLiteral("size"), sizes, 0)];
        page.landscape =
            a.choice(QStringLiteral("orientation"),
                     {QStringLiteral("portrait"), QStringLiteral("landscape")}, 0) == 1;
        if (page.landscape)
            page.paperMm.transpose();
        if (a.has(QStringLiteral("margins"))) {
            const QStringList parts = a.string(QStringLiteral("margins")).split(u',');
            if (parts.size() != 1 && parts.size() != 4)
                a.fail(QStringLiteral("属性 margins 应为一个值或 左,上,右,下 四个值"));
            double m[4];
            for (int i = 0; i < 4; ++i)
                m[i] = a.parseNumber(QStringLiteral("margins"),
                                     parts.at(parts.size() == 1 ? 0 : i).trimmed(), 0.0, 100.0);
            page.marginsMm = QMarginsF(m[0], m[1], m[2], m[3]);
            if (m[0] + m[2] >= page.paperMm.width() || m[1] + m[3] >= page.paperMm.height())
                a.fail(QStringLiteral("页边距比纸张还大"));
        }
        page.frame = a.string(QStringLiteral("frame")).trimmed();
        while (nextChild(xml, ctx))
            page.objects.push_back(parseObject(xml, ctx, QStringLiteral("<page>"), true));
        m_out.pages.push_back(std::move(page));
    }

    ReportObject parseObject(QXmlStreamReader& xml, const Context& ctx, const QString& where,
                             bool bandsAllowed)
    {
        const auto name = xml.name();
        if (name == QLatin1String("text"))
            return parseText(xml, ctx);
        if (name == QLatin1String("rect"))
            return parseRect(xml, ctx);
        if (name == QLatin1String("line"))
            return parseLine(xml, ctx);
        if (name == QLatin1String("picture"))
            return parsePicture(xml, ctx);
        if (name == QLatin1String("chart"))
            return parseChart(xml, ctx);
        if (name == QLatin1String("linechart"))
            return parseLineChart(xml, ctx);
        if (name == QLatin1String("table"))
            return parseTable(xml, ctx);
        if (name == QLatin1String("band") && bandsAllowed)
            return parseBand(xml, ctx);
        unknown(xml, ctx, where);
    }

    ReportObject base(const Attributes& a, const Context& ctx, ReportObject::Kind kind)
    {
        count(a);
        ReportObject o;
        o.kind = kind;
        o.file = ctx.file;
        o.line = a.line();
        o.name = a.string(QStringLiteral("name")).trimmed();
        o.visible = a.boolean(QStringLiteral("visible"), true);
        return o;
    }

    static TextExpression readExpression(QXmlStreamReader& xml, const Context& ctx, int line)
    {
        QString raw;
        for (;;) {
            xml.readNext();
            if (xml.isCharacters())
                raw += xml.text();
            else if (xml.isEndElement())
                break;
            else if (xml.isStartElement())
                throw ReadFailure{ctx.file, int(xml.lineNumber()),
                                  QStringLiteral("文本中不能含有元素 <%1>").arg(xml.name())};
            else if (xml.atEnd() || xml.hasError()) {
                checkXml(xml, ctx);
                throw ReadFailure{ctx.file, int(xml.lineNumber()), QStringLiteral("文件意外结束")};
            }
        }
        TextExpression e;
        QString error;
        if (!e.parse(cleanText(raw), &error))
            throw ReadFailure{ctx.file, line, error};
        return e;
    }

    ReportObject parseText(QXmlStreamReader& xml, const Context& ctx)
    {
        Attributes a(xml, ctx,
                     {QStringLiteral("name"), QStringLiteral("x"), QStringLiteral("y"),
                      QStringLiteral("w"), QStringLiteral("h"), QStringLiteral("grow"),
                      QStringLiteral("visible")},
                     &kTextStyleAttrs);
        ReportObject o = base(a, ctx, ReportObject::Kind::Text);
        o.rect = readRect(a);
        readTextStyle(a, o.style);
        o.grow = a.boolean(QStringLiteral("grow"), false);
        o.text = readExpression(xml, ctx, a.line());
        return o;
    }

    ReportObject parseRect(QXmlStreamReader& xml, const Context& ctx)
    {
        Attributes a(xml, ctx,
                     {QStringLiteral("name"), QStringLiteral("x"), QStringLiteral("y"),
                      QStringLiteral("w"), QStringLiteral("h"), QStringLiteral("radius"),
                      QStringLiteral("line"), QStringLiteral("color"), QStringLiteral("fill"),
                      QStringLiteral("visible")});
        ReportObject o = base(a, ctx, ReportObject::Kind::Rect);
        o.rect = readRect(a);
        o.radiusMm = a.number(QStringLiteral("radius"), 0.0, 0.0, 1000.0);
        o.linePt = a.number(QStringLiteral("line"), 0.5, 0.0, 50.0);
        o.lineColor = a.color(QStringLiteral("color"), Qt::black);
        o.fill = a.color(QStringLiteral("fill"), QColor());
        noChildren(xml, ctx);
        return o;
    }

    ReportObject parseLine(QXmlStreamReader& xml, const Context& ctx)
    {
        Attributes a(xml, ctx,
                     {QStringLiteral("name"), QStringLiteral("x1"), QStringLiteral("y1"),
                      QStringLiteral("x2"), QStringLiteral("y2"), QStringLiteral("width"),
                      QStringLiteral("color"), QStringLiteral("visible")});
        ReportObject o = base(a, ctx, ReportObject::Kind::Line);
        o.lineMm = QLineF(a.requiredNumber(QStringLiteral("x1"), -MaxMm, MaxMm),
                          a.requiredNumber(QStringLiteral("y1"), -MaxMm, MaxMm),
                          a.requiredNumber(QStringLiteral("x2"), -MaxMm, MaxMm),
                          a.requiredNumber(QStringLiteral("y2"), -MaxMm, MaxMm));
        o.rect = QRectF(o.lineMm.p1(), o.lineMm.p2()).normalized();
        o.linePt = a.number(QStringLiteral("width"), 0.5, 0.0, 50.0);
        o.lineColor = a.color(QStringLiteral("color"), Qt::black);
        noChildren(xml, ctx);
        return o;
    }

    ReportObject parsePicture(QXmlStreamReader& xml, const Context& ctx)
    {
        Attributes a(xml, ctx,
                     {QStringLiteral("name"), QStringLiteral("x"), QStringLiteral("y"),
                      QStringLiteral("w"), QStringLiteral("h"), QStringLiteral("file"),
                      QStringLiteral("fit"), QStringLiteral("center"), QStringLiteral("visible")});
        ReportObject o = base(a, ctx, ReportObject::Kind::Picture);
        o.rect = readRect(a);
        o.keepAspect = a.choice(QStringLiteral("fit"),
                                {QStringLiteral("stretch"), QStringLiteral("keep")}, 0) == 1;
        o.center = a.boolean(QStringLiteral("center"), false);
        if (a.has(QStringLiteral("file"))) {
            const QString path = resolveSibling(a, ctx, QStringLiteral("file"));
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                a.fail(QStringLiteral("无法打开图片文件 %1").arg(QFileInfo(path).fileName()));
            const QByteArray bytes = read(f, 64 * 1024 * 1024);
            QString error;
            if (looksLikeJpeg(bytes)) {
                o.image = decodeJpeg(bytes, &error);
                o.imageJpeg = bytes;
            } else {
                QImageReader reader(&f);
                f.seek(0);
                reader.setAllocationLimit(512);
                o.image = reader.read();
                error = reader.errorString();
            }
            if (o.image.isNull())
                a.fail(QStringLiteral("图片文件 %1 无法读取：%2")
                           .arg(QFileInfo(path).fileName(), error));
        }
        noChildren(xml, ctx);
        return o;
    }

    ReportObject parseChart(QXmlStreamReader& xml, const Context& ctx)
    {
        Attributes a(
            xml, ctx,
            {QStringLiteral("name"),     QStringLiteral("x"),      QStringLiteral("y"),
             QStringLiteral("w"),        QStringLiteral("h"),      QStringLiteral("dataset"),
             QStringLiteral("category"), QStringLiteral("value"),  QStringLiteral("sort"),
             QStringLiteral("top"),      QStringLiteral("marks"),  QStringLiteral("format"),
             QStringLiteral("max"),      QStringLiteral("title"),  QStringLiteral("colors"),
             QStringLiteral("color"),    QStringLiteral("font"),   QStringLiteral("size"),
             QStringLiteral("bold"),     QStringLiteral("visible")});
        ReportObject o = base(a, ctx, ReportObject::Kind::Chart);
        o.rect = readRect(a);
        auto c = std::make_shared<ChartSpec>();
        c->dataset = a.required(QStringLiteral("dataset")).trimmed();
        c->categoryField = a.required(QStringLiteral("category")).trimmed();
        c->valueField = a.required(QStringLiteral("value")).trimmed();
        if (c->dataset.isEmpty() || c->categoryField.isEmpty() || c->valueField.isEmpty())
            a.fail(QStringLiteral("图表的数据集、类别字段和数值字段都不能为空"));
        c->sort = ChartSpec::Sort(a.choice(
            QStringLiteral("sort"),
            {QStringLiteral("none"), QStringLiteral("ascending"), QStringLiteral("descending")},
            0));
        c->topN = a.integer(QStringLiteral("top"), 0, 0, 1000);
        readMarks(a, *c);
        if (a.has(QStringLiteral("max")))
            c->axisMax = a.number(QStringLiteral("max"), 0, 1e-9, 1e12);
        c->title = a.string(QStringLiteral("title"));
        c->colorEach = a.choice(QStringLiteral("colors"),
                                {QStringLiteral("each"), QStringLiteral("single")}, 0) == 0;
        c->color = a.color(QStringLiteral("color"), c->color);
        if (!c->color.isValid())
            c->color = QColor(0x3b, 0x7d, 0xd8);
        c->font.sizePt = 9.0;
        readFont(a, c->font);
        o.chart = c;
        noChildren(xml, ctx);
        return o;
    }

    // A line chart: one line per <series>, a point per row of the dataset, each series with an
    // optional shaded band.
    ReportObject parseLineChart(QXmlStreamReader& xml, const Context& ctx)
    {
        Attributes a(xml, ctx,
                     {QStringLiteral("name"), QStringLiteral("x"), QStringLiteral("y"),
                      QStringLiteral("w"), QStringLiteral("h"), QStringLiteral("dataset"),
                      QStringLiteral("category"), QStringLiteral("marks"), QStringLiteral("format"),
                      QStringLiteral("min"), QStringLiteral("max"), QStringLiteral("title"),
                      QStringLiteral("font"), QStringLiteral("size"), QStringLiteral("bold"),
                      QStringLiteral("visible")});
        ReportObject o = base(a, ctx, ReportObject::Kind::Chart);
        o.rect = readRect(a);
        auto c = std::make_shared<ChartSpec>();
        c->lines = true;
        c->dataset = a.required(QStringLiteral("dataset")).trimmed();
        c->categoryField = a.required(QStringLiteral("category")).trimmed();
        if (c->dataset.isEmpty() || c->categoryField.isEmpty())
            a.fail(QStringLiteral("折线图的数据集和类别字段都不能为空"));
        readMarks(a, *c);
        if (a.has(QStringLiteral("min")))
            c->axisMin = a.number(QStringLiteral("min"), 0, -1e12, 1e12);
        if (a.has(QStringLiteral("max")))
            c->axisMax = a.number(QStringLiteral("max"), 0, -1e12, 1e12);
        if (std::isfinite(c->axisMin) && std::isfinite(c->axisMax) && c->axisMax <= c->axisMin)
            a.fail(QStringLiteral("属性 max 应大于 min"));
        c->title = a.string(QStringLiteral("title"));
        c->font.sizePt = 9.0;
        readFont(a, c->font);
        while (nextChild(xml, ctx)) {
            if (xml.name() != QLatin1String("series"))
                unknown(xml, ctx, QStringLiteral("<linechart>"));
            Attributes sa(xml, ctx,
                          {QStringLiteral("value"), QStringLiteral("label"),
                           QStringLiteral("color"), QStringLiteral("band-min"),
                           QStringLiteral("band-max")});
            count(sa);
            if (c->series.size() >= 10)
                sa.fail(QStringLiteral("折线图最多有 10 条线"));
            SeriesSpec series;
            series.valueField = sa.required(QStringLiteral("value")).trimmed();
            if (series.valueField.isEmpty())
                sa.fail(QStringLiteral("<series> 的数值字段不能为空"));
            series.label = sa.string(QStringLiteral("label"));
            series.color = sa.color(QStringLiteral("color"), QColor());
            series.bandMin = sa.string(QStringLiteral("band-min")).trimmed();
            series.bandMax = sa.string(QStringLiteral("band-max")).trimmed();
            noChildren(xml, ctx);
            c->series.push_back(std::move(series));
        }
        if (c->series.empty())
            a.fail(QStringLiteral("<linechart> 至少需要一个 <series>"));
        o.chart = c;
        return o;
    }

    ReportObject parseTable(QXmlStreamReader& xml, const Context& ctx)
    {
        Attributes a(xml, ctx,
                     {QStringLiteral("name"), QStringLiteral("x"), QStringLiteral("y"),
                      QStringLiteral("columns"), QStringLiteral("rows"), QStringLiteral("line"),
                      QStringLiteral("line-color"), QStringLiteral("visible")},
                     &kTextStyleAttrs);
        ReportObject o = base(a, ctx, ReportObject::Kind::Table);
        auto t = std::make_shared<TableSpec>();
        t->colWidths = a.lengths(QStringLiteral("columns"), MaxTableColumns);
        t->rowHeights = a.lengths(QStringLiteral("rows"), MaxTableRows);
        t->linePt = a.number(QStringLiteral("line"), 0.5, 0.0, 20.0);
        t->lineColor = a.color(QStringLiteral("line-color"), Qt::black);
        TextStyle defaults;
        defaults.vAlign = Qt::AlignVCenter;
        defaults.paddingMm = 1.0;
        readTextStyle(a, defaults);
        double w = 0, h = 0;
        for (double c : t->colWidths)
            w += c;
        for (double r : t->rowHeights)
            h += r;
        o.rect = QRectF(a.requiredNumber(QStringLiteral("x"), -MaxMm, MaxMm),
                        a.requiredNumber(QStringLiteral("y"), -MaxMm, MaxMm), w, h);
        const int rows = int(t->rowHeights.size());
        const int cols = int(t->colWidths.size());
        if (rows * cols > MaxTableCells)
            a.fail(QStringLiteral("表格的单元格太多（%1 × %2）").arg(rows).arg(cols));
        std::vector<char> taken(size_t(rows) * size_t(cols), 0);
        while (nextChild(xml, ctx)) {
            if (xml.name() != QLatin1String("cell"))
                unknown(xml, ctx, QStringLiteral("<table>"));
            Attributes ca(xml, ctx,
                          {QStringLiteral("row"), QStringLiteral("col"), QStringLiteral("colspan"),
                           QStringLiteral("rowspan")},
                          &kTextStyleAttrs);
            count(ca);
            TableCell cell;
            cell.row = ca.integer(QStringLiteral("row"), -1, 0, rows - 1);
            cell.col = ca.integer(QStringLiteral("col"), -1, 0, cols - 1);
            if (cell.row < 0 || cell.col < 0)
                ca.fail(QStringLiteral("<cell> 需要属性 row 和 col"));
            cell.colSpan = ca.integer(QStringLiteral("colspan"), 1, 1, cols - cell.col);
            cell.rowSpan = ca.integer(QStringLiteral("rowspan"), 1, 1, rows - cell.row);
            for (int r = cell.row; r < cell.row + cell.rowSpan; ++r) {
                for (int c = cell.col; c < cell.col + cell.colSpan; ++c) {
                    char& t2 = taken[size_t(r) * size_t(cols) + size_t(c)];
                    if (t2)
                        ca.fail(QStringLiteral("单元格 (%1,%2) 与另一单元格重叠").arg(r).arg(c));
                    t2 = 1;
                }
            }
            cell.style = defaults;
            readTextStyle(ca, cell.style);
            cell.text = readExpression(xml, ctx, ca.line());
            t->cells.push_back(std::move(cell));
        }
        o.table = t;
        return o;
    }

    ReportObject parseBand(QXmlStreamReader& xml, const Context& ctx)
    {
        Attributes a(xml, ctx,
                     {QStringLiteral("name"), QStringLiteral("dataset"), QStringLiteral("y"),
                      QStringLiteral("visible")});
        ReportObject o = base(a, ctx, ReportObject::Kind::Band);
        auto b = std::make_shared<BandSpec>();
        b->dataset = a.required(QStringLiteral("dataset")).trimmed();
        if (b->dataset.isEmpty())
            a.fail(QStringLiteral("数据带的数据集为空"));
        o.rect = QRectF(0, a.requiredNumber(QStringLiteral("y"), 0.0, MaxMm), 0, 0);
        bool haveRow = false, haveHeader = false;
        while (nextChild(xml, ctx)) {
            const bool isHeader = xml.name() == QLatin1String("header");
            if (!isHeader && xml.name() != QLatin1String("row"))
                unknown(xml, ctx, QStringLiteral("<band>"));
            Attributes pa(xml, ctx, {QStringLiteral("height")});
            if ((isHeader && haveHeader) || (!isHeader && haveRow))
                pa.fail(QStringLiteral("<band> 中只能有一个 <%1>").arg(xml.name()));
            const double height =
                pa.requiredNumber(QStringLiteral("height"), isHeader ? 0.0 : 0.5, MaxMm);
            auto& list = isHeader ? b->header : b->row;
            (isHeader ? b->headerHeight : b->rowHeight) = height;
            (isHeader ? haveHeader : haveRow) = true;
            while (nextChild(xml, ctx))
                list.push_back(parseObject(
                    xml, ctx, QStringLiteral("<%1>").arg(isHeader ? "header" : "row"), false));
        }
        if (!haveRow)
            a.fail(QStringLiteral("<band> 缺少 <row>"));
        o.band = b;
        return o;
    }

    ReportTemplate& m_out;
    QSet<QString>& m_active;
    std::vector<Input>* m_inputs;
    int m_objects = 0;
};

void checkFrames(const ReportTemplate& t, size_t firstPage)
{
    for (size_t i = firstPage; i < t.pages.size(); ++i) {
        const PageSpec& p = t.pages[i];
        if (!p.frame.isEmpty() && !t.frame(p.frame))
            throw ReadFailure{p.file, p.line, QStringLiteral("页框 %1 没有定义").arg(p.frame)};
    }
}

// Templates already read in this process. A batch prints the same templates for every person
// and each section may be read again on its own, so a file is parsed once and its result
// copied while the file, the files it includes and its pictures still hold the same bytes
// (they are read again and compared each time, so a changed file is always parsed anew).
struct ParsedFile
{
    std::vector<Input> inputs;
    ReportTemplate part; // what the file adds to an empty template
};

class ParsedFiles
{
public:
    std::shared_ptr<const ParsedFile> find(const QString& path)
    {
        std::shared_ptr<const ParsedFile> p;
        {
            QMutexLocker lock(&m_mutex);
            const auto it = m_files.find(path);
            if (it == m_files.end())
                return nullptr;
            p = it->second;
        }
        for (const Input& in : p->inputs) {
            QFile f(in.path);
            if (!f.open(QIODevice::ReadOnly) || readInput(f, in.limit) != in.bytes)
                return nullptr;
        }
        return p;
    }

    void store(const QString& path, std::shared_ptr<const ParsedFile> p)
    {
        QMutexLocker lock(&m_mutex);
        if (m_files.size() >= 64) // templates of a program are few; a stray many are forgotten
            m_files.clear();
        m_files[path] = std::move(p);
    }

private:
    QMutex m_mutex;
    std::map<QString, std::shared_ptr<const ParsedFile>> m_files;
};

ParsedFiles& parsedFiles()
{
    static ParsedFiles files;
    return files;
}

// The file parsed into an empty template; nothing when it does not read on its own.
std::shared_ptr<const ParsedFile> parseAlone(const QString& path)
{
    auto p = std::make_shared<ParsedFile>();
    QSet<QString> active;
    try {
        Parser parser(p->part, active, &p->inputs);
        parser.parseFile(path,
                         Context{QFileInfo(path).fileName(), QFileInfo(path).absolutePath(), 0}, 0);
    } catch (const ReadFailure&) {
        return nullptr;
    }
    return p;
}

// Charts, tables and bands are shared pointers: a copy gets its own, so that changing the
// template of one report (a picture set into a band, say) leaves the stored one alone.
void ownSpecs(std::vector<ReportObject>& objects)
{
    for (ReportObject& o : objects) {
        if (o.chart)
            o.chart = std::make_shared<ChartSpec>(*o.chart);
        if (o.table)
            o.table = std::make_shared<TableSpec>(*o.table);
        if (o.band) {
            o.band = std::make_shared<BandSpec>(*o.band);
            ownSpecs(o.band->header);
            ownSpecs(o.band->row);
        }
    }
}

// Appends a file parsed alone to *out, as parsing it into *out would have; false (and *out
// untouched) where that parse would have depended on what *out already holds: a frame defined
// twice, too many pages, or a page naming a frame that neither defines.
bool appendParsed(const ParsedFile& parsed, ReportTemplate* out)
{
    const ReportTemplate& part = parsed.part;
    if (out->pages.size() + part.pages.size() > 5000)
        return false;
    for (const auto& [key, frame] : part.frames)
        if (out->frames.count(key))
            return false;
    for (const PageSpec& page : part.pages)
        if (!page.frame.isEmpty() && !out->frame(page.frame) && !part.frame(page.frame))
            return false;
    for (PageSpec page : part.pages) {
        ownSpecs(page.objects);
        out->pages.push_back(std::move(page));
    }
    for (auto [key, frame] : part.frames) {
        ownSpecs(frame.objects);
        out->frames.emplace(key, std::move(frame));
    }
    out->files += part.files;
    return true;
}

} // namespace

namespace {

// Parses into a copy of *out with run and puts the copy in place when it read; otherwise *out is
// untouched and the failure's file, line and message are given back.
bool parseInto(ReportTemplate* out, const std::function<void(Parser&)>& run, QString& error,
               QString& errorFile, int& errorLine)
{
    ReportTemplate work = *out;
    QSet<QString> active;
    const size_t first = work.pages.size();
    try {
        Parser parser(work, active);
        run(parser);
        checkFrames(work, first);
    } catch (const ReadFailure& f) {
        errorFile = f.file;
        errorLine = f.line;
        error =
            f.line > 0
                ? QStringLiteral("报表模板 %1 第 %2 行：%3").arg(f.file).arg(f.line).arg(f.message)
                : QStringLiteral("报表模板 %1：%2").arg(f.file, f.message);
        return false;
    }
    *out = std::move(work);
    return true;
}

} // namespace

bool TemplateReader::readFile(const QString& path, ReportTemplate* out)
{
    m_error.clear();
    m_errorFile.clear();
    m_errorLine = 0;
    const QString key = QFileInfo(path).absoluteFilePath();
    auto parsed = parsedFiles().find(key);
    if (!parsed) {
        parsed = parseAlone(path);
        if (parsed)
            parsedFiles().store(key, parsed);
    }
    if (parsed && appendParsed(*parsed, out))
        return true;
    // A file that does not read, or not beside what *out holds: parsed into it for the message.
    return parseInto(
        out,
        [&](Parser& parser) {
            parser.parseFile(
                path, Context{QFileInfo(path).fileName(), QFileInfo(path).absolutePath(), 0}, 0);
        },
        m_error, m_errorFile, m_errorLine);
}

bool TemplateReader::readData(const QByteArray& xml, const QString& fileName,
                              const QString& baseDir, ReportTemplate* out)
{
    m_error.clear();
    m_errorFile.clear();
    m_errorLine = 0;
    return parseInto(
        out,
        [&](Parser& parser) {
            if (xml.size() > MaxFileBytes)
                throw ReadFailure{fileName, 0, QStringLiteral("模板文件太大")};
            parser.parseDocument(xml, Context{fileName, baseDir, 0});
        },
        m_error, m_errorFile, m_errorLine);
}

const FrameSpec* ReportTemplate::frame(const QString& name) const
{
    const auto it = frames.find(name.toLower());
    return it == frames.end() ? nullptr : &it->second;
}

std::vector<ReportObject*> ReportTemplate::findObjects(const QString& name)
{
    std::vector<ReportObject*> result;
    std::function<void(std::vector<ReportObject>&)> visit = [&](std::vector<ReportObject>& list) {
        for (ReportObject& o : list) {
            if (!o.name.isEmpty() && o.name.compare(name, Qt::CaseInsensitive) == 0)
                result.push_back(&o);
            if (o.band) {
                visit(o.band->header);
                visit(o.band->row);
            }
        }
    };
    for (PageSpec& p : pages)
        visit(p.objects);
    for (auto& [key, f] : frames)
        visit(f.objects);
    return result;
}

} // namespace ovantis::report
