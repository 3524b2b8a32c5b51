#include "data/partfiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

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

} // namespace

QString partFileFor(const QString &target)
{
    return target + u'.' + thisHost() + u'-' + QString::number(QCoreApplication::applicationPid()) +
           u".part";
}

QStringList removeStaleParts(const QString &folder, const QRegularExpression &targetName)
{
    const QRegularExpression partName(u"^(?:" + targetName.pattern() +
                                      uR"()\.(?<host>\w+)-(?<pid>\d+)\.part(?:-journal)?$)");
    const QString host = thisHost();
    const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
    const QDir dir(folder);
    QStringList removed;
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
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
