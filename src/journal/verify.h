#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// zazo --verify and zazo --export-journal: the journal checked and handed to an auditor.
namespace zazo::journal {

struct Verdict
{
    bool sound = false;
    // Bosnian: "ispravno" with the count and the date range, or the first broken link and
    // the receipt or document it concerns.
    QString text;
};

// Walks the chain from its first entry, checking each entry's place and hash, and compares
// every printed receipt's and every closed document's stored lines with their entries,
// all on one snapshot of the database. Of several faults it names the one of the earliest
// entry. Throws Failure when the database cannot be read.
Verdict verify(const QSqlDatabase &db);

// Writes the entries whose time falls on the days from `from` to `to` (either may be null
// for no bound) to the file as JSON Lines: seq, time, till, operator, kind, previous (the
// hash before it), hash, contents (base64 of the canonical bytes) and text (the same bytes
// as UTF-8, for reading). Returns the number written; throws Failure.
qint64 exportJournal(const QSqlDatabase &db, const QString &file, const QDate &from,
                     const QDate &to);

} // namespace zazo::journal
