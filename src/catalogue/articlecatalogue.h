#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace zazo {

// What article maintenance's entry fields hold, as typed.
struct ArticleEntry
{
    QString code;
    QString name;
    QString intake; // "Nabavka": quantity taken into stock now
    QString unit;
    QString rate;
    QString priceWithoutVat;
    QString priceWithVat;
    QString counted; // quantity found at stock-taking
};

// An article as the entry fields show it: numbers as plain text, empty for no value.
struct ArticleFields
{
    QString name;
    QString intake;
    QString sold;
    QString counted;
    QString unit;
    QString rate;
    QString priceWithVat;
    QString priceWithoutVat;
};

enum class EntryField { Code, Name, Unit, Rate, PriceWithoutVat };

struct EntryProblem
{
    QString message;
    EntryField field;
};

// The first missing field of an entry, in the order the form asks for them.
std::optional<EntryProblem> checkEntry(const ArticleEntry &entry);

// The catalogue's rows as article maintenance reads and writes them, one article by its
// code. Every failure throws Failure; a row being added or changed is then not stored.
class ArticleCatalogue
{
public:
    explicit ArticleCatalogue(QSqlDatabase db);

    // Nothing when no article has the code.
    std::optional<ArticleFields> find(const QString &code) const;
    // A new article: its intake becomes the stock taken in; sold and counted start at 0.
    void add(const ArticleEntry &entry) const;
    // The name, unit, rate, prices and counted stock of an existing article, with the
    // intake added to its stock taken in; the code and the sold quantity stay.
    void correct(const ArticleEntry &entry) const;
    void remove(const QString &code) const;
    QStringList shelfLabel(const QString &code) const;

private:
    QSqlDatabase m_db;
};

} // namespace zazo
