#include "app/shopsetup.h"

#include "data/articlekey.h"
#include "data/articlesearch.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "data/settings.h"
#include "data/transactionguard.h"
#include "journal/journal.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace zazo::shop {

printout::SellerDetails readSeller(const QSqlDatabase &db)
{
    const RecordSet row =
        RecordSet::open(db, u"SELECT * FROM Prodavac WHERE Sifra = '1' LIMIT 1"_s);
    if (row.recordCount() == 0)
        return {u"1"_s, {}, {}, {}, {}, {}};
    return {row.text(u"Sifra"_s),  row.text(u"Naziv"_s),   row.text(u"Mjesto"_s),
            row.text(u"Adresa"_s), row.text(u"PDVBroj"_s), row.text(u"NemaPDV"_s)};
}

namespace {

// Inside the caller's transaction, with the change's journal entry.
void writeSeller(const QSqlDatabase &db, const printout::SellerDetails &seller)
{
    const QByteArray before = journal::sellerState(db);
    const QVariantList values{seller.name, seller.town, seller.address, seller.vatNumber,
                              seller.vatNote};
    if (execute(db,
                u"UPDATE Prodavac SET Naziv = ?, Mjesto = ?, Adresa = ?, PDVBroj = ?, "
                u"NemaPDV = ? WHERE Sifra = '1'"_s,
                values) == 0)
        execute(db,
                u"INSERT INTO Prodavac (Sifra, Naziv, Mjesto, Adresa, PDVBroj, NemaPDV) "
                u"VALUES ('1', ?, ?, ?, ?, ?)"_s,
                values);
    journal::recordSellerChanged(db, before);
}

} // namespace

void saveSeller(const QSqlDatabase &db, const printout::SellerDetails &seller)
{
    TransactionGuard transaction(db);
    writeSeller(db, seller);
    transaction.commit();
}

QString checkFirstDetails(const FirstDetails &details)
{
    if (details.seller.name.trimmed().isEmpty())
        return u"Upišite naziv prodavca (firme)."_s;
    const bool code = !details.operatorCode.trimmed().isEmpty();
    const bool name = !details.operatorName.trimmed().isEmpty();
    // Both filled or both empty is accepted; only one of the two is an error. Texts of blanks
    // alone count as empty.
    if (code != name)
        return u"Za operatera upišite i šifru i ime."_s;
    // The "K" that saveFirstDetails puts in front is not counted: a 12-character code is stored as
    // 13 characters.
    if (details.operatorCode.trimmed().size() > 12)
        return u"Šifra operatera može imati najviše 12 znakova."_s;
    return {};
}

namespace {

// Adds a catalogue row that is not goods: its unit is empty and its prices, tax rate and
// quantities are zero. The search key is stored together with the code.
void addRow(const QSqlDatabase &db, const QString &code, const QString &name)
{
    execute(db,
            u"INSERT INTO Artikal (SifArt, SifArtKljuc, NazArt, JedMjere, CijenaSaPDV, "
            u"CijenaBezPDV, StopaPDV, Zaduzenje, Promet, Inventura) "
            u"VALUES (?, ?, ?, '', 0, 0, 0, 0, 0, 0)"_s,
            {code, codeKey(code), name});
}

} // namespace

void saveFirstDetails(const QSqlDatabase &db, const FirstDetails &details)
{
    // The rows carry Promet, so they are written under the lock every till's writes take.
    TransactionGuard transaction(db);
    writeSeller(db, details.seller);
    if (!details.operatorCode.trimmed().isEmpty())
        addRow(db, u"K"_s + details.operatorCode.trimmed(), details.operatorName.trimmed());
    for (int digit = 0; digit < int(details.categories.size()); ++digit) {
        const QString caption = details.categories[digit].trimmed();
        if (!caption.isEmpty())
            addRow(db, QString::number(digit), caption);
    }
    writeMissingOrderKeys(db);
    transaction.commit();
    // A new shop's closing reports end with the journal's head, which a rewritten chain
    // no longer matches; a shop that was there before keeps its printouts as they were.
    QSettings &store = AppSettings::store();
    if (!store.contains(u"journal/printHead"_s))
        store.setValue(u"journal/printHead"_s, true);
    // Its zeroings and deletions ask first, as they do wherever a manager's PIN is set.
    if (!store.contains(u"access/confirmWipe"_s))
        store.setValue(u"access/confirmWipe"_s, true);
    useSellerOnPrintouts(details.seller);
}

void useSellerOnPrintouts(const printout::SellerDetails &seller)
{
    // Until a shop sets its own firm lines, its receipts and closing reports would carry
    // the built-in ones of another firm: a new shop's printouts name the new seller. The
    // outlet line and the firm's tax number are the shop's to set; they stay empty.
    QSettings &store = AppSettings::store();
    // Only a key that is absent counts as unset; a stored empty text is kept. Receipts and closing
    // reports are decided separately.
    if (!store.contains(u"receipt/firm"_s)) {
        store.setValue(u"receipt/firm"_s, seller.name.trimmed());
        store.setValue(u"receipt/outlet"_s, QString());
    }
    if (!store.contains(u"closing/firm"_s)) {
        store.setValue(u"closing/firm"_s, seller.name.trimmed());
        store.setValue(u"closing/taxNumber"_s, QString());
    }
    store.sync();
}

QString codingHint()
{
    return u"Šifra artikla: bilo koji tekst, npr. 1000 ili bar-kod.\n"
           u"Posebni redovi kataloga:\n"
           u"• operater: K i šifra operatera (K1 je operater sa šifrom 1); naziv je ime "
           u"operatera\n"
           u"• kategorija na ekranu kase: jedna cifra 0–9; naziv je natpis dugmeta\n"
           u"• artikal na dugmetu kategorije: cifra kategorije i mjesto 01–44, od 101 do "
           u"944 (301 je prvo dugme kategorije 3)\n"
           u"Više u uputstvu: tipka F1."_s;
}

} // namespace zazo::shop
