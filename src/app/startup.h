#pragma once

#include "data/settings.h"

#include <optional>

namespace zazo {

// Opens the shop's database when the program starts. A database that is not there is
// made only when allowed, or when the user asks for it in the box that names the missing
// file; the box also offers to choose another file or to quit. A file that is not one of
// ours is refused, and the user may choose another; a PostgreSQL server that does not
// answer is named, and the user may try again. Returns whether the database was
// made now, or nothing when the user quit. The chosen file is kept in the settings when
// keepChoice is set (the database came from the settings, not the command line).
std::optional<bool> openShopDatabase(ConnectionSettings &connection, bool mayCreate,
                                     bool keepChoice);

// A database named on the command line that is refused (another program's file, a folder,
// a newer version): the box the start-up shows for a refused file, with only "Izađi".
// Returns the program's exit status, 1.
int refuseCommandLineDatabase(const QString &refusal);

} // namespace zazo
