#pragma once

#include <QString>
#include <QStringList>

class QRegularExpression;

// A file that must never be seen half written (a printout, a backup copy) is written
// under a temporary name beside it and then renamed into place. Two tills may write the
// same file at once (a receipt file shared over the network, a closing backup of one
// database), so the temporary name is the process's own; and a process killed in the
// middle leaves its temporary file behind, which the next writer removes.
namespace zazo::partfiles {

// "<target>.<host>-<pid>-": the start of the names of this process's part files.
QString partNamePrefix(const QString &target);

// A new file beside the target, "<target>.<host>-<pid>-<six random letters>.part",
// created exclusively with mode 0600: the random part keeps another user of a shared
// folder from planting a link or a file at the name before it is made, and the creation
// refuses one that is there all the same. Removed when the object goes, unless it was
// renamed over its target.
class PartFile
{
public:
    explicit PartFile(const QString &target);
    ~PartFile();
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int handle() const { return m_fd; }
    // errno of the creation that failed, or of the last close or rename.
    int error() const { return m_error; }
    const QString &path() const { return m_path; }

    // Gives the file the target's permissions, or those a new file gets when there is
    // none yet (0666 less the umask), for a file that replaces one the user reads.
    bool takeTargetMode();
    // False, with error() set, when the file does not close cleanly.
    bool close();
    // Replaces the target by the file in one step; false, with error() set, when the
    // rename fails.
    bool renameOverTarget();

private:
    QString m_target;
    QString m_path;
    int m_fd = -1;
    int m_error = 0;
    bool m_created = false;
    bool m_renamed = false;
};

// Removes, in the folder, the temporary files (and the "-journal" files SQLite keeps
// beside them) of the targets whose file names match targetName, that their writers
// left behind: those of processes of this machine that are gone or are this one (which
// writes one at a time), and those of other machines older than a day. Links planted
// under such names go as well, dangling ones too. Returns the files removed.
QStringList removeStaleParts(const QString &folder, const QRegularExpression &targetName);

} // namespace zazo::partfiles
