#pragma once

#include <QSqlDriver>
#include <QVariant>

#include <algorithm>
#include <initializer_list>

namespace zazo {

// The engine's own handle of a driver's connection (sqlite3*, PGconn*), when the driver
// gives one under one of the type names; null otherwise.
template <typename Handle>
Handle engineHandle(const QSqlDriver *driver, std::initializer_list<const char *> typeNames)
{
    const QVariant handle = driver->handle();
    const bool named = std::any_of(typeNames.begin(), typeNames.end(), [&](const char *name) {
        return qstrcmp(handle.typeName(), name) == 0;
    });
    if (!handle.isValid() || !named)
        return nullptr;
    return *static_cast<const Handle *>(handle.constData());
}

} // namespace zazo
