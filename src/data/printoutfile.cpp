/*
 * Turns printout lines into Windows-1250 bytes and writes them to a plain file or straight to a
 * device. Text goes through encodePrintout() and then writePrintoutBytes(), which also takes bytes
 * encoded beforehand. Errors leave as a Failure whose code is chosen from errno, so errno must be
 * read before another call can change it.
 */
#include "data/printoutfile.h"

#include "data/failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <cerrno>
#include <cstring>

namespace zazo {

namespace {

// Characters the code page lacks become "?", as the printer would show them anyway.
// The encoder substitutes them silently, so each character is checked by decoding it
// back.
QByteArray encodeLine(QStringEncoder &encoder, QStringDecoder &decoder, const QString &line)
{
    QByteArray bytes;
    bytes.reserve(line.size());
    for (const QChar ch : line) {
        const QByteArray one = encoder.encode(QStringView(&ch, 1));
        const QString back = decoder.decode(one);
        if (one.size() != 1 || back != QString(ch)) {
            bytes.append('?');
        } else {
            bytes.append(one);
        }
    }
    return bytes;
}

Failure openFailure(const QString &path, const QFile &file)
{
    // Saved before QFileInfo touches the file system and may overwrite it.
    const int error = errno;
    const QFileInfo info(path);
    const QString description = file.errorString() + u": " + path;
    if (error == ENOENT || error == ENOTDIR) {
        if (path.startsWith(u"/dev/"))
            return Failure(FailureCode::DeviceUnavailable, description);
        // With the folder there, only the file is at fault; without it the path is. Under /dev a
        // missing name means the device is not connected.
        if (!info.absoluteDir().exists())
            return Failure(FailureCode::PathNotFound, description);
        return Failure(FailureCode::FileNotFound, description);
    }
    if (error == EACCES || error == EPERM || error == EROFS || error == EISDIR)
        return Failure(FailureCode::PermissionDenied, description);
    if (error == ENOSPC || error == EDQUOT)
        return Failure(FailureCode::DiskFull, description);
    if (error == EBUSY || error == ETXTBSY)
        return Failure(FailureCode::FileAlreadyOpen, description);
    if (error == ENXIO || error == ENODEV)
        return Failure(FailureCode::DeviceUnavailable, description);
    return Failure(FailureCode::DeviceIo, description);
}

Failure writeFailure(const QString &path, const QFile &file)
{
    const int error = errno;
    const QString description = file.errorString() + u": " + path;
    if (error == ENOSPC || error == EDQUOT)
        return Failure(FailureCode::DiskFull, description);
    return Failure(FailureCode::DeviceIo, description);
}

} // namespace

QByteArray encodePrintout(const QStringList &lines)
{
    QStringEncoder encoder("windows-1250");
    QStringDecoder decoder("windows-1250");
    // Whether Qt knows this code page depends on how it was built.
    if (!encoder.isValid() || !decoder.isValid())
        throw Failure(FailureCode::BadFileMode,
                      QStringLiteral("The Windows-1250 code page is not available"));
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes.append(encodeLine(encoder, decoder, line));
        // The last line gets its line end too: "A" and an empty line give 5 bytes, and no lines
        // give none.
        bytes.append("\r\n");
    }
    return bytes;
}

void writePrintoutFile(const QString &path, const QStringList &lines)
{
    writePrintoutBytes(path, encodePrintout(lines));
}

void writePrintoutBytes(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        throw Failure(FailureCode::BadFileName, QStringLiteral("No file name"));
    QFile file(path);
    errno = 0;
    // Plain files are replaced; a device is only opened, never created, so a printer
    // that is not plugged in is reported instead of turning into a file in /dev.
    const QFileInfo info(path);
    // A missing name under /dev still counts as a device, and so does an existing pipe or other
    // special file elsewhere.
    const bool device = path.startsWith(u"/dev/") || (info.exists() && !info.isFile());
    const QIODevice::OpenMode mode = device ? QIODevice::WriteOnly | QIODevice::ExistingOnly
                                            : QIODevice::WriteOnly | QIODevice::Truncate;
    if (!file.open(mode))
        throw openFailure(path, file);
    // Cleared so that a write failing without an errno is reported as DeviceIo, not by an error
    // left from earlier calls.
    errno = 0;
    // QFile buffers, so a full disk may show only at the flush.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw writeFailure(path, file);
    file.close();
    // close() returns nothing, so an error it meets can only be seen here.
    if (file.error() != QFileDevice::NoError)
        throw writeFailure(path, file);
}

} // namespace zazo
