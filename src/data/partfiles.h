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

// "<target>.<host>-<pid>.part": no other process, on this machine or another one sharing
// the folder, writes it at the same time.
QString partFileFor(const QString &target);

// Removes, in the folder, the temporary files (and the "-journal" files SQLite keeps
// beside them) of the targets whose file names match targetName, that their writers
// left behind: those of processes of this machine that are gone or are this one (which
// writes one at a time), and those of other machines older than a day. Returns the
// files removed.
QStringList removeStaleParts(const QString &folder, const QRegularExpression &targetName);

} // namespace zazo::partfiles
