/*
 * Turns printout lines into Windows-1250 bytes and puts them in place of the old file by way of a
 * part file. writePrintoutFile encodes and hands over to writePrintoutBytes, which follows links
 * to the real target, clears stale part files, creates its own, sets its mode, writes, closes and
 * renames, in that order. Until the rename the old file is untouched, and when a Failure is thrown
 * before it, PartFile's destructor removes the unfinished part. The failure helpers sort errno
 * values into failure codes, with separate rules for opening and for writing.
 */
#include "data/printoutfile.h"

#include "data/failure.h"
#include "data/partfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace zazo {

namespace {

// Characters the code page lacks become "?", as the printer would show them anyway.
// The encoder substitutes them silently, so each character is checked by decoding it
// back.
QByteArray encodeLine(QStringEncoder &encoder, QStringDecoder &decoder, const QString &line)
{
    QByteArray bytes;
    bytes.reserve(line.size());
    for (const QChar ch : withoutControls(line)) {
        const QByteArray one = encoder.encode(QStringView(&ch, 1));
        // Exactly one byte that decodes to the same character is accepted: "č" passes, while a
        // Cyrillic letter, which the code page lacks, becomes "?".
        const QString back = decoder.decode(one);
        if (one.size() != 1 || back != QString(ch)) {
            bytes.append('?');
        } else {
            bytes.append(one);
        }
    }
    return bytes;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

Failure openFailure(const QString &path, int error)
{
    const QFileInfo info(path);
    const QString description = errorText(error) + u": " + path;
    // These errors do not tell a missing file from a missing folder, so the folder is looked up:
    // for /a/b/x.txt without /a/b the code is PathNotFound, otherwise FileNotFound.
    if (error == ENOENT || error == ENOTDIR) {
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
    return Failure(FailureCode::DeviceIo, description);
}

Failure writeFailure(const QString &path, int error)
{
    const QString description = errorText(error) + u": " + path;
    if (error == ENOSPC || error == EDQUOT)
        return Failure(FailureCode::DiskFull, description);
    return Failure(FailureCode::DeviceIo, description);
}

Failure notARegularFile(const QString &path, const QString &setting)
{
    return Failure(FailureCode::UnsafePrintoutFile,
                   QStringLiteral("%1 nije obicna datoteka (nego uredjaj, cijev ili folder): u "
                                  "postavci %2 navedite obicnu datoteku; stampac se podesava u "
                                  "postavci printer/port.")
                       .arg(path, setting));
}

// The file a printout replaces: the path itself, or the file its links lead to. A link
// of another user (root's aside) could send the till's text anywhere the till's user may
// write, so it is not followed.
QString printoutTarget(const QString &path, const QString &setting)
{
    if (path.startsWith(u"/dev/"))
        throw notARegularFile(path, setting);
    QString current = QFileInfo(path).absoluteFilePath();
    // The bound ends links that lead round in a circle: after 40 hops the path is refused below
    // the loop.
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray name = QFile::encodeName(current);
        struct stat status = {};
        if (::lstat(name.constData(), &status) != 0)
            return current; // a new file: what stands in the way shows when it is made
        if (S_ISREG(status.st_mode))
            return current;
        if (!S_ISLNK(status.st_mode))
            throw notARegularFile(path, setting);
        if (status.st_uid != ::geteuid() && status.st_uid != 0)
            throw Failure(FailureCode::UnsafePrintoutFile,
                          QStringLiteral("%1 je veza (link) drugog korisnika i ispis kroz nju "
                                         "je odbijen: u postavci %2 navedite obicnu datoteku.")
                              .arg(path, setting));
        // readlink adds no terminating NUL and cuts a long target without an error, so a result
        // that fills all 4096 bytes counts as too long.
        QByteArray target(4096, '\0');
        const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size())
            throw openFailure(path, length < 0 ? errno : ENAMETOOLONG);
        target.truncate(length);
        // A relative link counts from the folder the link stands in, not from the working
        // directory: /p/racun.txt leading to r.txt gives /p/r.txt.
        current = QDir::cleanPath(
            QFileInfo(current).absoluteDir().absoluteFilePath(QFile::decodeName(target)));
    }
    throw notARegularFile(path, setting);
}

} // namespace

QString withoutControls(const QString &line)
{
    QString clean = line;
    for (QChar &ch : clean) {
        if (ch.category() == QChar::Other_Control)
            ch = u'?';
    }
    return clean;
}

QByteArray encodePrintout(const QStringList &lines)
{
    QStringEncoder encoder("windows-1250");
    QStringDecoder decoder("windows-1250");
    if (!encoder.isValid() || !decoder.isValid())
        throw Failure(FailureCode::BadFileMode,
                      QStringLiteral("The Windows-1250 code page is not available"));
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes.append(encodeLine(encoder, decoder, line));
        bytes.append("\r\n");
    }
    return bytes;
}

void writePrintoutFile(const QString &path, const QStringList &lines, const QString &setting)
{
    writePrintoutBytes(path, encodePrintout(lines), setting);
}

void writePrintoutBytes(const QString &path, const QByteArray &bytes, const QString &setting)
{
    if (path.isEmpty())
        throw Failure(FailureCode::BadFileName, QStringLiteral("No file name"));
    const QString target = printoutTarget(path, setting);
    // Another till may be writing the same file this moment: each writes its own part
    // file, and removes those that killed tills left behind.
    const QFileInfo info(target);
    // The name becomes part of a pattern, so it is escaped: otherwise the dot of racun.txt would
    // match any character, and part files of racun_txt would be removed too.
    partfiles::removeStaleParts(info.absolutePath(),
                                QRegularExpression(QRegularExpression::escape(info.fileName())));
    partfiles::PartFile part(target);
    if (!part.isOpen())
        throw openFailure(target, part.error());
    // The part file starts with mode 0600; without this step the rename would leave a printout
    // that other users can no longer read.
    if (!part.takeTargetMode())
        throw openFailure(target, part.error());
    qsizetype done = 0;
    // write() may take fewer bytes than asked, so each round goes on from done. A signal repeats
    // the call, and a result of 0 is thrown as EIO, since retrying it could loop for ever.
    while (done < bytes.size()) {
        const ssize_t written =
            ::write(part.handle(), bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw writeFailure(target, written < 0 ? errno : EIO);
        done += written;
    }
    // Closed here rather than inside renameOverTarget, so that an error first reported at close
    // goes through writeFailure, where a full disk or quota gives DiskFull.
    if (!part.close())
        throw writeFailure(target, part.error());
    if (!part.renameOverTarget()) {
        const int error = part.error();
        throw Failure(error == EACCES || error == EPERM || error == EROFS || error == EISDIR
                          ? FailureCode::PermissionDenied
                          : FailureCode::DeviceIo,
                      errorText(error) + u": " + path);
    }
}

} // namespace zazo
