#pragma once

#include <QSqlDatabase>

namespace zazo {

// A small shop to try the till with: the seller, two operators, three categories
// with articles on their board slots and a few ordinary articles.
void fillDemoShop(const QSqlDatabase &db);

} // namespace zazo
