#pragma once

#include <QSqlDatabase>

namespace zazo {

// Rows written from outside the program lack their keys: an opening writes them now, or
// leaves them to the program's start-up, which writes them with its progress shown
// (outsidekeys.h).
enum class OutsideKeys { WriteNow, LeaveToStartUp };

// The tables Artikal, Stavke and Prodavac, with the version of their layout kept in
// the database so a later program can migrate an older file.
class Schema
{
public:
    static constexpr int currentVersion = 10;

    // Creates the tables in an empty database or migrates an older one. Returns
    // true when the tables were created now. Throws Failure.
    static bool ensure(QSqlDatabase &db, OutsideKeys outsideKeys = OutsideKeys::WriteNow);
    static int version(QSqlDatabase &db);
    // The shop's own id, made once with its database; every backup copy carries it, so
    // copies of this shop are told from other files in a shared backup folder.
    static QString shopId(const QSqlDatabase &db);
};

} // namespace zazo
