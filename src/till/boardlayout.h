#pragma once

#include "data/failure.h"

#include <QRect>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// The till's touch board without any widget: which category and article buttons show,
// with which captions, and their places and sizes in twips. A category is the catalogue
// row whose code is its digit; the article on slot j of category c is the row c + "0j"
// ("301" is slot 1 of category 3). Places of the article buttons are within Frame40.
namespace zazo::till {

inline constexpr int categoryCount = 10;
inline constexpr int slotCount = 44;

// A catalogue row as the board reads it; the name is nothing when it is Null.
struct BoardRow
{
    QString code;
    std::optional<QString> name;
};

// The back colour of category button k (0x00BBGGRR), which its articles and the operator
// button take over while the category is on the board.
quint32 categoryColour(int category);

// Where category button k stands before the catalogue is read: two rows of five.
QRect categoryStartingPlace(int category);

// A button that is neither placed nor hidden keeps the visibility it had.
enum class Visibility { Kept, Shown, Hidden };

struct CategoryButton
{
    std::optional<QString> caption; // nothing: the design caption stays
    QRect place;
    Visibility visibility = Visibility::Kept;
};

struct CategoryLayout
{
    std::array<bool, categoryCount> present{};
    std::array<CategoryButton, categoryCount> buttons;
    // The first failure; the buttons then keep what they had got up to it.
    std::optional<Failure> failure;
};

// Every category row takes its button and the buttons share the width by how many there
// are. A button's left follows its digit, not the number of categories before it, and is
// kept to the 2-byte range: a category far right with few others (say "0" and "9" only)
// overflows, which is the layout's failure and leaves that button at its starting left.
// A category row without a name stops the layout at that row.
CategoryLayout layOutCategoryButtons(const std::vector<BoardRow> &rows);

// The code behind article button Command(10 + slot), slot 1 to 44.
QString slotCode(const QString &category, int slot);

// Article buttons grow with fewer articles: 3 up to 18, 2 up to 30, 1.5 up to 36, else 1.2.
double boardScale(int shownArticles);
QRect articleButtonPlace(int slot, double scale);

struct ArticleButton
{
    bool shown = false;
    QString caption;
    QString toolTip;
    QRect place;
};

struct ArticleBoard
{
    std::array<QString, slotCount> slotCodes;
    std::array<ArticleButton, slotCount> buttons;
    int shownArticles = 0;
    // A slot row without a name: the board then shows no article at all.
    std::optional<Failure> failure;
};

// The category's slot rows on their buttons; any other row of the category (the category
// row itself, longer codes such as "3100") has no button. Codes compare exactly.
ArticleBoard layOutArticleBoard(const QString &category, const std::vector<BoardRow> &rows);

// The number at the end of a board button's name: the last two characters of a name of
// nine that begins with "Comm" ("Command10" to "Command54" are the operator and article
// buttons). Nothing for any other name.
std::optional<int> boardButtonNumber(const QString &name);

} // namespace zazo::till
