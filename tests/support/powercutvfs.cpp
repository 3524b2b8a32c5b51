/*
 * Puts a layer between SQLite and the real file system that can lose unsynced data as a power cut
 * does. For files under one folder it keeps what is durable and a list of the changes since the
 * last sync, while the real files receive each change at once. A run goes install(), then armCut()
 * or injectFault(), then the database work, which fails from the chosen operation on, then
 * applyCut(), which rewrites the files as the disk might have kept them. All of this shares one
 * State behind one mutex. Files left open across applyCut() keep records that are no longer in the
 * map, so databases are to be closed before it and opened anew after.
 */
#include "powercutvfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zazo::test {
namespace {

// The unit in which a write is torn: whole sectors at its start are kept and the rest is lost.
constexpr qsizetype sectorSize = 512;

// One change to a file since its last sync, in the order it was made.
struct PendingChange
{
    enum Kind { Write, Truncate, Delete } kind = Write;
    sqlite3_int64 offset = 0; // where a write starts, or the size a truncation leaves
    QByteArray data;
};

// What a file holds on the disk itself, and what only the page cache holds.
struct TrackedFile
{
    // The state as of the last sync or durable deletion. It is what a cut leaves when every
    // pending change is lost.
    bool durableExists = false;
    QByteArray durable;
    std::vector<PendingChange> pending;
};

// Applies one change to a file image. shimSync() uses it to bring the durable state up to date and
// applyCut() to build what survives. For a write, keep is how many of its bytes arrive; the other
// kinds ignore it.
void applyChange(bool &exists, QByteArray &image, const PendingChange &change, qsizetype keep)
{
    switch (change.kind) {
    case PendingChange::Write: {
        const qsizetype end = change.offset + keep;
        // A write beyond the end fills the gap with zeros: an image of 100 bytes that gets 512
        // bytes at offset 512 grows to 1024, with bytes 100 to 511 zero.
        if (image.size() < end)
            image.resize(end, '\0');
        std::copy_n(change.data.constData(), keep, image.data() + change.offset);
        exists = true;
        break;
    }
    case PendingChange::Truncate:
        // A truncation can shorten the image but not lengthen it.
        image.resize(std::min<qsizetype>(image.size(), change.offset));
        exists = true;
        break;
    case PendingChange::Delete:
        image.clear();
        exists = false;
        break;
    }
}

struct State
{
    // Guards all the fields below. It is not recursive, so the helpers that take a State & expect
    // it to be locked already and must not lock it again.
    std::mutex mutex;
    std::string folder; // tracked files lie under it; empty: none
    // Shared with the open files, so that a record outlives the closing of its file: changes not
    // synced before the close can still be lost in a cut.
    std::map<std::string, std::shared_ptr<TrackedFile>> files;
    std::uint64_t operations = 0;
    std::uint64_t syncs = 0;
    std::uint64_t cutAt = 0; // operation number of the cut; 0: none armed
    // Once set, it stays set until applyCut() or install(), so nothing more reaches the tracked
    // files after the cut.
    bool cut = false;
    std::optional<PowerCutVfs::Operation> faultOperation;
    // Matching operations left until the fault, counting the failing one.
    std::uint64_t faultCountdown = 0;
    int faultCode = SQLITE_OK;
    bool faultHappened = false;
};

State &state()
{
    static State s;
    return s;
}

sqlite3_vfs *realVfs(sqlite3_vfs *vfs)
{
    return static_cast<sqlite3_vfs *>(vfs->pAppData);
}

// SQLite allocates szOsFile bytes for each file and fills them through xOpen. The block holds this
// struct first and the real VFS's own file object right behind it. base must stay the first
// member, because SQLite's sqlite3_file pointer is cast to this type. No constructor or destructor
// runs on the block, which is why the shared_ptr is held through a plain pointer made in
// shimOpen() and deleted in shimClose().
struct ShimFile
{
    sqlite3_file base;
    sqlite3_file *real;
    std::shared_ptr<TrackedFile> *tracked; // null for files outside the folder
};

sqlite3_file *realFile(sqlite3_file *file)
{
    return reinterpret_cast<ShimFile *>(file)->real;
}

// Counts one write or sync of a tracked file; returns the error it must fail with, or
// SQLITE_OK when it goes ahead. Called with the state locked.
int admit(State &s, PowerCutVfs::Operation operation, int cutError)
{
    // Counted even if refused. With 10 operations done, armCut(3) sets cutAt to 13: operations 11
    // and 12 go ahead, 13 and all later ones fail.
    ++s.operations;
    if (operation == PowerCutVfs::Operation::Sync)
        ++s.syncs;
    if (s.cutAt != 0 && s.operations >= s.cutAt)
        s.cut = true;
    if (s.cut)
        return cutError;
    // An empty optional equals no operation, so without an injected fault this is skipped. With a
    // count of 3, two matching operations pass and the third fails; the count is then 0 and
    // further ones fail too, until clearFault().
    if (s.faultOperation == operation) {
        if (s.faultCountdown > 1) {
            --s.faultCountdown;
        } else {
            s.faultCountdown = 0;
            s.faultHappened = true;
            return s.faultCode;
        }
    }
    return SQLITE_OK;
}

int shimClose(sqlite3_file *file)
{
    auto *shim = reinterpret_cast<ShimFile *>(file);
    // The real file is closed first, while its object is intact. Deleting tracked drops just this
    // file's share in the record.
    const int rc = shim->real->pMethods->xClose(shim->real);
    delete shim->tracked;
    shim->tracked = nullptr;
    return rc;
}

int shimRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    // Reads come from the real file, so SQLite sees its unsynced writes as it would through the
    // page cache. They are not counted, and they still work after a cut.
    return realFile(file)->pMethods->xRead(realFile(file), buffer, amount, offset);
}

int shimWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    auto *shim = reinterpret_cast<ShimFile *>(file);
    if (!shim->tracked)
        return shim->real->pMethods->xWrite(shim->real, buffer, amount, offset);
    State &s = state();
    // The lock is held over both the real write and the recording, so that pending has the changes
    // in the order the file received them.
    const std::lock_guard lock(s.mutex);
    if (const int refused = admit(s, PowerCutVfs::Operation::Write, SQLITE_IOERR_WRITE))
        return refused;
    // The change is recorded only if the real write succeeded, and with a copy of the bytes, since
    // the buffer is SQLite's and valid just for this call.
    const int rc = shim->real->pMethods->xWrite(shim->real, buffer, amount, offset);
    if (rc == SQLITE_OK)
        (*shim->tracked)
            ->pending.push_back({PendingChange::Write, offset,
                                 QByteArray(static_cast<const char *>(buffer), qsizetype(amount))});
    return rc;
}

int shimTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    auto *shim = reinterpret_cast<ShimFile *>(file);
    if (!shim->tracked)
        return shim->real->pMethods->xTruncate(shim->real, size);
    State &s = state();
    const std::lock_guard lock(s.mutex);
    // A truncation counts as a write, so a fault injected for writes can fall on it as well.
    if (const int refused = admit(s, PowerCutVfs::Operation::Write, SQLITE_IOERR_TRUNCATE))
        return refused;
    const int rc = shim->real->pMethods->xTruncate(shim->real, size);
    if (rc == SQLITE_OK)
        (*shim->tracked)->pending.push_back({PendingChange::Truncate, size, {}});
    return rc;
}

void makeDeletionsDurable(State &s);

int shimSync(sqlite3_file *file, int flags)
{
    auto *shim = reinterpret_cast<ShimFile *>(file);
    if (!shim->tracked)
        return shim->real->pMethods->xSync(shim->real, flags);
    State &s = state();
    const std::lock_guard lock(s.mutex);
    // A refused sync leaves pending as it was, so those changes can still be lost.
    if (const int refused = admit(s, PowerCutVfs::Operation::Sync, SQLITE_IOERR_FSYNC))
        return refused;
    // What the disk keeps is what this layer says it keeps, so the real sync is not
    // needed, and a run of thousands of cuts does not wait for the disk.
    (void)flags;
    {
        TrackedFile &tracked = **shim->tracked;
        // The first sync of a file just made syncs its folder too, which makes every
        // earlier deletion in it durable.
        if (!tracked.durableExists)
            makeDeletionsDurable(s);
        // Comes after makeDeletionsDurable(), which may have cut this file's own list: when the
        // file was deleted and made again, only the changes since the deletion are left to apply.
        for (const PendingChange &change : tracked.pending)
            applyChange(tracked.durableExists, tracked.durable, change, change.data.size());
        tracked.pending.clear();
        // Set even with nothing pending, because a new empty file exists on the disk once it is
        // synced.
        tracked.durableExists = true;
    }
    return SQLITE_OK;
}

