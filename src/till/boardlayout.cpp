/*
 * Works out the touch board from catalogue rows as plain data, so the window only has to apply the
 * result. Both layouts run in two passes: the rows are first matched to buttons and counted, then
 * the places are computed, because the sizes depend on the final count. Failures are returned
 * inside the layout next to what was done up to then, not thrown to the caller. Article places
 * also depend on the slot number, so a missing article leaves its place empty.
 */
#include "till/boardlayout.h"

using namespace Qt::StringLiterals;

namespace zazo::till {

namespace {

constexpr std::array<quint32, categoryCount> categoryColours{
    0x00C0FFC0, 0x00FFFFC0, 0x008080FF, 0x00FFFF80, 0x00C0C0FF,
    0x00C0E0FF, 0x0080C0FF, 0x00FFC0FF, 0x0000C0C0, 0x00FFC0C0};

constexpr int categoryTop = 170;
constexpr int categoryHeight = 840;

constexpr int articleWidth = 3000;
constexpr int articleHeight = 400;
constexpr int boardTop = 300;
constexpr int rowGap = 150;
constexpr int columnStep = 3100;
// The first two rows start one column further right, beside the print and cancel buttons.
constexpr int shortRowLeft = 4200;
constexpr int fullRowLeft = 1100;
constexpr int shortRowSlots = 5;
constexpr int fullRowSlots = 6;

// The category layout is worked out in 2-byte integers, as its places are stored.
int checkedInt16(int value)
{
    // The sum or product arrives as a full int, so the test sees the true value before it is
    // narrowed. layOutCategoryButtons catches the throw.
    if (value > 32767 || value < -32768)
        throw Failure(FailureCode::Overflow, u"Overflow"_s);
    return value;
}

struct UnitAndGap
{
    int unit = 0;
    int gap = 0;
};

// The unit scales both the width (19 units) and the step from digit to digit (20 units); the gap
// is added per digit. A count of 0 gives zeros, which go unused because no button is present then.
UnitAndGap unitAndGap(int categories)
{
    switch (categories) {
    case 1:
    case 2:
    case 3:
        return {170, 350};
    case 4:
        return {160, 350};
    case 5:
        return {160, 250};
    case 6:
        return {150, 250};
    case 7:
        return {130, 150};
    case 8:
        return {105, 0};
    case 9:
        return {100, 0};
    case 10:
        return {95, 0};
    default:
        return {};
    }
}

std::optional<int> categoryOf(const QString &code)
{
    // The explicit range admits the ten ASCII digits only, so the result can index the button
    // arrays without a further check.
    if (code.size() != 1 || code[0] < u'0' || code[0] > u'9')
        return std::nullopt;
    return code[0].unicode() - u'0';
}

Failure nullName()
{
    return Failure(FailureCode::InvalidUseOfNull, u"Invalid use of Null"_s);
}

} // namespace

quint32 categoryColour(int category)
{
    return categoryColours.at(static_cast<size_t>(category));
}

QRect categoryStartingPlace(int category)
{
    constexpr std::array<int, 5> columnLefts{60, 2300, 4540, 6810, 9060};
    // Even digits take the upper row and odd ones the lower: category 3 goes to column 3 / 2 = 1
    // at (2300, 600).
    return QRect(columnLefts.at(static_cast<size_t>(category / 2)), category % 2 == 0 ? 60 : 600,
                 2100, 400);
}

CategoryLayout layOutCategoryButtons(const std::vector<BoardRow> &rows)
{
    CategoryLayout layout;
    // Set before any row is looked at, so an early return still leaves every button a usable
    // place.
    for (int k = 0; k < categoryCount; ++k)
        layout.buttons[static_cast<size_t>(k)].place = categoryStartingPlace(k);

    int categories = 0;
    for (const BoardRow &row : rows) {
        const std::optional<int> k = categoryOf(row.code);
        if (!k)
            continue;
        // Returning before the second pass leaves the visibility of all buttons at Kept.
        if (!row.name) {
            layout.failure = nullName();
            return layout;
        }
        layout.buttons[static_cast<size_t>(*k)].caption = *row.name;
        layout.present[static_cast<size_t>(*k)] = true;
        ++categories;
    }

    const UnitAndGap size = unitAndGap(categories);
    for (int k = 0; k < categoryCount; ++k) {
        CategoryButton &button = layout.buttons[static_cast<size_t>(k)];
        if (!layout.present[static_cast<size_t>(k)]) {
            button.visibility = Visibility::Hidden;
            continue;
        }
        try {
            // Height, width and top are set before the left is worked out, so a left that
            // overflows leaves the button at its starting left only.
            button.place = QRect(button.place.left(), categoryTop, checkedInt16(19 * size.unit),
                                 categoryHeight);
            // With only "0" and "9" present the unit is 170 and the gap 350, so category 9 gets
            // 181 * 170 + 9 * 350 = 33920, past 32767. With four categories it gets 181 * 160 +
            // 3150 = 32110, which fits.
            const int left = checkedInt16(checkedInt16(checkedInt16(20 * k + 1) * size.unit) +
                                          checkedInt16(k * size.gap));
            button.place.moveLeft(left);
            button.visibility = Visibility::Shown;
        } catch (const Failure &failure) {
            layout.failure = failure;
            return layout;
        }
    }
    return layout;
}

QString slotCode(const QString &category, int slot)
{
    return category + QString::number(slot).rightJustified(2, u'0');
}

double boardScale(int shownArticles)
{
    if (shownArticles <= 18)
        return 3;
    if (shownArticles <= 30)
        return 2;
    if (shownArticles <= 36)
        return 1.5;
    return 1.2;
}

QRect articleButtonPlace(int slot, double scale)
{
    const int shortSlots = 2 * shortRowSlots;
    const int index = slot - 1;
    // Slots 1 to 10 fill two rows of five, the rest rows of six. Slot 12 has index 11, so it lands
    // in row 2 + 1 / 6 = 2 and column 1, at left 1100 + 3100 = 4200.
    const int row =
        index < shortSlots ? index / shortRowSlots : 2 + (index - shortSlots) / fullRowSlots;
    const int left = index < shortSlots
                         ? shortRowLeft + index % shortRowSlots * columnStep
                         : fullRowLeft + (index - shortSlots) % fullRowSlots * columnStep;
    const double height = articleHeight * scale;
    // The row step grows with the button: at scale 1.5 the height is 600, so row 2 starts at 300 +
    // 2 * 750 = 1800.
    const double top = boardTop + row * (height + rowGap);
    return QRect(left, qRound(static_cast<float>(top)), articleWidth,
                 qRound(static_cast<float>(height)));
}

ArticleBoard layOutArticleBoard(const QString &category, const std::vector<BoardRow> &rows)
{
    ArticleBoard board;
    for (int j = 1; j <= slotCount; ++j)
        board.slotCodes[static_cast<size_t>(j - 1)] = slotCode(category, j);

    for (const BoardRow &row : rows) {
        for (size_t j = 0; j < board.slotCodes.size(); ++j) {
            if (row.code != board.slotCodes[j])
                continue;
            // The places are not worked out yet at this point, so the caller must test failure
            // before it uses the buttons.
            if (!row.name) {
                board.failure = nullName();
                return board;
            }
            ArticleButton &button = board.buttons[j];
            button.shown = true;
            button.caption = *row.name;
            button.toolTip = u"ŠIFRA ARTIKLA: "_s + board.slotCodes[j];
            ++board.shownArticles;
        }
    }

    const double scale = boardScale(board.shownArticles);
    for (size_t j = 0; j < board.buttons.size(); ++j) {
        if (board.buttons[j].shown)
            board.buttons[j].place = articleButtonPlace(static_cast<int>(j) + 1, scale);
    }
    return board;
}

std::optional<int> boardButtonNumber(const QString &name)
{
    // The length test shuts out the category buttons: "Command3" has eight characters, "Command11"
    // nine.
    if (name.size() != 9 || !name.startsWith(u"Comm"))
        return std::nullopt;
    bool ok = false;
    const int number = name.right(2).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace zazo::till
