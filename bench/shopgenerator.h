#pragma once

#include <QSqlDatabase>

namespace zazo::bench {

struct ShopSize
{
    int articles = 0;
    int lines = 0;
};

// Fills an empty database with a reproducible shop: the same seed and size give the
// same rows. Articles carry codes "A000001" onwards with names built from a small
// vocabulary, plus the seller, five operators and ten board categories with slots.
// Lines come in receipts of one to eight lines and documents of about 1 000 lines, all
// documents closed but the last, dated one day per document backwards from today.
void generateShop(const QSqlDatabase &db, ShopSize size, quint32 seed = 20261220);

// The article code of the n-th generated article (1-based).
QString articleCode(int n);

} // namespace zazo::bench
