#include "CheckedFile.h"

#include "SystemReason.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovantis {

bool isReplaceableFile(const QString& path, QString* error)
{
    const QFileInfo fi(path);
    // A dangling or live symbolic link is judged by what it points to; the write replaces the
    // link's target.
    if (fi.exists() && !fi.isFile()) {
        if (error)
            *error = QStringLiteral("“%1”不是普通文件,不能写入!").arg(fi.fileName());
        return false;
    }
    return true;
}

namespace {

// The file a write to path lands in: a symbolic link (also a dangling one, and a chain of them) is
// followed, so the link stays and its target gets the content.
QString finalTarget(const QString& path)
{
    QString target = QFileInfo(path).absoluteFilePath();
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo fi(target);
        if (!fi.isSymLink())
            break;
        target = fi.symLinkTarget();
    }
    return target;
}

constexpr qint64 kBufferSize = 1 << 20;

} // namespace

CheckedFileWriter::CheckedFileWriter(const QString& path) : m_path(path) {}

CheckedFileWriter::~CheckedFileWriter()
{
    cancel();
}

bool CheckedFileWriter::fail(const QString& reason, QString* error)
{
    // Qt may have lost the system's reason ("Unknown error") where errno still holds it.
    const int errorNumber = errno;
    if (m_error.isEmpty())
        m_error = QStringLiteral("写入文件“%1”失败: %2")
                      .arg(QFileInfo(m_path).fileName(),
                           reason.startsWith(QLatin1String("Unknown error")) && errorNumber
                               ? systemReasonText(errorNumber)
                               : chineseReason(reason));
    if (error)
        *error = m_error;
    return false;
}

bool CheckedFileWriter::failErrno(int errorNumber, QString* error)
{
    return fail(systemReasonText(errorNumber), error);
}

bool CheckedFileWriter::open(QString* error)
{
    if (m_file || !m_error.isEmpty())
        return fail(QStringLiteral("文件已打开"), error);
    QString refused;
    if (!isReplaceableFile(m_path, &refused)) {
        m_error = refused;
        if (error)
            *error = refused;
        return false;
    }
    m_target = finalTarget(m_path);
    // The file beside the target is created readable and writable by its owner only
    // (QTemporaryFile's mode), so nobody else can read the content while it is written, and the
    // target keeps that mode once the file replaces it: whatever is written here may hold a
    // person's data. It is removed when anything fails. Beside the target, in the same folder,
    // so that the final rename replaces it in one step.
    m_file = std::make_unique<QTemporaryFile>(m_target + QStringLiteral(".XXXXXX"));
    if (!m_file->open()) {
        const QString reason = m_file->errorString();
        m_file.reset();
        return fail(reason, error);
    }
    m_buffer.reserve(kBufferSize);
    return true;
}

bool CheckedFileWriter::reserve(QString* error)
{
    if (!open(error))
        return false;
    m_buffer = QByteArray();
    m_file->close(); // the name stays taken until commit or cancel
    m_reserved = true;
    return true;
}

QString CheckedFileWriter::temporaryPath() const
{
    return m_file ? m_file->fileName() : QString();
}

bool CheckedFileWriter::writeOut(const char* data, qint64 size)
{
    const int fd = m_file->handle();
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return failErrno(n < 0 ? errno : ENOSPC);
        data += n;
        size -= n;
    }
    return true;
}

bool CheckedFileWriter::flushBuffer()
{
    if (m_buffer.isEmpty())
        return true;
    const bool ok = writeOut(m_buffer.constData(), m_buffer.size());
    m_buffer.truncate(0); // keeps the allocation for the next rows
    return ok;
}

bool CheckedFileWriter::write(const char* data, qint64 size)
{
    if (!m_error.isEmpty())
        return false;
    if (!m_file || m_reserved)
        return fail(QStringLiteral("文件未打开"));
    if (size <= 0)
        return true;
    m_written += size;
    if (m_buffer.size() + size <= kBufferSize) {
        m_buffer.append(data, size);
        return true;
    }
    if (!flushBuffer())
        return false;
    if (size >= kBufferSize)
        return writeOut(data, size);
    m_buffer.append(data, size);
    return true;
}

bool CheckedFileWriter::commit(QString* error)
{
    if (!m_file && m_error.isEmpty())
        fail(QStringLiteral("文件未打开"));
    auto failed = [&] {
        if (error)
            *error = m_error;
        cancel();
        return false;
    };
    if (!m_error.isEmpty())
        return failed();
    const QString temporary = m_file->fileName();
    const QByteArray temporaryName = QFile::encodeName(temporary);
    if (m_reserved) {
        // Written by someone else under its name: its bytes reach the disk through a descriptor
        // of our own.
        const int fd = ::open(temporaryName.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            failErrno(errno);
            return failed();
        }
        struct stat st
        {
        };
        const bool synced = ::fsync(fd) == 0 && ::fstat(fd, &st) == 0;
        const int errorNumber = errno;
        ::close(fd);
        if (!synced) {
            failErrno(errorNumber);
            return failed();
        }
        m_written = st.st_size;
        if (m_written == 0) {
            fail(QStringLiteral("文件不完整"));
            return failed();
        }
    } else {
        if (!flushBuffer())
            return failed();
        // A full disk may show only now, when the system writes what it held back.
        if (::fsync(m_file->handle()) != 0) {
            failErrno(errno);
            return failed();
        }
        m_file->close();
    }
    if (QFileInfo(temporary).size() != m_written) {
        fail(QStringLiteral("文件不完整"));
        return failed();
    }
    // rename() replaces the target in one step: readers see the old file or the new one.
    if (std::rename(temporaryName.constData(), QFile::encodeName(m_target).constData()) != 0) {
        failErrno(errno);
        return failed();
    }
    m_file->setAutoRemove(false);
    m_file.reset();
    m_buffer = QByteArray();
    // The file as stored must hold every byte (a network folder may accept and drop).
    if (QFileInfo(m_target).size() != m_written) {
        fail(QStringLiteral("文件不完整"), error);
        return false;
    }
    return true;
}

void CheckedFileWriter::cancel()
{
    m_file.reset(); // removes the file beside the target
    m_buffer = QByteArray();
    m_reserved = false;
}

bool writeFileChecked(const QString& path, const QByteArray& data, QString* error)
{
    CheckedFileWriter out(path);
    if (!out.open(error))
        return false;
    out.write(data);
    return out.commit(error);
}

} // namespace ovantis
