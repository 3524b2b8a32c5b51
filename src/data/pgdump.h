#pragma once

#include "data/backup.h"
#include "data/settings.h"

#include <QDate>

namespace zazo {

// Whether a PostgreSQL shop is dumped after a closing: when backup/folder is set.
bool postgresDumpWanted();

// Dumps the PostgreSQL database after a day closing with pg_dump, in its custom format
// (pg_restore reads it back), into the backup folder as
// "<database name>-<document number>-<yyyy-MM-dd>.dump", then keeps the newest copies as
// the SQLite copies are kept. The dump reads one snapshot of the database, so the tills
// go on selling meanwhile; it waits for the server within the connection's timeouts and
// for pg_dump within a bound. Throws Failure with the reason in Bosnian; the closing
// stands either way.
BackupResult dumpPostgresAfterClosing(const ConnectionSettings &source, int documentNumber,
                                      const QDate &date, const BackupSettings &settings);

} // namespace zazo