void makeDeletionsDurable(State &s)
{
    // Goes through all tracked files, the one being synced included. Called with the state locked.
    for (auto &[name, file] : s.files) {
        // Searches from the back for the last deletion; its base() is the position just after it.
        // Of write A, delete, write B, the erase below removes the first two and leaves write B
        // pending.
        auto lastDelete = std::find_if(
            file->pending.rbegin(), file->pending.rend(),
            [](const PendingChange &change) { return change.kind == PendingChange::Delete; });
        if (lastDelete == file->pending.rend())
            continue;
        // What was written before the deletion went with the file; a file made again
        // since has its name on disk, and nothing of its content yet.
        file->pending.erase(file->pending.begin(), lastDelete.base());
        file->durable.clear();
        file->durableExists = QFile::exists(QString::fromStdString(name));
    }
}

int shimFileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    return realFile(file)->pMethods->xFileSize(realFile(file), size);
}

int shimLock(sqlite3_file *file, int level)
{
    return realFile(file)->pMethods->xLock(realFile(file), level);
}

int shimUnlock(sqlite3_file *file, int level)
{
    return realFile(file)->pMethods->xUnlock(realFile(file), level);
}

int shimCheckReservedLock(sqlite3_file *file, int *result)
{
    return realFile(file)->pMethods->xCheckReservedLock(realFile(file), result);
}

int shimFileControl(sqlite3_file *file, int op, void *arg)
{
    return realFile(file)->pMethods->xFileControl(realFile(file), op, arg);
}

int shimSectorSize(sqlite3_file *file)
{
    return realFile(file)->pMethods->xSectorSize(realFile(file));
}

int shimDeviceCharacteristics(sqlite3_file *file)
{
    // A write may be torn and writes may reach the disk in any order.
    const int real = realFile(file)->pMethods->xDeviceCharacteristics(realFile(file));
    // SQLite may leave out journal work or syncs where these bits promise atomic or ordered
    // writes. applyCut() breaks such promises, so they must not be passed on.
    return real & ~(SQLITE_IOCAP_ATOMIC | SQLITE_IOCAP_ATOMIC512 | SQLITE_IOCAP_ATOMIC1K |
                    SQLITE_IOCAP_ATOMIC2K | SQLITE_IOCAP_ATOMIC4K | SQLITE_IOCAP_ATOMIC8K |
                    SQLITE_IOCAP_ATOMIC16K | SQLITE_IOCAP_ATOMIC32K | SQLITE_IOCAP_ATOMIC64K |
                    SQLITE_IOCAP_SEQUENTIAL | SQLITE_IOCAP_BATCH_ATOMIC);
}

int shimShmMap(sqlite3_file *file, int page, int pageSize, int extend, void volatile **memory)
{
    // The shared memory of the WAL index is neither counted nor tracked; applyCut() deletes its
    // file instead.
    return realFile(file)->pMethods->xShmMap(realFile(file), page, pageSize, extend, memory);
}

int shimShmLock(sqlite3_file *file, int offset, int n, int flags)
{
    return realFile(file)->pMethods->xShmLock(realFile(file), offset, n, flags);
}

void shimShmBarrier(sqlite3_file *file)
{
    realFile(file)->pMethods->xShmBarrier(realFile(file));
}

int shimShmUnmap(sqlite3_file *file, int deleteFlag)
{
    return realFile(file)->pMethods->xShmUnmap(realFile(file), deleteFlag);
}

int shimFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **pointer)
{
    // No memory-mapped reads: every page comes through xRead.
    (void)file;
    (void)offset;
    (void)amount;
    *pointer = nullptr;
    return SQLITE_OK;
}

int shimUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *pointer)
{
    (void)file;
    (void)offset;
    (void)pointer;
    // Nothing to release, since shimFetch() hands out no pointers.
    return SQLITE_OK;
}

// Version 3 tells SQLite that the shared memory and fetch methods are there. The entries are
// positional and must keep the order of the struct. Files outside the folder use this table too,
// and their null tracked pointer sends each call straight on.
const sqlite3_io_methods shimMethods = {
    3,
    shimClose,
    shimRead,
    shimWrite,
    shimTruncate,
    shimSync,
    shimFileSize,
    shimLock,
    shimUnlock,
    shimCheckReservedLock,
    shimFileControl,
    shimSectorSize,
    shimDeviceCharacteristics,
    shimShmMap,
    shimShmLock,
    shimShmBarrier,
    shimShmUnmap,
    shimFetch,
    shimUnfetch,
};

bool isTracked(const State &s, const char *name)
{
    // SQLite passes no name for some temporary files. The folder ends in a slash, so /tmp/a/ does
    // not match a file in /tmp/ab.
    return name && !s.folder.empty() && std::string_view(name).starts_with(s.folder);
}

std::shared_ptr<TrackedFile> trackedFile(State &s, const std::string &name)
{
    auto &entry = s.files[name];
    if (!entry) {
        entry = std::make_shared<TrackedFile>();
        // The first time a name is seen, what the real file holds counts as durable. This has to
        // happen before the file is changed through this layer, or unsynced content would be taken
        // for synced. Called with the state locked.
        QFile onDisk(QString::fromStdString(name));
        if (onDisk.open(QIODevice::ReadOnly)) {
            entry->durableExists = true;
            entry->durable = onDisk.readAll();
        }
    }
    return entry;
}

int shimOpen(sqlite3_vfs *vfs, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *shim = reinterpret_cast<ShimFile *>(file);
    // The space behind this struct belongs to the real VFS's file object; registerOnce() asks for
    // room for both.
    shim->real = reinterpret_cast<sqlite3_file *>(shim + 1);
    shim->tracked = nullptr;
    {
        State &s = state();
        const std::lock_guard lock(s.mutex);
        // Looked up before the real open, so that a file which that open creates is still recorded
        // as not on the disk. Files deleted on close are left out, since nothing of them is meant
        // to survive.
        if (isTracked(s, name) && !(flags & SQLITE_OPEN_DELETEONCLOSE))
            shim->tracked = new std::shared_ptr<TrackedFile>(trackedFile(s, name));
    }
    const int rc = realVfs(vfs)->xOpen(realVfs(vfs), name, shim->real, flags, outFlags);
    // With pMethods null, SQLite does not call xClose for this file, so the record's pointer has
    // to be freed here.
    if (rc != SQLITE_OK) {
        delete shim->tracked;
        shim->tracked = nullptr;
        file->pMethods = nullptr;
        return rc;
    }
    file->pMethods = &shimMethods;
    return rc;
}

int shimDelete(sqlite3_vfs *vfs, const char *name, int syncDir)
{
    State &s = state();
    std::unique_lock lock(s.mutex);
    if (!isTracked(s, name)) {
        lock.unlock();
        return realVfs(vfs)->xDelete(realVfs(vfs), name, syncDir);
    }
    // Deletions are not counted, so a cut cannot fall on one, but after the cut they are refused
    // like writes.
    if (s.cut)
        return SQLITE_IOERR_DELETE;
    const int rc = realVfs(vfs)->xDelete(realVfs(vfs), name, syncDir);
    if (rc == SQLITE_OK) {
        TrackedFile &tracked = *trackedFile(s, name);
        // With syncDir the deletion is durable at once and the record starts afresh. Without it
        // the deletion stays pending, and applyCut() may bring the file back with its durable
        // content.
        if (syncDir) {
            tracked = {};
        } else {
            tracked.pending.push_back({PendingChange::Delete, 0, {}});
        }
    }
    return rc;
}

