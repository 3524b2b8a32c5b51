#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// A test-only SQLite VFS over the default one. Qt's SQLite driver uses the same system
// libsqlite3 as the tests, so once installed every connection opened in the process goes
// through it.
//
// For the files under a chosen folder it keeps what a disk would hold after a power cut:
// the content as of each file's last sync, and the writes and truncations made since.
// A test arms a cut at the n-th write or sync; from then on nothing reaches those files
// (every write and sync fails, as for a machine that has lost power), and once the
// program's connections are closed, applyCut() leaves on disk what a reboot would find:
// for each write since the last sync, at random, nothing, all of it, or the sectors
// before a tear. The WAL index (-shm) does not survive a reboot and is removed.
//
// It also injects I/O errors: the n-th write or sync, and every one after it until
// clearFault(), fails with the given SQLite error code, and nothing is written.
namespace zazo::test {

class PowerCutVfs
{
public:
    enum class Operation { Write, Sync };

    // Registers the shim as the default VFS (once per process) and tracks the files
    // under folder from now on. Forgets any earlier cut, fault and counts.
    static void install(const QString &folder);

    // The writes and syncs made to tracked files since install() or the last applyCut().
    static std::uint64_t operations();
    static std::uint64_t syncs();

    // The n-th operation from now (1 is the next one) is the first that does not reach
    // the disk.
    static void armCut(std::uint64_t n);
    static bool cutHappened();
    // Writes the surviving content of every tracked file to disk, as after a reboot,
    // deciding torn and lost writes from seed. Call once every connection is closed.
    // Tracking starts again from what is then on disk.
    static void applyCut(std::uint32_t seed);

    // The n-th matching operation from now, and each one after it, fails with code
    // (SQLITE_IOERR_WRITE, SQLITE_IOERR_FSYNC, SQLITE_FULL, ...).
    static void injectFault(Operation operation, std::uint64_t n, int code);
    static void clearFault();
    // Set once an injected fault has been returned.
    static bool faultHappened();
};

} // namespace zazo::test
