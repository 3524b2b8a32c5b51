#include "till/printoutreplace.h"

#include "data/failure.h"
#include "data/partfiles.h"
#include "data/printoutfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zazo {

namespace {

bool isDevice(const QString &path)
{
    const QFileInfo info(path);
    return path.startsWith(u"/dev/") || (info.exists() && !info.isFile());
}

} // namespace

void replacePrintoutFile(const QString &path, const QStringList &lines)
{
    if (path.isEmpty() || isDevice(path)) {
        writePrintoutFile(path, lines);
        return;
    }
    // Another till may be writing the same receipt file this moment: each writes its own
    // part file, and removes those that killed tills left behind.
    const QFileInfo target(path);
    partfiles::removeStaleParts(target.absolutePath(),
                                QRegularExpression(QRegularExpression::escape(target.fileName())));
    const QString part = partfiles::partFileFor(path);
    try {
        writePrintoutFile(part, lines);
    } catch (const Failure &) {
        QFile::remove(part);
        throw;
    }
    // rename() replaces the old file in one step: a reader sees the old printout or the
    // new one, never half of either.
    errno = 0;
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) !=
        0) {
        const int error = errno;
        QFile::remove(part);
        const QString description = QString::fromLocal8Bit(std::strerror(error)) + u": " + path;
        throw Failure(error == EACCES || error == EPERM || error == EROFS || error == EISDIR
                          ? FailureCode::PermissionDenied
                          : FailureCode::DeviceIo,
                      description);
    }
}

} // namespace zazo