int shimAccess(sqlite3_vfs *vfs, const char *name, int flags, int *result)
{
    // Here and in the calls below, the real VFS is passed as the first argument, because its
    // methods expect their own object and not this layer's.
    return realVfs(vfs)->xAccess(realVfs(vfs), name, flags, result);
}

int shimFullPathname(sqlite3_vfs *vfs, const char *name, int size, char *out)
{
    return realVfs(vfs)->xFullPathname(realVfs(vfs), name, size, out);
}

void *shimDlOpen(sqlite3_vfs *vfs, const char *name)
{
    return realVfs(vfs)->xDlOpen(realVfs(vfs), name);
}

void shimDlError(sqlite3_vfs *vfs, int size, char *message)
{
    realVfs(vfs)->xDlError(realVfs(vfs), size, message);
}

void (*shimDlSym(sqlite3_vfs *vfs, void *handle, const char *symbol))(void)
{
    return realVfs(vfs)->xDlSym(realVfs(vfs), handle, symbol);
}

void shimDlClose(sqlite3_vfs *vfs, void *handle)
{
    realVfs(vfs)->xDlClose(realVfs(vfs), handle);
}

int shimRandomness(sqlite3_vfs *vfs, int size, char *out)
{
    return realVfs(vfs)->xRandomness(realVfs(vfs), size, out);
}

int shimSleep(sqlite3_vfs *vfs, int microseconds)
{
    return realVfs(vfs)->xSleep(realVfs(vfs), microseconds);
}

int shimCurrentTime(sqlite3_vfs *vfs, double *now)
{
    return realVfs(vfs)->xCurrentTime(realVfs(vfs), now);
}

int shimGetLastError(sqlite3_vfs *vfs, int size, char *out)
{
    return realVfs(vfs)->xGetLastError(realVfs(vfs), size, out);
}

int shimCurrentTimeInt64(sqlite3_vfs *vfs, sqlite3_int64 *now)
{
    return realVfs(vfs)->xCurrentTimeInt64(realVfs(vfs), now);
}

void registerOnce()
{
    // The static initialiser runs once, however often install() is called.
    static const bool registered = [] {
        // Fetched before the layer is registered as the default; afterwards this call would return
        // the layer itself and every call would end up back in it.
        sqlite3_vfs *real = sqlite3_vfs_find(nullptr);
        // Static because SQLite keeps the pointer and does not copy the struct.
        static sqlite3_vfs shim = {};
        // Version 2 covers xCurrentTimeInt64, the last method set here.
        shim.iVersion = 2;
        shim.szOsFile = int(sizeof(ShimFile)) + real->szOsFile;
        shim.mxPathname = real->mxPathname;
        shim.zName = "zazo-powercut";
        shim.pAppData = real;
        shim.xOpen = shimOpen;
        shim.xDelete = shimDelete;
        shim.xAccess = shimAccess;
        shim.xFullPathname = shimFullPathname;
        shim.xDlOpen = shimDlOpen;
        shim.xDlError = shimDlError;
        shim.xDlSym = shimDlSym;
        shim.xDlClose = shimDlClose;
        shim.xRandomness = shimRandomness;
        shim.xSleep = shimSleep;
        shim.xCurrentTime = shimCurrentTime;
        shim.xGetLastError = shimGetLastError;
        shim.xCurrentTimeInt64 = shimCurrentTimeInt64;
        // The 1 makes this the default VFS, so connections that name none go through it, including
        // those to files outside the folder.
        return sqlite3_vfs_register(&shim, 1) == SQLITE_OK;
    }();
    Q_ASSERT(registered);
}

// Leaves folder and files alone; both callers clear the files themselves and hold the lock.
void resetCounts(State &s)
{
    s.operations = 0;
    s.syncs = 0;
    s.cutAt = 0;
    s.cut = false;
    s.faultOperation.reset();
    s.faultCountdown = 0;
    s.faultCode = SQLITE_OK;
    s.faultHappened = false;
}

} // namespace

