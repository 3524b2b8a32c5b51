/*
 * Fills and compares the folded form of article codes. Rows of Artikal are gathered by
 * storedCodes, folded by codeKey and written back by writeCodeKeys in batches. The two
 * writeMissingCodeKeys do not look for clashing codes themselves, while writeKeysAfterMiss sets
 * clashing rows aside before it writes. The guard statements are only returned as SQL text, for
 * the caller to execute. Codes in Stavke are matched to the catalogue through the same folding, so
 * a change to codeKey reaches each of these paths.
 */
#include "data/articlekey.h"

#include "data/articlesearch.h"
#include "data/dialect.h"
#include "data/failure.h"
#include "data/statementdeadline.h"
#include "data/transactionguard.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <map>
#include <vector>

namespace zazo {

namespace {

struct StoredCode
{
    qlonglong id;
    QString code;
};

// A look-up that misses runs these while the window waits: they are watched as the
// windows' own statements.
QSqlQuery run(const QSqlDatabase &db, const QString &sql)
{
    const StatementDeadline deadline(db);
    QSqlQuery query(db);
    // Has to be set before exec to take effect; the rows can then be read once, front to back.
    query.setForwardOnly(true);
    if (!query.exec(sql))
        throw dialect::failureFrom(query.lastError(), dialect::engineOf(db));
    return query;
}

QSqlQuery prepared(const QSqlDatabase &db, const QString &sql)
{
    const StatementDeadline deadline(db);
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw dialect::failureFrom(query.lastError(), dialect::engineOf(db));
    return query;
}

// Both texts are pasted into the SQL as they stand, so they must be the program's own, begin with
// a space and carry no typed value. The order by id settles which of two clashing codes counts as
// the first. The whole result is gathered before returning, so no cursor on Artikal is left open
// when the caller starts to update it.
std::vector<StoredCode> storedCodes(const QSqlDatabase &db, QStringView condition = {},
                                    QStringView limit = {})
{
    QSqlQuery query =
        run(db, u"SELECT id, SifArt FROM Artikal" + condition + u" ORDER BY id" + limit);
    std::vector<StoredCode> codes;
    while (query.next())
        codes.push_back({query.value(0).toLongLong(), query.value(1).toString()});
    return codes;
}

// Ends in a colon: each caller adds what the user has to do.
QString caseClashText(const QStringList &clashes)
{
    return u"Baza ima sifre artikala koje se razlikuju samo po velikim i malim slovima: " +
           clashes.join(u"; ") + u". Sifra je ista bez obzira na velika i mala slova:";
}

void writeCodeKeys(const QSqlDatabase &db, const std::vector<StoredCode> &codes);

} // namespace

QString codeKey(QStringView code)
{
    return code.toString().toCaseFolded();
}

void refuseCodesDifferingInCase(const QSqlDatabase &db)
{
    // Ordered by folded code, so the message lists clashes in that order and the spellings of one
    // clash by id: "AB1" (id 3) and "ab1" (id 7) give "AB1 i ab1".
    std::map<QString, QStringList> byKey;
    for (const StoredCode &stored : storedCodes(db))
        byKey[codeKey(stored.code)].append(stored.code);
    QStringList clashes;
    for (const auto &[key, codes] : byKey)
        if (codes.size() > 1)
            clashes.append(codes.join(u" i "));
    if (!clashes.isEmpty())
        throw Failure(FailureCode::UnrecognizedDatabase,
                      caseClashText(clashes) +
                          u" promijenite ili obrisite suvisne sifre, pa ponovo otvorite bazu. "
                          u"Baza nije mijenjana.");
}

void writeMissingCodeKeys(const QSqlDatabase &db)
{
    writeCodeKeys(db, storedCodes(db, u" WHERE SifArtKljuc IS NULL"));
}

// A result below `rows` tells the caller that no row without a key is left. `rows` must not be
// negative: PostgreSQL refuses such a LIMIT and SQLite takes it as no limit.
qsizetype writeMissingCodeKeys(const QSqlDatabase &db, int rows)
{
    const QString limit = u" LIMIT " + QString::number(rows);
    const std::vector<StoredCode> codes = storedCodes(db, u" WHERE SifArtKljuc IS NULL", limit);
    writeCodeKeys(db, codes);
    return static_cast<qsizetype>(codes.size());
}

// A key is stale when the code changes and the key does not: "AB1" changed to "AB2" with the key
// left at "ab1" loses it, while an update that sets the key to "ab2" as well stands. The
// comparisons are the kind that treat NULL as a value; with a plain = a NULL on either side would
// keep the trigger from acting.
QStringList codeKeyGuardStatements(Engine engine)
{
    QStringList statements{QStringLiteral(
        "CREATE INDEX artikal_bez_kljuca ON Artikal (id) WHERE SifArtKljuc IS NULL")};
    // "|| ''" compares the codes letter for letter: a code retyped in another case keeps its
    // key, which is the same.
    if (engine == Engine::Postgres)
        return statements
               << QStringLiteral(
                      "CREATE OR REPLACE FUNCTION artikal_kljuc_zastario() RETURNS trigger "
                      "LANGUAGE plpgsql AS $$ BEGIN IF NEW.SifArt || '' IS DISTINCT FROM "
                      "OLD.SifArt || '' AND NEW.SifArtKljuc IS NOT DISTINCT FROM "
                      "OLD.SifArtKljuc THEN NEW.SifArtKljuc := NULL; END IF; RETURN NEW; END $$")
               << QStringLiteral("CREATE TRIGGER artikal_kljuc_sifart BEFORE UPDATE OF SifArt ON "
                                 "Artikal FOR EACH ROW EXECUTE FUNCTION artikal_kljuc_zastario()");
    // A SQLite trigger cannot assign to the new row, hence a second UPDATE after the first. It
    // sets SifArtKljuc alone, so it does not set off this trigger again.
    return statements << QStringLiteral(
               "CREATE TRIGGER artikal_kljuc_sifart AFTER UPDATE OF SifArt ON Artikal WHEN "
               "new.SifArt || '' IS NOT old.SifArt || '' AND new.SifArtKljuc IS "
               "old.SifArtKljuc BEGIN UPDATE Artikal SET SifArtKljuc = NULL WHERE id = new.id; "
               "END");
}

bool writeKeysAfterMiss(const QSqlDatabase &db)
{
    // Asked before the transaction opens, so a miss while every key is in place costs one short
    // read.
    if (!run(db, QStringLiteral("SELECT 1 FROM Artikal WHERE SifArtKljuc IS NULL LIMIT 1")).next())
        return false;
    TransactionGuard transaction(db);
    std::map<QString, QString> keyed; // key → the code of the article that has it
    // Folded again from the codes instead of read from the column, so both loops compare keys made
    // the same way.
    for (const StoredCode &stored : storedCodes(db, u" WHERE SifArtKljuc IS NOT NULL"))
        keyed.emplace(codeKey(stored.code), stored.code);
    std::vector<StoredCode> accepted;
    QStringList clashes;
    for (const StoredCode &stored : storedCodes(db, u" WHERE SifArtKljuc IS NULL")) {
        // An emplace that finds the key taken inserts nothing and returns the entry already there,
        // so `holder` is the article that keeps the code. With "AB1" keyed and "ab1", "C2", "c2"
        // without keys, "C2" is accepted and the clashes read "AB1 i ab1" and "C2 i c2".
        const auto [holder, added] = keyed.emplace(codeKey(stored.code), stored.code);
        if (added)
            accepted.push_back(stored);
        else
            clashes.append(holder->second + u" i " + stored.code);
    }
    writeCodeKeys(db, accepted);
    writeMissingOrderKeys(db);
    // Committed before the clashes are reported, so the accepted rows keep their keys although the
    // caller gets a Failure. The clashing rows stay without one, and the next miss reports them
    // again.
    transaction.commit();
    if (!clashes.isEmpty())
        throw Failure(FailureCode::UnrecognizedDatabase,
                      caseClashText(clashes) +
                          u" kasa ne koristi artikal upisan izvan programa dok se njegova sifra "
                          u"ne promijeni ili dok se on ne obrise.");
    return !accepted.empty();
}

namespace {

void writeCodeKeys(const QSqlDatabase &db, const std::vector<StoredCode> &codes)
{
    // Many rows per statement: a catalogue of 100 000 articles is one round trip per
    // batch on PostgreSQL, not per row. Both engines name the VALUES columns column1, ...
    constexpr size_t batchRows = 500;
    // The casts give the placeholders their types: in a bare VALUES list PostgreSQL would take
    // them as text, and the comparison with the numeric id would fail.
    const auto statement = [](size_t rows) -> QString {
        return u"UPDATE Artikal SET SifArtKljuc = k.column2 FROM (VALUES " +
               QStringList(static_cast<qsizetype>(rows),
                           QStringLiteral("(CAST(? AS BIGINT), CAST(? AS TEXT))"))
                   .join(u", ") +
               u") AS k WHERE Artikal.id = k.column1";
    };
    QSqlQuery full = prepared(db, statement(batchRows));
    for (size_t first = 0; first < codes.size(); first += batchRows) {
        const size_t rows = std::min(batchRows, codes.size() - first);
        // Only the last batch can be short, so at most one further statement is prepared: 1200
        // codes run `full` for two batches of 500 and `shorter` for the remaining 200.
        QSqlQuery shorter = rows == batchRows ? QSqlQuery() : prepared(db, statement(rows));
        QSqlQuery &update = rows == batchRows ? full : shorter;
        for (size_t i = 0; i < rows; ++i) {
            // Placeholders are numbered from 0 across the whole list: row i has its id at 2i and
            // its key at 2i + 1.
            update.bindValue(static_cast<int>(2 * i), codes[first + i].id);
            update.bindValue(static_cast<int>(2 * i + 1), codeKey(codes[first + i].code));
        }
        const StatementDeadline deadline(db);
        if (!update.exec())
            throw dialect::failureFrom(update.lastError(), dialect::engineOf(db));
    }
}

} // namespace

void spellLineCodesAsCatalogue(const QSqlDatabase &db)
{
    // Holds one spelling per folded code. Were two articles to share a key, the one with the
    // higher id would replace the other.
    QHash<QString, QString> catalogueSpelling;
    for (const StoredCode &stored : storedCodes(db))
        catalogueSpelling.insert(codeKey(stored.code), stored.code);
    // "|| ''" makes the code an expression, which both engines compare letter for letter,
    // where the column itself compares without regard to ASCII case.
    QSqlQuery spellings = run(db, QStringLiteral("SELECT DISTINCT SifArt || '' FROM Stavke"));
    // Read to the end before the first update, because the updates change the very column being
    // read.
    QStringList typed;
    while (spellings.next())
        typed.append(spellings.value(0).toString());
    // The first comparison is on the bare column and may match other spellings too; the second
    // keeps only the rows spelled exactly as `code`, which is why the same value is bound twice.
    QSqlQuery respell = prepared(
        db, QStringLiteral("UPDATE Stavke SET SifArt = ? WHERE SifArt = ? AND SifArt || '' = ?"));
    for (const QString &code : typed) {
        // Empty when no article has the code, and such lines keep what was typed. With the article
        // "AB1", lines "ab1" and "Ab1" are rewritten, while "AB1" and an unknown "X9" are skipped.
        const QString catalogue = catalogueSpelling.value(codeKey(code));
        if (catalogue.isEmpty() || catalogue == code)
            continue;
        respell.bindValue(0, catalogue);
        respell.bindValue(1, code);
        respell.bindValue(2, code);
        if (!respell.exec())
            throw dialect::failureFrom(respell.lastError(), dialect::engineOf(db));
    }
}

} // namespace zazo
