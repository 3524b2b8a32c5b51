#pragma once

#include "till/boardlayout.h"

#include <QSqlDatabase>

#include <vector>

// The catalogue rows the touch board is laid out from, in code order. Both read through
// the unique index on Artikal.SifArt and throw Failure when the read fails.
namespace zazo::till {

// The category rows "0" to "9".
std::vector<BoardRow> categoryRows(const QSqlDatabase &db);

// The rows on the slot codes of the category; the engine matches them without regard to
// case, so the board still compares the codes itself.
std::vector<BoardRow> slotRows(const QSqlDatabase &db, const QString &category);

} // namespace zazo::till
