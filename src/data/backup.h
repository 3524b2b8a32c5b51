#pragma once

#include "data/failure.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <optional>

class QObject;

namespace zazo {

struct BackupSettings
{
    QString folder; // backup/folder; empty: the folder "backup" beside the database file
    int keep = 30;  // backup/keep, the newest copies kept

    // Throws Failure(BadFileMode) for a backup/keep that is not a whole number above 0.
    static BackupSettings fromSettings();
};

struct BackupResult
{
    bool written = false;
    QString file;        // the copy written
    QStringList removed; // older copies removed to keep the newest ones
    QString message;     // one line for the cashier or the status bar
};

// Copies the embedded database after a day closing into the backup folder as
// "<database name>-<document number>-<yyyy-MM-dd>.db" (SQLite's online backup of one
// snapshot, a few pages at a time, so that the tills' lines go on being written meanwhile),
// then removes all but the newest copies by date and document number. Run it after the
// closing is committed, never inside a transaction. A PostgreSQL database is dumped by
// pg_dump into the backup folder when one is set (see pgdump.h); without one it is left to
// the server's own backups: nothing is written and the result says so. Throws Failure when
// the copy cannot be made or an old one not removed; the closing stands either way, so the
// caller shows the message and goes on.
BackupResult backupAfterClosing(const QSqlDatabase &db, int documentNumber, const QDate &date,
                                const BackupSettings &settings = BackupSettings::fromSettings());

// The same copy made in the background, so the till takes the next line at once: on the
// backup thread (backupThreads), over a connection of its own to the same
// database file (the file is in WAL mode, so the copy reads a snapshot and never holds up
// the tills' writes). `finished` runs on the thread of `receiver` once the copy is done,
// with the failure if there was one; it does not run when `receiver` is gone by then. The
// settings are read here, on the caller's thread; a setting at fault is reported through
// `finished` like any other failure. Nothing is started for a PostgreSQL database without
// a backup folder.
void startBackupAfterClosing(const QSqlDatabase &db, int documentNumber, const QDate &date,
                             QObject *receiver,
                             std::function<void(const std::optional<Failure> &)> finished);

// The parts of a copy that every engine's backup shares. The folder made when it is
// missing; throws Failure with the reason in Bosnian.
void makeBackupFolder(const QString &folder);
// "<database name>-<document number>-<yyyy-MM-dd><extension>", without anchors.
QRegularExpression backupCopyName(const QString &baseName, const QString &extension);
// Once a copy has taken its own name: all but the newest `keep` copies of the database in
// its folder go, by date and document number. Only the files `isOurs` accepts count (a
// copy of this shop, not a file planted under such a name), and the copy just made always
// stays. Throws Failure when an old one cannot be removed (the new one stands).
BackupResult keepNewestCopies(const QString &target, const QString &baseName,
                              const QString &extension, int keep,
                              const std::function<bool(const QString &path)> &isOurs);

// The one thread the background backups run on, one after another in the order of the
// closings. The application waits for it before it ends.
QThreadPool &backupThreads();

} // namespace zazo
