#pragma once

#include "data/rowsource.h"

#include <QSqlDatabase>
#include <QStringList>

#include <atomic>
#include <functional>

namespace zazo {

// What the three till tables hold, the figures a shopkeeper checks after moving over.
struct ImportTotals
{
    qint64 articles = 0;
    qint64 lines = 0;
    qint64 sellers = 0;
    double sumKolicina = 0.0;
    double sumCijenaSaPDV = 0.0;
    // 0 when there are no lines.
    int maxBrDok = 0;
    int maxBrBlok = 0;
};

struct ImportResult
{
    ImportTotals source;        // as read from the old file
    ImportTotals imported;      // read back from the program's database
    QStringList skippedColumns; // "Table.Column" the program does not keep

    // The report for the user, in Bosnian, one figure per line.
    QString summary() const;
};

// What the program's database holds now; a caller asks before replacing it.
ImportTotals readTotals(const QSqlDatabase &db);
bool holdsTillData(const ImportTotals &totals);

// Told, every so many rows, the rows of a table read so far. It may throw Cancelled to
// stop the import, which then rolls back.
using ImportProgress = std::function<void(const QString &table, qint64 rows)>;

// Moves the catalogue, the sale lines and the seller from an old database into the
// program's database, in one transaction: either everything comes over or nothing
// changes.
//
// A database that already holds articles, lines or sellers is refused unless `replace`
// is given; their rows are then deleted in the same transaction, so they are gone only
// if the whole import succeeds. Before the commit the totals are read back and compared
// with the source.
//
// Throws Failure: ItemNotFound for a missing table or column, Overflow or TypeMismatch
// for a value that does not fit its column (naming table, row and column), DuplicateKey
// and the database's own failures as they come, each with the table and row.
ImportResult importOldDatabase(const RowSource &source, const QSqlDatabase &db,
                               bool replace = false, const ImportProgress &progress = {});

// Imports an old Access database file as the program does, read by the reader process
// (MdbReaderProcess). A set cancel flag stops the reading at once and the import throws
// Cancelled, the database as it was.
ImportResult importAccessFile(const QString &file, const QSqlDatabase &db, bool replace = false,
                              const ImportProgress &progress = {},
                              const std::atomic_bool *cancel = nullptr);

} // namespace zazo
