#pragma once

#include "data/settings.h"

#include <QSqlDatabase>

namespace zazo {

// The program keeps one database connection, opened at start from the settings.
// Every working window asks for it when it loads.
class Connection
{
public:
    static inline const QString mainName = QStringLiteral("zazo");

    // Opens the connection under the given name, makes it durable, and creates or
    // migrates the schema. Returns true when the database was created just now.
    // Throws Failure when the database cannot be opened.
    static bool open(const ConnectionSettings &settings, const QString &name = mainName);
    static void close(const QString &name = mainName);
};

// The connection that working windows use for all their record sets.
QSqlDatabase prepareConnection();

} // namespace zazo
