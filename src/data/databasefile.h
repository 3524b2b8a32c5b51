#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zazo {

class Failure;

// What a path given as the shop's SQLite database holds, found without writing to it:
// a mistyped path must not become an empty shop, and another program's file must not get
// our tables.
enum class DatabaseFileKind {
    Missing,    // nothing at that path
    Ours,       // a database of this program, in a layout this program opens or migrates
    Foreign,    // any other file: another program's database, a file of another shape
    Newer,      // ours, but made by a newer version of the program
    Unreadable, // it cannot be read (permissions, a damaged disk)
};

struct DatabaseFileCheck
{
    DatabaseFileKind kind = DatabaseFileKind::Missing;
    QString detail; // the technical reason, shown under the message
};

DatabaseFileCheck inspectDatabaseFile(const QString &path);

// The first column of every row the statement gives, on an SQLite file opened read-only
// through the engine as the URI says, with further open flags; nothing when the file cannot
// be opened or the statement fails.
std::optional<QStringList> readOnlyColumn(const QByteArray &uri, const char *sql,
                                          int openFlags = 0);

// Whether a new database file can be made at the path: the folder exists or can be made,
// and a file can be written in it. Leaves nothing behind. Empty when it can, else the
// technical reason.
QString reasonCannotCreate(const QString &path);

// The Bosnian message for a refused database file, naming it, with the technical detail
// below. Empty for Ours.
QString refusalText(const QString &path, const DatabaseFileCheck &check);

// For a database named on the command line, checked before any window opens: what is
// wrong, or empty when it may be opened (or made, with mayCreate).
QString commandLineRefusal(const QString &path, bool mayCreate);

// The message when a new shop cannot be made at the path, with the reason below.
QString cannotCreateText(const QString &path, const QString &reason);

// What the start-up shows for a failure to open the shop's database: the refusals above
// as they are, anything else (a server away, a driver missing) under a Bosnian line.
QString databaseFailureText(const Failure &failure);

} // namespace zazo
