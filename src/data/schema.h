#pragma once

#include <QSqlDatabase>

namespace zazo {

// The tables Artikal, Stavke and Prodavac, with the version of their layout kept in
// the database so a later program can migrate an older file.
class Schema
{
public:
    static constexpr int currentVersion = 10;

    // Creates the tables in an empty database or migrates an older one. Returns
    // true when the tables were created now. Throws Failure.
    static bool ensure(QSqlDatabase &db);
    static int version(QSqlDatabase &db);
};

} // namespace zazo
