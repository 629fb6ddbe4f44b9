#pragma once
// A picture of a report: an image, or JPEG bytes that are decoded only when a raster device
// (preview, printer, an image) first paints them; a PDF stores the bytes as they came, so
// writing one decodes nothing. Copies share the decoded image: the template's picture and every
// page that shows it decode once, however often they are painted.

#include "Jpeg.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <atomic>
#include <memory>
#include <mutex>

namespace ovantis::report {

class Picture
{
public:
    Picture() = default;
    Picture(const QImage& image) : m_image(image) {} // NOLINT: a picture is made from an image

    // JPEG bytes of the given size (from their header, see jpegSize()), decoded on first use.
    static Picture fromJpeg(const QByteArray& jpeg, const QSize& size)
    {
        Picture p;
        if (jpeg.isEmpty() || size.isEmpty())
            return p;
        p.m_jpeg = std::make_shared<Lazy>();
        p.m_jpeg->bytes = jpeg;
        p.m_jpeg->size = size;
        static std::atomic<qint64> serial{0};
        p.m_jpeg->key = -++serial;
        return p;
    }

    bool isNull() const { return m_jpeg ? false : m_image.isNull(); }
    QSize size() const { return m_jpeg ? m_jpeg->size : m_image.size(); }
    int width() const { return size().width(); }
    int height() const { return size().height(); }
    // The same number for a picture and its copies, different for other pictures.
    qint64 cacheKey() const { return m_jpeg ? m_jpeg->key : m_image.cacheKey(); }
    bool decoded() const { return !m_jpeg || m_jpeg->decoded.load(); }

    // The picture's pixels; JPEG bytes are decoded here the first time (a null image when they
    // cannot be decoded after all).
    const QImage& image() const
    {
        if (!m_jpeg)
            return m_image;
        Lazy& j = *m_jpeg;
        std::call_once(j.once, [&j] {
            j.image = decodeJpeg(j.bytes);
            j.decoded = true;
        });
        return j.image;
    }

private:
    struct Lazy
    {
        QByteArray bytes;
        QSize size;
        qint64 key = 0;
        std::once_flag once;
        QImage image;
        std::atomic<bool> decoded{false};
    };
    QImage m_image;
    std::shared_ptr<Lazy> m_jpeg;
};

} // namespace ovantis::report
