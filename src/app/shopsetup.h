#pragma once

#include "till/salelines.h"

#include <QSqlDatabase>
#include <QString>

#include <array>

// A new shop's first details, without any widget: the seller row, the first operator and
// the board's categories, all rows the till already reads. Operators are catalogue rows
// "K" + their code, categories the rows "0" to "9", board articles the rows of a category
// digit and a slot 01 to 44.
namespace zazo::shop {

// Seller row '1' of Prodavac, with empty texts while the shop has none.
printout::SellerDetails readSeller(const QSqlDatabase &db);
// Writes seller row '1', adding it when the shop has none. Throws Failure.
void saveSeller(const QSqlDatabase &db, const printout::SellerDetails &seller);

struct FirstDetails
{
    printout::SellerDetails seller;
    QString operatorCode; // as the cashier types it at the till, without the "K"
    QString operatorName;
    std::array<QString, 10> categories; // caption of category row "0" to "9"; empty: none
};

// What is missing or wrong, in words for the user, or empty when the details can be
// saved. The seller's name is needed; an operator needs both code and name.
QString checkFirstDetails(const FirstDetails &details);

// Stores the seller, the operator row and the category rows in one transaction: all of
// them or, on a failure (an operator or category code that exists), none. Throws Failure.
void saveFirstDetails(const QSqlDatabase &db, const FirstDetails &details);
// The firm lines of receipts and closing reports take the seller's name, where the
// settings do not name the shop's own yet.
void useSellerOnPrintouts(const printout::SellerDetails &seller);

// How the catalogue codes its special rows, for the article window's code field.
QString codingHint();

} // namespace zazo::shop
