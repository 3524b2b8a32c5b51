#include "floors.h"

#include "bareengine.h"
#include "data/dialect.h"

#include <QDate>
#include <QTime>

namespace zazo::bench {

namespace {

// Lines of the floor's own document, far above what the generator writes and below the
// till's own documents of the benchmark. They are stored closed, so the till never
// continues this document.
constexpr int floorDocument = 32000;

} // namespace

Floor commitFloor()
{
    auto line = std::make_shared<int>(0);
    return {QStringLiteral("one durable insert and commit"), [line] {
                // The floor's own document starts empty in every run.
                if (*line == 0)
                    bare::statementMilliseconds(
                        QStringLiteral("DELETE FROM Stavke WHERE BrDok = ") +
                        QString::number(floorDocument));
                ++*line;
                const QDate today = QDate::currentDate();
                return bare::statementMilliseconds(
                    QStringLiteral("INSERT INTO Stavke (BrDok, BrBlok, BrStavka, Datum, Vrijeme, "
                                   "SifArt, Kolicina, CijenaJed, CijenaSaPDV, StopaPDV, Odobren, "
                                   "Operater, Prodavac) VALUES (%1, %2, %3, %4, '12:00:00', "
                                   "'A000001', 1, 1, 1, 17, '1', 'x', '1')")
                        .arg(floorDocument)
                        .arg(1 + *line / 30000)
                        .arg(*line % 30000)
                        .arg(dialect::dateLiteral(today)));
            }};
}

Floor queryFloor(const QString &what, const QString &sql)
{
    return queriesFloor(what, {sql});
}

Floor queriesFloor(const QString &what, const QStringList &sql)
{
    return {what, [sql] {
                double ms = 0.0;
                for (const QString &query : sql)
                    ms += bare::queryMilliseconds(query);
                return ms;
            }};
}

Floor recomputeFloor()
{
    return {QStringLiteral("set-based recompute of Promet, one statement"), [] {
                return bare::statementMilliseconds(
                    QStringLiteral("UPDATE Artikal SET Promet = COALESCE((SELECT SUM(s.Kolicina) "
                                   "FROM Stavke s WHERE s.SifArt = Artikal.SifArt), 0)"));
            }};
}

} // namespace zazo::bench
