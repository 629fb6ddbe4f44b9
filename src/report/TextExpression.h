#pragma once
// A template text cut into pieces: static words, [dataset."field"] references (optionally with
// a display format after a colon) and the page variables [Page#] and [TotalPages#]. Read by a
// small tokenizer; a text that cannot be read gives an error message instead of pieces.

#include <QList>
#include <QString>

namespace ovantis::report {

struct TextPiece
{
    enum class Kind
    {
        Literal,
        Field,
        PageNumber,
        TotalPages
    };
    Kind kind = Kind::Literal;
    QString text;    // Literal: the words
    QString dataset; // Field
    QString field;   // Field
    QString format;  // Field: "0.00", "#,##0", "yyyy-MM-dd" ...; empty = as stored
};

class TextExpression
{
public:
    // Splits text into pieces. On failure returns false and sets *error (and *column, 0-based
    // position in text) to what is wrong; `[[` stands for a literal '['.
    bool parse(const QString& text, QString* error, int* column = nullptr);

    const QList<TextPiece>& pieces() const { return m_pieces; }
    bool usesPageVariables() const;
    bool isEmpty() const { return m_pieces.isEmpty(); }

private:
    QList<TextPiece> m_pieces;
};

// Applies a display format to a value. Numbers take patterns of 0 # , . and a trailing %
// ("0.0", "#,##0.00", "0%"); dates and date-times (also ISO text) take Qt date patterns
// ("yyyy-MM-dd"). Null gives "", a value that does not suit the pattern is shown as stored.
QString formatValue(const QVariant& value, const QString& format);

} // namespace ovantis::report
