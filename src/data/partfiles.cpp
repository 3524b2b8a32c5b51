#include "data/partfiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zazo::partfiles {

namespace {

// A host name as it may stand in a file name: letters, digits and "_" only, so that the
// dots of a domain name do not run into the rest of the name.
QString thisHost()
{
    QString host = QSysInfo::machineHostName();
    for (QChar &ch : host)
        if (ch.unicode() > 0x7f || (!ch.isLetterOrNumber() && ch != u'_'))
            ch = u'_';
    return host.isEmpty() ? QStringLiteral("host") : host;
}

bool processGone(qint64 pid)
{
    if (pid == QCoreApplication::applicationPid())
        return true; // this process writes one of them at a time, and not now
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The process's umask, read where reading it does not change it for the other threads
// for a moment, as umask() does.
mode_t processUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    return 022;
}

QString randomLetters()
{
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString text;
    for (int i = 0; i < 6; ++i)
        text += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters) - 1)]);
    return text;
}

} // namespace

QString partNamePrefix(const QString &target)
{
    return target + u'.' + thisHost() + u'-' + QString::number(QCoreApplication::applicationPid()) +
           u'-';
}

PartFile::PartFile(const QString &target)
    : m_target(target)
{
    const QString prefix = partNamePrefix(target);
    // A name taken already is someone else's, planted or not: another one is drawn.
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_path = prefix + randomLetters() + u".part";
        m_fd = ::open(QFile::encodeName(m_path).constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        m_error = m_fd < 0 ? errno : 0;
        m_created = m_fd >= 0;
        if (m_created || m_error != EEXIST)
            return;
    }
}

PartFile::~PartFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_created && !m_renamed)
        ::unlink(QFile::encodeName(m_path).constData());
}

bool PartFile::takeTargetMode()
{
    struct stat target = {};
    const mode_t mode = ::stat(QFile::encodeName(m_target).constData(), &target) == 0
                            ? target.st_mode & 07777
                            : 0666 & ~processUmask();
    if (::fchmod(m_fd, mode) == 0)
        return true;
    m_error = errno;
    return false;
}

bool PartFile::close()
{
    const int result = ::close(m_fd);
    m_fd = -1;
    m_error = result == 0 ? 0 : errno;
    return result == 0;
}

bool PartFile::renameOverTarget()
{
    if (m_fd >= 0 && !close())
        return false;
    // rename() replaces the old file in one step: a reader sees the old one or the new
    // one, never half of either.
    if (std::rename(QFile::encodeName(m_path).constData(),
                    QFile::encodeName(m_target).constData()) != 0) {
        m_error = errno;
        return false;
    }
    m_renamed = true;
    return true;
}

QStringList removeStaleParts(const QString &folder, const QRegularExpression &targetName)
{
    const QRegularExpression partName(
        u"^(?:" + targetName.pattern() +
        uR"()\.(?<host>\w+)-(?<pid>\d+)(?:-[A-Za-z0-9]{6})?\.part(?:-journal)?$)");
    const QString host = thisHost();
    const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
    const QDir dir(folder);
    QStringList removed;
    // System lists dangling links as well, which Files leaves out.
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::System | QDir::Hidden)) {
        const QRegularExpressionMatch match = partName.match(file.fileName());
        if (!match.hasMatch())
            continue;
        const bool stale = match.captured(u"host") == host
                               ? processGone(match.captured(u"pid").toLongLong())
                               : file.lastModified().toUTC() < dayAgo;
        if (stale && QFile::remove(file.filePath()))
            removed << file.filePath();
    }
    return removed;
}

} // namespace zazo::partfiles
