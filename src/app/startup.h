#pragma once

#include "data/settings.h"

#include <optional>

namespace zazo {

// Opens the shop's database when the program starts. A database that is not there is
// made only when allowed, or when the user asks for it in the box that names the missing
// file; the box also offers to choose another file or to quit. A file that is not one of
// ours is refused, and the user may choose another. Returns whether the database was
// made now, or nothing when the user quit. The chosen file is kept in the settings when
// keepChoice is set (the database came from the settings, not the command line).
std::optional<bool> openShopDatabase(ConnectionSettings &connection, bool mayCreate,
                                     bool keepChoice);

} // namespace zazo
