/*
 * Counts the articles that lack lookup keys and fills the keys in, one transaction per batch. Code
 * keys are handled on every engine, the order keys counted and written in pieces only on SQLite,
 * and both kinds advance together in each batch.
 */
#include "data/outsidekeys.h"

#include "data/articlekey.h"
#include "data/articlesearch.h"
#include "data/dialect.h"
#include "data/failure.h"
#include "data/transactionguard.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace zazo {

namespace {

// Counted through the partial index of the rows without that key.
int articlesWhere(const QSqlDatabase &db, const QString &condition)
{
    QSqlQuery count(db);
    if (!count.exec(u"SELECT COUNT(*) FROM Artikal WHERE " + condition) || !count.next())
        throw dialect::failureFrom(count.lastError(), dialect::engineOf(db));
    return count.value(0).toInt();
}

bool orderKeysWritten(const QSqlDatabase &db)
{
    return dialect::engineOf(db) == Engine::Sqlite;
}

} // namespace

int articlesWithoutKeys(const QSqlDatabase &db)
{
    const int codeKeys = articlesWhere(db, QStringLiteral("SifArtKljuc IS NULL"));
    if (!orderKeysWritten(db))
        return codeKeys;
    // The larger count, not the sum, so rows lacking both keys are not counted twice: 40 and 25
    // give 40.
    return std::max(codeKeys, articlesWhere(db, QStringLiteral("SifArtRed IS NULL")));
}

void writeOutsideKeys(const QSqlDatabase &db, const std::function<bool(int keyed)> &batchDone)
{
    if (articlesWhere(db, QStringLiteral("SifArtKljuc IS NULL")) > 0)
        refuseCodesDifferingInCase(db);
    // A short batch ends the loop; with a smaller order-key piece, a full piece would look like
    // the last one.
    static_assert(outsideKeysBatch == orderKeyPiece);
    int keyed = 0;
    for (;;) {
        TransactionGuard transaction(db);
        qsizetype written = writeMissingCodeKeys(db, outsideKeysBatch);
        if (orderKeysWritten(db))
            written = std::max(written, writeOrderKeyPiece(db));
        // The last batch also cuts the lookups' map where the new rows made it too long.
        const bool last = written < outsideKeysBatch;
        if (last)
            writeMissingOrderKeys(db);
        // Committed before batchDone runs, so the reported progress is already stored. Exactly
        // 5000 rows take two rounds, the second writing 0 and reporting 5000 again.
        transaction.commit();
        keyed += static_cast<int>(written);
        if (!batchDone(keyed) || last)
            return;
    }
}

} // namespace zazo
