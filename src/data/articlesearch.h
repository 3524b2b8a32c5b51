#pragma once

#include "data/dialect.h"

#include <QString>
#include <QStringView>
#include <QVariantList>

namespace zazo {

struct SqlCondition
{
    QString sql;
    QVariantList params;
};

// The LIKE pattern that finds a fragment anywhere in a text, the fragment taken literally:
// "%" and "_" typed by the user are escaped with a backslash (queries add ESCAPE '\').
QString containsPattern(const QString &fragment);

// The rows of Artikal whose column (SifArt or NazArt) contains the fragment, letters
// compared without regard to case: the LIKE of the lookups, served by a trigram index.
// On SQLite the FTS5 table artikal_trigram narrows the rows down to those that hold the
// fragment's trigrams and the program's LIKE keeps the exact ones; on PostgreSQL ILIKE on
// the column as text uses the pg_trgm index. A fragment shorter than three letters has no
// trigram and is a scan, as it was. An empty fragment is no condition.
SqlCondition articleContains(Engine engine, QStringView column, const QString &fragment);

} // namespace zazo
