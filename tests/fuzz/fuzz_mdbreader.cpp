// Fuzzes the Access reader itself, the library and our reading of its rows, under
// AddressSanitizer: a file of any bytes must be read or refused with Failure. The program
// runs this code only in the limited child process (zazo-mdbreader); this target finds
// what that process is there to contain. Run with -rss_limit_mb and -timeout: the library
// loops and eats memory on some damaged files.
#include "data/failure.h"
#include "data/mdbreader.h"

#include <QByteArray>

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

using namespace zazo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The library opens a path; a memory file keeps the disk out of the loop. The one file
    // is rewritten in place for each input, so its pages are not made anew every time.
    static const int fd = ::memfd_create("fuzz.mdb", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0 ||
        ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    const QString path = u"/proc/self/fd/" + QString::number(fd);
    try {
        const MdbReader reader(path);
        (void)reader.formatName();
        const QStringList tables = reader.tables();
        for (const QString &table : tables) {
            try {
                (void)reader.columns(table);
                qint64 rows = 0;
                reader.readRows(table, [&](const QVariantList &row) { rows += row.size(); });
            } catch (const Failure &) {
            }
        }
    } catch (const Failure &) {
    }
    return 0;
}
