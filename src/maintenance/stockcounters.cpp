#include "maintenance/stockcounters.h"

#include "data/dialect.h"
#include "data/failure.h"
#include "data/recordset.h"

#include <QSqlError>

namespace zazo::stock {

namespace {

// The lines' quantities are 4-byte floats; they are summed as doubles, as the sold
// quantity is kept.
const QString recomputeSql = QStringLiteral(
    "UPDATE Artikal SET Promet = COALESCE((SELECT SUM(CAST(s.Kolicina AS DOUBLE PRECISION)) "
    "FROM Stavke s WHERE s.SifArt = Artikal.SifArt), 0)");

} // namespace

void recomputeSold(const QSqlDatabase &db)
{
    QSqlDatabase connection = db;
    if (!connection.transaction())
        throw dialect::failureFrom(connection.lastError(), dialect::engineOf(db));
    bool anyLine = false;
    try {
        execute(db, recomputeSql);
        anyLine =
            RecordSet::open(db, QStringLiteral("SELECT 1 FROM Stavke LIMIT 1")).recordCount() > 0;
        if (!connection.commit())
            throw dialect::failureFrom(connection.lastError(), dialect::engineOf(db));
    } catch (...) {
        connection.rollback();
        throw;
    }
    if (!anyLine)
        throw Failure(FailureCode::NoCurrentRecord,
                      QStringLiteral("There is no receipt line to recompute the sold "
                                     "quantities from."));
}

void zeroCounted(const QSqlDatabase &db)
{
    execute(db, QStringLiteral("UPDATE Artikal SET Inventura = 0"));
}

void zeroIntake(const QSqlDatabase &db)
{
    execute(db, QStringLiteral("UPDATE Artikal SET Zaduzenje = 0"));
}

} // namespace zazo::stock
