#include "maintenance/stockcounters.h"

#include "data/failure.h"
#include "data/recordset.h"
#include "data/transactionguard.h"

namespace zazo::stock {

namespace {

// The lines' quantities are 4-byte floats; they are summed as doubles, as the sold
// quantity is kept.
const QString recomputeSql = QStringLiteral(
    "UPDATE Artikal SET Promet = COALESCE((SELECT SUM(CAST(s.Kolicina AS DOUBLE PRECISION)) "
    "FROM Stavke s WHERE s.SifArt = Artikal.SifArt), 0)");

} // namespace

// The recompute holds the lock the tills' line writes take: a till's line is either in
// the sum or written after it, never lost between reading the lines and storing the sum.
void recomputeSold(const QSqlDatabase &db)
{
    TransactionGuard transaction(db);
    execute(db, recomputeSql);
    const bool anyLine =
        RecordSet::open(db, QStringLiteral("SELECT 1 FROM Stavke LIMIT 1")).recordCount() > 0;
    transaction.commit();
    if (!anyLine)
        throw Failure(FailureCode::NoCurrentRecord,
                      QStringLiteral("There is no receipt line to recompute the sold "
                                     "quantities from."));
}

void zeroCounted(const QSqlDatabase &db)
{
    TransactionGuard transaction(db);
    execute(db, QStringLiteral("UPDATE Artikal SET Inventura = 0"));
    transaction.commit();
}

void zeroIntake(const QSqlDatabase &db)
{
    TransactionGuard transaction(db);
    execute(db, QStringLiteral("UPDATE Artikal SET Zaduzenje = 0"));
    transaction.commit();
}

} // namespace zazo::stock
