#include "catalogue/articlecatalogue.h"

#include "catalogue/articleprices.h"
#include "catalogue/shelflabel.h"
#include "data/articlekey.h"
#include "data/articlesearch.h"
#include "data/recordset.h"
#include "data/transactionguard.h"
#include "journal/journal.h"

#include <utility>

namespace zazo {

namespace {

// The code as typed, in any letter case, finds the article by its key.
const QString byCode = QStringLiteral("SELECT * FROM Artikal WHERE SifArtKljuc = ? LIMIT 1");

RecordSet articleByCode(const QSqlDatabase &db, const QString &code)
{
    return RecordSet::openTable(db, QStringLiteral("Artikal"), byCode, {codeKey(code)});
}

QString plainText(const RecordSet &article, const QString &column)
{
    return prices::storedNumberText(article.value(column));
}

// The stock taken in plus the intake typed, when one was typed: a stock with no value
// becomes the intake.
void addIntake(RecordSet &article, const QString &intake)
{
    // No intake typed leaves the stock column untouched. Otherwise a stock of 10 with an intake of
    // 2.5 becomes 12.5, and a null stock becomes 2.5, since null would otherwise hide that there
    // is nothing to add to.
    if (intake.isEmpty())
        return;
    const float quantity = textToFloat4(intake);
    const QVariant stored = article.value(QStringLiteral("Zaduzenje"));
    article.setValue(QStringLiteral("Zaduzenje"),
                     stored.isNull() ? QVariant(quantity)
                                     : QVariant(stored.toDouble() + static_cast<double>(quantity)));
}

void setDescription(RecordSet &article, const ArticleEntry &entry)
{
    article.setValue(QStringLiteral("NazArt"), entry.name);
    article.setValue(QStringLiteral("JedMjere"), entry.unit);
    article.setValue(QStringLiteral("StopaPDV"), textToFloat4(entry.rate));
    article.setValue(QStringLiteral("CijenaSaPDV"), textToFloat4(entry.priceWithVat));
    article.setValue(QStringLiteral("CijenaBezPDV"), textToFloat4(entry.priceWithoutVat));
}

} // namespace

std::optional<EntryProblem> checkEntry(const ArticleEntry &entry)
{
    if (entry.code.isEmpty())
        return EntryProblem{QStringLiteral("Niste unijeli sifru"), EntryField::Code};
    if (entry.name.isEmpty())
        return EntryProblem{QStringLiteral("Niste unijeli naziv"), EntryField::Name};
    if (entry.unit.isEmpty())
        return EntryProblem{QStringLiteral("Niste unijeli JED.MJERE"), EntryField::Unit};
    if (entry.rate.isEmpty())
        return EntryProblem{QStringLiteral("Niste unijeli stopu PDV"), EntryField::Rate};
    // One price is enough; the entry is refused only when both are empty, and the problem then
    // points at the price without VAT.
    if (entry.priceWithoutVat.isEmpty() && entry.priceWithVat.isEmpty())
        return EntryProblem{QStringLiteral("Niste unijeli cijenu bez pdv  ili cijenu sa pdv"),
                            EntryField::PriceWithoutVat};
    return std::nullopt;
}

ArticleCatalogue::ArticleCatalogue(QSqlDatabase db)
    : m_db(std::move(db))
{}

std::optional<ArticleFields> ArticleCatalogue::find(const QString &code) const
{
    if (code.isEmpty())
        return std::nullopt;
    RecordSet article = RecordSet::open(m_db, byCode, {codeKey(code)});
    // Another program may have written the article meanwhile, without its key.
    if (article.recordCount() <= 0 && writeKeysAfterMiss(m_db))
        article = RecordSet::open(m_db, byCode, {codeKey(code)});
    if (article.recordCount() <= 0)
        return std::nullopt;
    const QVariant name = article.value(QStringLiteral("NazArt"));
    const QVariant unit = article.value(QStringLiteral("JedMjere"));
    return ArticleFields{name.toString(),
                         plainText(article, QStringLiteral("Zaduzenje")),
                         plainText(article, QStringLiteral("Promet")),
                         plainText(article, QStringLiteral("Inventura")),
                         unit.toString(),
                         plainText(article, QStringLiteral("StopaPDV")),
                         plainText(article, QStringLiteral("CijenaSaPDV")),
                         plainText(article, QStringLiteral("CijenaBezPDV"))};
}

// The article, its order keys and its marks in the lookups' map are written as one.
void ArticleCatalogue::add(const ArticleEntry &entry) const
{
    TransactionGuard transaction(m_db);
    RecordSet article = RecordSet::openTable(m_db, QStringLiteral("Artikal"),
                                             QStringLiteral("SELECT * FROM Artikal WHERE 1 = 0"));
    article.addNew();
    article.setValue(QStringLiteral("SifArt"), entry.code);
    article.setValue(codeKeyColumn.toString(), codeKey(entry.code));
    article.setValue(QStringLiteral("Zaduzenje"), 0.0);
    addIntake(article, entry.intake);
    article.setValue(QStringLiteral("Promet"), 0.0);
    article.setValue(QStringLiteral("Inventura"), 0.0f);
    setDescription(article, entry);
    article.update();
    writeMissingOrderKeys(m_db);
    journal::recordArticle(m_db, journal::kind::articleAdded, {},
                           journal::articleState(m_db, entry.code));
    transaction.commit();
}

void ArticleCatalogue::correct(const ArticleEntry &entry) const
{
    TransactionGuard transaction(m_db);
    const QByteArray before = journal::articleState(m_db, entry.code);
    RecordSet article = articleByCode(m_db, entry.code);
    setDescription(article, entry);
    addIntake(article, entry.intake);
    article.setValue(QStringLiteral("Inventura"),
                     entry.counted.isEmpty() ? 0.0f : textToFloat4(entry.counted));
    article.update();
    writeMissingOrderKeys(m_db);
    journal::recordArticle(m_db, journal::kind::articleChanged, before,
                           journal::articleState(m_db, entry.code));
    transaction.commit();
}

void ArticleCatalogue::remove(const QString &code) const
{
    TransactionGuard transaction(m_db);
    const QByteArray before = journal::articleState(m_db, code);
    RecordSet article = articleByCode(m_db, code);
    article.deleteCurrent();
    journal::recordArticle(m_db, journal::kind::articleDeleted, before, {});
    transaction.commit();
}

QStringList ArticleCatalogue::shelfLabel(const QString &code) const
{
    const RecordSet article = RecordSet::open(m_db, byCode, {codeKey(code)});
    // The code is taken from the row and not from the argument, so the label carries it in its
    // stored letter case even when it was typed in another.
    return shelfLabelLines(article.text(QStringLiteral("SifArt")),
                           article.value(QStringLiteral("JedMjere")).toString(),
                           article.value(QStringLiteral("NazArt")).toString(),
                           article.float8(QStringLiteral("CijenaSaPDV")));
}

} // namespace zazo
