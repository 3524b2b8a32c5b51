#include "floors.h"

#include "data/connection.h"
#include "data/dialect.h"
#include "data/recordset.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QTime>

namespace zazo::bench {

namespace {

// Lines of the floor's own document, far above what the generator writes.
constexpr int floorDocument = 32000;

} // namespace

void registerFloors(BenchEngine engine, ShopSize size)
{
    auto line = std::make_shared<int>(0);
    addScenario(
        {floorCommit, {}, QStringLiteral("the yardstick of every write"), 100}, engine, size,
        [line] {
            // The floor's own document starts empty in every run.
            if (*line == 0)
                execute(prepareConnection(),
                        QStringLiteral("DELETE FROM Stavke WHERE "
                                       "BrDok = ?"),
                        {floorDocument});
        },
        [line] {
            ++*line;
            execute(prepareConnection(),
                    QStringLiteral("INSERT INTO Stavke (BrDok, BrBlok, BrStavka, Datum, "
                                   "Vrijeme, SifArt, Kolicina, CijenaJed, CijenaSaPDV, "
                                   "StopaPDV, Odobren, Operater, Prodavac) VALUES (?, ?, "
                                   "?, ?, ?, 'A000001', 1, 1, 1, 17, '', 'x', '1')"),
                    {floorDocument, 1 + *line / 30000, *line % 30000, QDate::currentDate(),
                     QTime::currentTime()});
        });
    addScenario({floorLikeScan, {}, QStringLiteral("the yardstick of a lookup keystroke"), 30},
                engine, size, nullptr, [] {
                    const RecordSet set = RecordSet::open(
                        prepareConnection(),
                        QStringLiteral("SELECT SifArt, NazArt FROM Artikal WHERE SifArt LIKE ? "
                                       "OR NazArt LIKE ?"),
                        {QStringLiteral("%123%"), QStringLiteral("%123%")});
                    benchmark::DoNotOptimize(set.recordCount());
                });
    addScenario({floorReportQuery, {}, QStringLiteral("the yardstick of a report"), 10}, engine,
                size, nullptr, [] {
                    const QDate today = QDate::currentDate();
                    const RecordSet set = RecordSet::open(
                        prepareConnection(),
                        u"SELECT Datum, SUM(CijenaSaPDV) AS Iznos FROM Stavke WHERE Datum "
                        u"BETWEEN " +
                            dialect::dateLiteral(today.addYears(-1)) + u" AND " +
                            dialect::dateLiteral(today) + u" GROUP BY Datum ORDER BY Datum");
                    benchmark::DoNotOptimize(set.recordCount());
                });
    addScenario({floorRecompute, {}, QStringLiteral("the yardstick of the recompute"), 3}, engine,
                size, nullptr, [] {
                    execute(prepareConnection(),
                            QStringLiteral("UPDATE Artikal SET Promet = COALESCE((SELECT "
                                           "SUM(s.Kolicina) FROM Stavke s WHERE s.SifArt = "
                                           "Artikal.SifArt), 0)"));
                });
}

} // namespace zazo::bench