void PowerCutVfs::install(const QString &folder)
{
    registerOnce();
    State &s = state();
    const std::lock_guard lock(s.mutex);
    // Names are compared as plain prefixes with the full path SQLite passes, so links in the
    // folder's path are resolved first. A folder that does not exist yet has no canonical path and
    // is taken as given.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    s.folder = (canonical.isEmpty() ? folder : canonical).toStdString() + '/';
    s.files.clear();
    resetCounts(s);
}

std::uint64_t PowerCutVfs::operations()
{
    // Counts writes, truncations and syncs of tracked files, refused ones included, since
    // install() or the last applyCut().
    const std::lock_guard lock(state().mutex);
    return state().operations;
}

std::uint64_t PowerCutVfs::syncs()
{
    const std::lock_guard lock(state().mutex);
    return state().syncs;
}

void PowerCutVfs::armCut(std::uint64_t n)
{
    State &s = state();
    const std::lock_guard lock(s.mutex);
    // Counted from now: armCut(1) cuts at the very next operation.
    s.cutAt = s.operations + n;
}

bool PowerCutVfs::cutHappened()
{
    const std::lock_guard lock(state().mutex);
    return state().cut;
}

void PowerCutVfs::applyCut(std::uint32_t seed)
{
    State &s = state();
    const std::lock_guard lock(s.mutex);
    // The files are visited in the map's name order, so the same seed and the same pending changes
    // give the same outcome again.
    QRandomGenerator random(seed);
    for (const auto &[name, tracked] : s.files) {
        bool exists = tracked->durableExists;
        QByteArray image = tracked->durable;
        // Once a deletion is lost, so is everything written to the file made after it.
        bool lost = false;
        for (const PendingChange &change : tracked->pending) {
            if (lost)
                break;
            // Drawn for each change on its own, so a later write may survive an earlier one that
            // is lost. Fate 2 tears just writes longer than a sector; shorter writes, truncations
            // and deletions are kept whole.
            const int fate = int(random.bounded(3)); // 0 lost, 1 kept, 2 torn
            if (fate == 0) {
                lost = change.kind == PendingChange::Delete;
                continue;
            }
            qsizetype keep = change.data.size();
            if (fate == 2 && change.kind == PendingChange::Write && keep > sectorSize) {
                // Rounded up to whole sectors; bounded() leaves out its upper end, so at least one
                // sector is kept and the last one is lost. A write of 4096 bytes has 8 sectors and
                // keeps 1 to 7 of them, 512 to 3584 bytes.
                const qsizetype sectors = (keep + sectorSize - 1) / sectorSize;
                keep = sectorSize * qsizetype(random.bounded(1, int(sectors)));
            }
            applyChange(exists, image, change, keep);
        }
        const QString path = QString::fromStdString(name);
        if (!exists) {
            QFile::remove(path);
            continue;
        }
        // Written through QFile and not through SQLite, so the restoring is neither counted nor
        // tracked.
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(image) != image.size())
            qFatal("power cut: cannot restore %s", qPrintable(path));
    }
    // The WAL index lives in shared memory; after a reboot it is rebuilt from the WAL.
    const QDir folder(QString::fromStdString(s.folder));
    for (const QString &shm : folder.entryList({QStringLiteral("*-shm")}, QDir::Files))
        QFile::remove(folder.filePath(shm));
    // The restored files are the new durable state and are read afresh when next opened. The cut
    // and any fault are disarmed, so that recovery can write.
    s.files.clear();
    resetCounts(s);
}

void PowerCutVfs::injectFault(Operation operation, std::uint64_t n, int code)
{
    State &s = state();
    const std::lock_guard lock(s.mutex);
    s.faultOperation = operation;
    // 0 is treated as 1, so both mean the next matching operation.
    s.faultCountdown = std::max<std::uint64_t>(n, 1);
    s.faultCode = code;
    s.faultHappened = false;
}

void PowerCutVfs::clearFault()
{
    State &s = state();
    const std::lock_guard lock(s.mutex);
    // faultHappened stays as it is, so a test can still ask for it after clearing the fault.
    s.faultOperation.reset();
    s.faultCountdown = 0;
}

bool PowerCutVfs::faultHappened()
{
    const std::lock_guard lock(state().mutex);
    return state().faultHappened;
}

} // namespace zazo::test
