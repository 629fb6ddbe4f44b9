#pragma once
// Writing a file the user relies on (a PDF, a photo, an export): the new content goes into a
// file beside the target and replaces it only when every byte was written and flushed, so a full
// disk or a lost network folder keeps the earlier file and is reported, never a truncated file
// reported as saved. A target that exists and is not a regular file (a named pipe, a device, a
// folder) is refused, never replaced. The file beside the target, and so the target, is readable
// and writable by its owner only from its creation: these files hold persons' data.

#include <QByteArray>
#include <QString>

#include <memory>

class QTemporaryFile;

namespace ovantis {

// False with a Chinese *error when the path names something that is not a regular file.
bool isReplaceableFile(const QString& path, QString* error);

// Writes data to path as described above. False with a Chinese *error (naming the file and the
// system's reason) when anything fails; the earlier file is then untouched.
bool writeFileChecked(const QString& path, const QByteArray& data, QString* error);

// The same write for content that arrives piece by piece (an export of many rows): the pieces
// are gathered in a buffer of 1 MB and written to the file beside the target as it fills, so the
// content is never held in memory whole. Nothing replaces the target before commit(); cancel(),
// a failure or the destructor removes the file beside it and leaves the earlier file untouched.
//
//     CheckedFileWriter out(path);
//     if (!out.open(&error)) ...
//     while (...) out.write(row);   // false once a write failed: stop early
//     if (!out.commit(&error)) ...
//
// A library that writes a file only by its name (the XLSX writer) gets the file beside the
// target through reserve() instead of open(): it is made owner-only and left empty for the
// library to write by temporaryPath(); commit() then checks it and moves it into place.
class CheckedFileWriter
{
public:
    explicit CheckedFileWriter(const QString& path);
    ~CheckedFileWriter();
    CheckedFileWriter(const CheckedFileWriter&) = delete;
    CheckedFileWriter& operator=(const CheckedFileWriter&) = delete;

    // Makes the file beside the target for write(). False with a Chinese *error when the target
    // is no regular file or the file cannot be made (a missing or read-only folder).
    bool open(QString* error);
    // Makes the file beside the target for someone else to write by its name.
    bool reserve(QString* error);
    // The file beside the target; empty before open() or reserve() and after commit or cancel.
    QString temporaryPath() const;

    // Appends to the content. False once anything failed: later writes do nothing and commit()
    // reports the first failure.
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }
    // Bytes handed to write() so far.
    qint64 written() const { return m_written; }

    // Writes what the buffer holds, flushes the file to the disk and replaces the target with it.
    // False with a Chinese *error (naming the file and the system's reason) when anything
    // failed; the earlier file is then untouched and nothing is left beside it.
    bool commit(QString* error);
    // Removes the file beside the target; the earlier file stays as it was.
    void cancel();

private:
    bool fail(const QString& reason, QString* error = nullptr);
    bool failErrno(int errorNumber, QString* error = nullptr);
    bool flushBuffer();
    bool writeOut(const char* data, qint64 size);

    QString m_path;   // as given: its file name is the one messages name
    QString m_target; // where the content lands (a link followed)
    std::unique_ptr<QTemporaryFile> m_file;
    QByteArray m_buffer;
    qint64 m_written = 0;
    bool m_reserved = false;
    QString m_error; // the first failure, Chinese
};

} // namespace ovantis
