// libFuzzer target: any bytes as a report template. The reader must answer with a page list or
// one error message; it must never crash, hang or read outside the templates folder. Includes
// resolve against the demo fixtures, so real included files are exercised too.

#include "Jpeg.h"
#include "TemplateReader.h"
#include "TextExpression.h"

#include <QByteArray>
#include <QVariant>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ovantis::report::ReportTemplate tmpl;
    ovantis::report::TemplateReader reader;
    if (!reader.readData(bytes, QStringLiteral("fuzz.xml"), QStringLiteral(OVANTIS_FUZZ_INCLUDES),
                         &tmpl)) {
        if (reader.errorString().isEmpty())
            __builtin_trap(); // a failure must say why
        return 0;
    }
    // Whatever was read can be searched by name and its texts formatted.
    for (const auto& page : tmpl.pages)
        for (const auto& object : page.objects)
            if (!object.name.isEmpty())
                tmpl.findObjects(object.name);

    // The expression tokenizer and the display formats on the same bytes.
    const QString text = QString::fromUtf8(bytes);
    ovantis::report::TextExpression expression;
    QString error;
    int column = -1;
    if (expression.parse(text, &error, &column)) {
        for (const auto& piece : expression.pieces())
            ovantis::report::formatValue(QVariant(12345.678), piece.format);
    } else if (column < 0 || column > text.size()) {
        __builtin_trap();
    }
    ovantis::report::formatValue(QVariant(text), text.left(12));
    return 0;
}
