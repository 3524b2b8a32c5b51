#include "till/printoutreplace.h"

#include "data/failure.h"
#include "data/printoutfile.h"

#include <QFile>
#include <QFileInfo>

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
    const QString part = path + QStringLiteral(".part");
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
