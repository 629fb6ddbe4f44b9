#pragma once
// Fonts of the PDF writer. A face is read once per process from its font file and kept for
// every later document (a batch writes hundreds): TrueType outlines are copied from the mapped
// file into a subset per document, other faces become Type 3 fonts whose glyph procedures are
// the outlines Qt gives (kept once drawn). A document font holds the glyphs one document drew
// with a face, under codes of its own, and the text each glyph stood for (its ToUnicode map).

#include "PdfObjects.h"

#include <QByteArray>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace ovantis::report::pdf {

class FontFace;

// A glyph as written into a content stream.
struct GlyphCode
{
    int font = 0;       // index into DocumentFonts::fontCount()
    quint16 code = 0;   // the glyph's code in that font (2 bytes for TrueType, 1 for Type 3)
    double width = 0.0; // advance in 1/1000 of the font size
};

class DocumentFonts
{
public:
    DocumentFonts();
    ~DocumentFonts();
    DocumentFonts(const DocumentFonts&) = delete;
    DocumentFonts& operator=(const DocumentFonts&) = delete;

    // The document's handle of the face behind a raw font (looked up once per process).
    int faceOf(const QRawFont& font);
    GlyphCode glyph(int face, quint32 glyphIndex);
    bool twoByteCodes(int font) const;
    // Records which characters of text the glyphs of run stand for (the first text drawn with a
    // glyph wins), so that the document copies and searches as it was typed.
    void mapText(int face, const QGlyphRun& run, QStringView text);

    int fontCount() const;
    // Writes every font with its glyphs, its widths and its Unicode map; the object number of
    // each font in the order of fontCount().
    std::vector<int> write(Objects& pdf);

private:
    struct Face;
    struct Font;
    std::vector<std::unique_ptr<Face>> m_faces;
    std::vector<Font> m_fonts;
    QHash<QString, int> m_faceIndex;
    std::vector<std::pair<QRawFont, int>> m_rawFaces; // raw fonts met, and their face
};

// Releases the faces kept for later documents (for tests of the cache).
void clearFaceCache();
int cachedFaceCount();

} // namespace ovantis::report::pdf
