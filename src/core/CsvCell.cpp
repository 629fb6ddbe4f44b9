/*
 * Turns texts into CSV cells that a spreadsheet shows as text, and joins the cells into a whole
 * file.
 */
#include "CsvCell.h"

namespace ovantis {

// Only the first non-blank character decides, and an empty or all-blank text is no formula.
static bool startsLikeAFormula(const QString& text)
{
    // Spreadsheets skip leading blanks, tabs and line breaks before they look for a formula.
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        if (!QStringLiteral("=+-@").contains(c))
            return false;
        bool number = false;
        // The whole text must parse as a number: +5 stays as it is, while -A and =1+1 get the
        // apostrophe.
        text.toDouble(&number); // "-5.2" stays a number
        return !number;
    }
    return false;
}

QString csvCell(const QString& text)
{
    QString t = text;
    // The apostrophe goes in before the quoting, so it ends up inside the quotes: =a,b becomes
    // "'=a,b".
    if (startsLikeAFormula(t))
        t.prepend(QLatin1Char('\''));
    if (t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('"')) ||
        t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r'))) {
        // Inner quotes are doubled before the text is wrapped: a"b becomes "a""b".
        t.replace(QLatin1String("\""), QLatin1String("\"\""));
        t = QLatin1Char('"') + t + QLatin1Char('"');
    }
    return t;
}

QByteArray csvDocument(const QStringList& header, const QList<QStringList>& rows)
{
    QByteArray out("\xEF\xBB\xBF");
    auto line = [&](const QStringList& cells) {
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i)
                out += ',';
            out += csvCell(cells.at(i)).toUtf8();
        }
        out += "\r\n";
    };
    line(header);
    for (const QStringList& row : rows)
        line(row);
    return out;
}

} // namespace ovantis
