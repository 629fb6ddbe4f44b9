#pragma once
// JPEG pictures through libjpeg-turbo: the report cover is stored as JPEG bytes.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace ovantis::report {

// Decodes JPEG bytes. A null image with *error when the bytes are not a readable JPEG.
QImage decodeJpeg(const QByteArray& bytes, QString* error = nullptr);
// Encodes a picture as JPEG (quality 1..100). Empty with *error on failure.
QByteArray encodeJpeg(const QImage& image, int quality = 90, QString* error = nullptr);
bool looksLikeJpeg(const QByteArray& bytes);
// The picture's size from its header without decoding it; an invalid size with *error when the
// bytes are not a readable JPEG or the picture is too large to be decoded.
QSize jpegSize(const QByteArray& bytes, QString* error = nullptr);
// Size and colour components (1 grey, 3 colour, 4 CMYK) from the header; false when unreadable.
bool jpegInfo(const QByteArray& bytes, int* width, int* height, int* components);

} // namespace ovantis::report
