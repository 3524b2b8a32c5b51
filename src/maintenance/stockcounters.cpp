#include "maintenance/stockcounters.h"

#include "data/failure.h"
#include "data/recordset.h"
#include "data/transactionguard.h"
#include "journal/journal.h"

#include <QStringList>

namespace zazo::stock {

namespace {

// The lines' quantities are 4-byte floats; they are summed as doubles, as the sold
// quantity is kept.
const QString recomputeSql = QStringLiteral(
    "UPDATE Artikal SET Promet = COALESCE((SELECT SUM(CAST(s.Kolicina AS DOUBLE PRECISION)) "
    "FROM Stavke s WHERE s.SifArt = Artikal.SifArt), 0)");

// Articles per piece of the recompute: small enough for a steady progress bar, large
// enough that the pieces' own statements cost nothing beside the sums.
constexpr int articlesPerPiece = 2000;

// The first code of each piece, in the order of the codes' index.
QStringList pieceStarts(const QSqlDatabase &db)
{
    QStringList starts;
    int article = 0;
    for (RecordSet codes = RecordSet::open(
             db, QStringLiteral("SELECT SifArt FROM Artikal WHERE SifArt IS NOT NULL ORDER BY "
                                "SifArt"));
         !codes.eof(); codes.moveNext(), ++article)
        if (article % articlesPerPiece == 0)
            starts << codes.value(QStringLiteral("SifArt")).toString();
    return starts;
}

} // namespace

// The recompute holds the lock the tills' line writes take: a till's line is either in
// the sum or written after it, never lost between reading the lines and storing the sum.
bool recomputeSold(const QSqlDatabase &db, const Progress &progress)
{
    TransactionGuard transaction(db);
    const QVariant soldBefore = journal::soldSum(db);
    const QStringList starts = pieceStarts(db);
    // Articles without a code have no lines either: their quantity becomes 0 first.
    execute(db, recomputeSql + QStringLiteral(" WHERE SifArt IS NULL"));
    for (qsizetype piece = 0; piece < starts.size(); ++piece) {
        if (piece + 1 < starts.size())
            execute(db, recomputeSql + QStringLiteral(" WHERE SifArt >= ? AND SifArt < ?"),
                    {starts[piece], starts[piece + 1]});
        else
            execute(db, recomputeSql + QStringLiteral(" WHERE SifArt >= ?"), {starts[piece]});
        if (progress && !progress(static_cast<double>(piece + 1) / starts.size()))
            return false;
    }
    if (progress && starts.isEmpty() && !progress(1.0))
        return false;
    const bool anyLine =
        RecordSet::open(db, QStringLiteral("SELECT 1 FROM Stavke LIMIT 1")).recordCount() > 0;
    journal::recordRecompute(db, soldBefore);
    transaction.commit();
    if (!anyLine)
        throw Failure(FailureCode::NoCurrentRecord,
                      QStringLiteral("There is no receipt line to recompute the sold "
                                     "quantities from."));
    return true;
}

namespace {

// The old values go into the zeroing's journal entry, in its transaction.
void zeroColumn(const QSqlDatabase &db, QStringView kind, const QString &column)
{
    TransactionGuard transaction(db);
    journal::recordZeroing(db, kind, column);
    execute(db, u"UPDATE Artikal SET " + column + u" = 0");
    transaction.commit();
}

} // namespace

void zeroCounted(const QSqlDatabase &db)
{
    zeroColumn(db, journal::kind::countedZeroed, QStringLiteral("Inventura"));
}

void zeroIntake(const QSqlDatabase &db)
{
    zeroColumn(db, journal::kind::intakeZeroed, QStringLiteral("Zaduzenje"));
}

int articlesToZero(const QSqlDatabase &db, const QString &column)
{
    return RecordSet::open(db, u"SELECT COUNT(*) AS Articles FROM Artikal WHERE " + column +
                                   u" IS NOT NULL AND " + column + u" <> 0")
        .value(QStringLiteral("Articles"))
        .toInt();
}

} // namespace zazo::stock
