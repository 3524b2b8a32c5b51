#include "scenarios.h"

#include "data/connection.h"
#include "data/recordset.h"
#include "data/transactionguard.h"
#include "journal/journal.h"
#include "journal/verify.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace zazo::bench {

namespace {

// A receipt of the shop's first document: the one the entries are written for.
std::pair<int, int> someReceipt()
{
    const RecordSet first = RecordSet::open(
        prepareConnection(), u"SELECT BrDok, BrBlok FROM Stavke ORDER BY BrDok, BrBlok LIMIT 1"_s);
    return {first.int16(u"BrDok"_s), first.int16(u"BrBlok"_s)};
}

// What the journal adds to a printed receipt: its entry, in a transaction of its own after
// the printout, is the whole of it.
void registerReceiptEntry(BenchEngine engine)
{
    auto receipt = std::make_shared<std::pair<int, int>>();
    addScenario(
        {u"journal: a printed receipt's entry, all that the journal adds to printing"_s,
         {{Goal::Measure::P95, 1.0, u"≤ 1 ms p95"_s}},
         50},
        engine, referenceSize(),
        [receipt] {
            if (receipt->first == 0)
                *receipt = someReceipt();
        },
        [receipt] {
            journal::recordReceiptPrinted(prepareConnection(), receipt->first, receipt->second, {});
        });
}

// What the journal adds to a line entry: a corrected line's entry, written inside the
// line's own transaction (a new line writes none). Each repetition is the line's write in a
// guarded transaction with the entry; the floor is the same write and transaction without
// it, measured in the same loop, so the two differ by the entry alone (its read of the
// chain's head included, which the till's line write folds into its filing query). The write turns
// the line's sign (an engine skips a write that changes nothing); floor and scenario alternate, so
// the line ends as it was.
void registerLineEntry(BenchEngine engine)
{
    auto receipt = std::make_shared<std::pair<int, int>>();
    const auto lineWrite = [receipt](bool withEntry) {
        if (receipt->first == 0)
            *receipt = someReceipt();
        const QSqlDatabase db = prepareConnection();
        TransactionGuard transaction(db);
        executeKept(db,
                    u"UPDATE Stavke SET Kolicina = -Kolicina WHERE BrDok = ? AND BrBlok = ? AND "
                    u"BrStavka = 1"_s,
                    {receipt->first, receipt->second});
        if (withEntry)
            journal::recordLineCorrected(db,
                                         {receipt->first, receipt->second, 1, u"A1"_s, 1.0f, 2.5f,
                                          2.0f, 5.0f, u"Blagajnik"_s},
                                         journal::readHead(db));
        transaction.commit();
    };
    addScenario({u"journal: a corrected line's write with its entry (the floor: the same write "
                 u"without it)"_s,
                 {{Goal::Measure::P95, 1.0, u"≤ 1 ms p95 over the floor (read in the table)"_s}},
                 50,
                 {u"the same line write without the entry"_s,
                  [lineWrite] { return millisecondsOf([lineWrite] { lineWrite(false); }); }}},
                engine, referenceSize(), nullptr, [lineWrite] { lineWrite(true); });
}

void registerVerify(BenchEngine engine)
{
    addScenario({u"journal: zazo --verify over the whole shop"_s,
                 {{Goal::Measure::Median, 10000.0, u"≤ 10 s"_s}},
                 3},
                engine, referenceSize(), nullptr, [] { journal::verify(prepareConnection()); });
}

} // namespace

void registerJournalScenarios(BenchEngine engine)
{
    registerReceiptEntry(engine);
    registerLineEntry(engine);
    registerVerify(engine);
}

} // namespace zazo::bench
