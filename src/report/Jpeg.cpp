#include "Jpeg.h"

#include <QMutex>
#include <QMutexLocker>

#include <turbojpeg.h>

#include <memory>

namespace ovantis::report {

namespace {

struct TjHandle
{
    tjhandle h;
    explicit TjHandle(tjhandle handle) : h(handle) {}
    ~TjHandle()
    {
        if (h)
            tjDestroy(h);
    }
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;
};

// Larger pictures than this are refused rather than allocated (a cover is about 2500 x 3500).
constexpr long long MaxPixels = 100'000'000LL;

QImage decodeJpegBytes(const QByteArray& bytes, QString* error);

} // namespace

bool looksLikeJpeg(const QByteArray& bytes)
{
    return bytes.size() >= 3 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8 &&
           uchar(bytes[2]) == 0xFF;
}

QSize jpegSize(const QByteArray& bytes, QString* error)
{
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return QSize();
    };
    if (!looksLikeJpeg(bytes))
        return fail(QStringLiteral("图片不是 JPEG 格式"));
    TjHandle tj(tjInitDecompress());
    if (!tj.h)
        return fail(QStringLiteral("无法初始化 JPEG 解码"));
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.h, reinterpret_cast<const unsigned char*>(bytes.constData()),
                            static_cast<unsigned long>(bytes.size()), &width, &height, &subsamp,
                            &colorspace) != 0)
        return fail(QStringLiteral("JPEG 图片无法读取：%1")
                        .arg(QString::fromLocal8Bit(tjGetErrorStr2(tj.h))));
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > MaxPixels)
        return fail(QStringLiteral("JPEG 图片尺寸不合理（%1 × %2）").arg(width).arg(height));
    return QSize(width, height);
}

bool jpegInfo(const QByteArray& bytes, int* width, int* height, int* components)
{
    if (!looksLikeJpeg(bytes))
        return false;
    TjHandle tj(tjInitDecompress());
    int subsamp = 0, colorspace = 0;
    if (!tj.h ||
        tjDecompressHeader3(tj.h, reinterpret_cast<const unsigned char*>(bytes.constData()),
                            static_cast<unsigned long>(bytes.size()), width, height, &subsamp,
                            &colorspace) != 0)
        return false;
    *components = colorspace == TJCS_GRAY                              ? 1
                  : colorspace == TJCS_CMYK || colorspace == TJCS_YCCK ? 4
                                                                       : 3;
    return true;
}

QImage decodeJpeg(const QByteArray& bytes, QString* error)
{
    // A batch gives every person the same cover picture: the last picture decoded is kept.
    static QMutex lock;
    static QByteArray lastBytes;
    static QImage lastImage;
    {
        QMutexLocker locker(&lock);
        if (!lastImage.isNull() && bytes.size() == lastBytes.size() && bytes == lastBytes)
            return lastImage;
    }
    QImage image = decodeJpegBytes(bytes, error);
    if (!image.isNull()) {
        QMutexLocker locker(&lock);
        lastBytes = bytes;
        lastImage = image;
    }
    return image;
}

namespace {

QImage decodeJpegBytes(const QByteArray& bytes, QString* error)
{
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return QImage();
    };
    const QSize size = jpegSize(bytes, error);
    if (!size.isValid())
        return QImage();
    TjHandle tj(tjInitDecompress());
    if (!tj.h)
        return fail(QStringLiteral("无法初始化 JPEG 解码"));
    const int width = size.width(), height = size.height();
    auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull())
        return fail(QStringLiteral("内存不足，无法解码 JPEG 图片"));
    if (tjDecompress2(tj.h, data, static_cast<unsigned long>(bytes.size()), image.bits(), width,
                      int(image.bytesPerLine()), height, TJPF_RGB, TJFLAG_ACCURATEDCT) != 0) {
        // A warning (for example a truncated file) still leaves a usable picture.
        if (tjGetErrorCode(tj.h) != TJERR_WARNING)
            return fail(QStringLiteral("JPEG 图片无法解码：%1")
                            .arg(QString::fromLocal8Bit(tjGetErrorStr2(tj.h))));
    }
    return image;
}

} // namespace

QByteArray encodeJpeg(const QImage& image, int quality, QString* error)
{
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("没有图片");
        return {};
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    TjHandle tj(tjInitCompress());
    if (!tj.h) {
        if (error)
            *error = QStringLiteral("无法初始化 JPEG 编码");
        return {};
    }
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj.h, rgb.constBits(), rgb.width(), int(rgb.bytesPerLine()), rgb.height(),
                    TJPF_RGB, &out, &size, TJSAMP_420, qBound(1, quality, 100),
                    TJFLAG_ACCURATEDCT) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(tjGetErrorStr2(tj.h));
        tjFree(out);
        return {};
    }
    QByteArray result(reinterpret_cast<const char*>(out), qsizetype(size));
    tjFree(out);
    return result;
}

} // namespace ovantis::report
