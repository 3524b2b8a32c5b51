/*
 * Checks the layout of a till's category and article buttons by calling the layout functions and
 * comparing the places, captions, visibility and failures they return. Small helpers build the
 * input rows, giving each a name made from its code, so a caption shows which row it came from. Qt
 * Test runs a slot ending in _data first and then its partner once per table row, where QFETCH
 * reads the columns by name and type, so the two must agree. A failure comes back inside the
 * result, beside whatever was laid out before it, and the category tests check both.
 */
#include "till/boardlayout.h"

#include <QTest>

using namespace Qt::StringLiterals;
using zazo::till::BoardRow;
using zazo::till::Visibility;

Q_DECLARE_METATYPE(std::vector<BoardRow>)

namespace {

// The name repeats the code, so row "3" must give the caption "Naziv 3" and a caption taken from
// the wrong row is noticed.
std::vector<BoardRow> namedRows(const QStringList &codes)
{
    std::vector<BoardRow> rows;
    for (const QString &code : codes)
        rows.push_back({code, u"Naziv "_s + code});
    return rows;
}

// Slot rows 1 to count of the category.
std::vector<BoardRow> slotRows(const QString &category, int count)
{
    QStringList codes;
    // Slots count from 1, not 0, so a count of 3 in category 2 gives the codes 201, 202 and 203.
    for (int j = 1; j <= count; ++j)
        codes << zazo::till::slotCode(category, j);
    return namedRows(codes);
}

// Category buttons share one top and height; only left and width depend on the number of
// categories.
QRect category(int left, int width)
{
    return QRect(left, 170, width, 840);
}

} // namespace

class TestBoardLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void categoryButtons_data();
    void categoryButtons();
    void categoryWidthByCount_data();
    void categoryWidthByCount();
    void categoryWithoutNameStopsTheLayout();

    void articleButtonPlace_data();
    void articleButtonPlace();
    void articleSizesByCount_data();
    void articleSizesByCount();
    void onlySlotCodesHaveButtons_data();
    void onlySlotCodesHaveButtons();
    void slotWithoutNameFails();

    void boardButtonNumber_data();
    void boardButtonNumber();
};

void TestBoardLayout::categoryButtons_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QList<QRect>>("places");
    QTest::addColumn<QString>("visibility"); // S shown, H hidden, K kept, per button 0 to 9
    QTest::addColumn<int>("failure");

    // Rows of the table begin with the starting places and overwrite just the buttons that should
    // move, so an absent category is also checked for staying where it was.
    QList<QRect> starting;
    for (int k = 0; k < 10; ++k)
        starting << zazo::till::categoryStartingPlace(k);

    // The numbers follow from a unit of 170: the width is 19 × 170 = 3230, and button k starts at
    // (1 + 20k) × 170 + 350k. Button 1 is thus at 3570 + 350 = 3920 and button 2 at 6970 + 700 =
    // 7670.
    QList<QRect> three = starting;
    three[0] = category(170, 3230);
    three[1] = category(3920, 3230);
    three[2] = category(7670, 3230);
    QTest::newRow("three categories")
        << QStringList{u"0"_s, u"1"_s, u"2"_s} << three << u"SSSHHHHHHH"_s << 0;

    // With ten categories the unit is 95 and there is no extra gap: the width is 19 × 95 = 1805
    // and the lefts are 1900 apart, ending at 181 × 95 = 17195.
    QList<QRect> ten;
    for (const int left : {95, 1995, 3895, 5795, 7695, 9595, 11495, 13395, 15295, 17195})
        ten << category(left, 1805);
    QTest::newRow("ten categories") << QStringList{u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s,
                                                   u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s}
                                    << ten << u"SSSSSSSSSS"_s << 0;

    // 181 × 170 + 9 × 350 = 33920 does not fit two bytes: Command9 keeps its starting left.
    QList<QRect> ends = starting;
    ends[0] = category(170, 3230);
    // The width still changes to 3230 although the left cannot be set, so the size has to be
    // applied before the left. The button then stays Kept, as showing it would come after the
    // failing step, while buttons 1 to 8 are already hidden.
    ends[9] = category(starting[9].left(), 3230);
    QTest::newRow("categories 0 and 9 only")
        << QStringList{u"0"_s, u"9"_s} << ends << u"SHHHHHHHHK"_s << 6;

    // An empty list is no failure: the buttons are hidden and none of them moves.
    QTest::newRow("no category") << QStringList{} << starting << u"HHHHHHHHHH"_s << 0;

    // Other codes are no categories, and the count of two sets the size.
    QList<QRect> two = starting;
    two[0] = category(170, 3230);
    two[1] = category(3920, 3230);
    QTest::newRow("longer codes and letters")
        << QStringList{u"0"_s, u"01"_s, u"1"_s, u"10"_s, u"K1"_s, u"a"_s} << two << u"SSHHHHHHHH"_s
        << 0;
}

void TestBoardLayout::categoryButtons()
{
    QFETCH(QStringList, codes);
    QFETCH(QList<QRect>, places);
    QFETCH(QString, visibility);
    QFETCH(int, failure);

    // The layout is computed once and the ten buttons are then compared one by one, whether or not
    // a failure is expected.
    const zazo::till::CategoryLayout layout = zazo::till::layOutCategoryButtons(namedRows(codes));
    for (int k = 0; k < 10; ++k) {
        const zazo::till::CategoryButton &button = layout.buttons[static_cast<size_t>(k)];
        const QString name = u"Command"_s + QString::number(k);
        // QVERIFY2 prints the button's name on failure, which tells the ten passes of the loop
        // apart.
        QVERIFY2(button.place == places[k], qPrintable(name));
        // The visibility string needs one letter for each of the ten buttons; a letter other than
        // S or H counts as Kept.
        const QChar expected = visibility[k];
        const Visibility visible = expected == u'S'   ? Visibility::Shown
                                   : expected == u'H' ? Visibility::Hidden
                                                      : Visibility::Kept;
        QVERIFY2(button.visibility == visible, qPrintable(name));
        // The whole code has to match, so "01" and "10" do not make button 0 or 1 present.
        const bool present = codes.contains(QString::number(k));
        QCOMPARE(layout.present[static_cast<size_t>(k)], present);
        // A present category has its caption even when placing it fails, as for button 9 in the
        // row with categories 0 and 9 only. An absent one has no caption at all, which differs
        // from an empty one.
        QCOMPARE(button.caption,
                 present ? std::optional<QString>(u"Naziv "_s + QString::number(k)) : std::nullopt);
    }
    // A layout without a failure is compared as 0, so the table can hold a plain number.
    QCOMPARE(layout.failure ? layout.failure->code() : 0, failure);
}

void TestBoardLayout::categoryWidthByCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("firstLeft");
    QTest::addColumn<int>("lastLeft");

    // Width is 19 units and the first left is one unit, and an extra gap shrinks as the count
    // grows. For 5 categories the unit is 160 and the gap 250, so the last left is 81 × 160 + 4 ×
    // 250 = 13960. For 7 they are 130 and 150, giving 121 × 130 + 6 × 150 = 16630. From 8 on there
    // is no gap.
    QTest::newRow("1") << 1 << 3230 << 170 << 170;
    QTest::newRow("2") << 2 << 3230 << 170 << 3920;
    QTest::newRow("4") << 4 << 3040 << 160 << 10810;
    QTest::newRow("5") << 5 << 3040 << 160 << 13960;
    QTest::newRow("6") << 6 << 2850 << 150 << 16400;
    QTest::newRow("7") << 7 << 2470 << 130 << 16630;
    QTest::newRow("8") << 8 << 1995 << 105 << 14805;
    QTest::newRow("9") << 9 << 1900 << 100 << 16100;
}

// Categories numbered from 0 without gaps, as the board expects them.
void TestBoardLayout::categoryWidthByCount()
{
    QFETCH(int, count);
    QFETCH(int, width);
    QFETCH(int, firstLeft);
    QFETCH(int, lastLeft);

    QStringList codes;
    for (int k = 0; k < count; ++k)
        codes << QString::number(k);
    const zazo::till::CategoryLayout layout = zazo::till::layOutCategoryButtons(namedRows(codes));
    QVERIFY(!layout.failure);
    // The last button carries the sum of all steps before it, so an error in unit or gap shows
    // most clearly there. With one category it is the same button as the first.
    const zazo::till::CategoryButton &last = layout.buttons[static_cast<size_t>(count - 1)];
    QCOMPARE(last.place, category(lastLeft, width));
    QCOMPARE(layout.buttons[0].place, category(firstLeft, width));
}

void TestBoardLayout::categoryWithoutNameStopsTheLayout()
{
    std::vector<BoardRow> rows = namedRows({u"0"_s, u"1"_s, u"2"_s, u"3"_s});
    // Only the third row loses its name, so there are rows both before and after the point of
    // failure.
    rows[2].name.reset();
    const zazo::till::CategoryLayout layout = zazo::till::layOutCategoryButtons(rows);
    QVERIFY(layout.failure);
    QCOMPARE(layout.failure->code(), zazo::FailureCode::InvalidUseOfNull);
    // Captions are filled in order and stop at the nameless row: button 1 has its caption, buttons
    // 2 and 3 have none.
    QCOMPARE(layout.buttons[1].caption, std::optional<QString>(u"Naziv 1"_s));
    QCOMPARE(layout.buttons[2].caption, std::nullopt);
    QCOMPARE(layout.buttons[3].caption, std::nullopt);
    // Names are read before any button is placed, so a missing one leaves all ten places and
    // visibilities untouched, including those of buttons 0 and 1 that already have captions.
    for (int k = 0; k < 10; ++k) {
        const zazo::till::CategoryButton &button = layout.buttons[static_cast<size_t>(k)];
        QCOMPARE(button.place, zazo::till::categoryStartingPlace(k));
        QVERIFY(button.visibility == Visibility::Kept);
    }
}

void TestBoardLayout::articleButtonPlace_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QRect>("place");

    // Rows at 300 + r × (400 × scale + 150); the first two rows start beside the print and
    // cancel buttons.
    QTest::newRow("slot 1") << 1 << 3.0 << QRect(4200, 300, 3000, 1200);
    // Columns are 3100 apart, a width of 3000 plus 100. The first two rows hold five slots from
    // 4200 on, so slot 5 is at 4200 + 4 × 3100 = 16600; later rows hold six, starting at 1100.
    QTest::newRow("slot 5") << 5 << 3.0 << QRect(16600, 300, 3000, 1200);
    QTest::newRow("slot 6") << 6 << 3.0 << QRect(4200, 1650, 3000, 1200);
    QTest::newRow("slot 10") << 10 << 3.0 << QRect(16600, 1650, 3000, 1200);
    QTest::newRow("slot 11") << 11 << 3.0 << QRect(1100, 3000, 3000, 1200);
    QTest::newRow("slot 16") << 16 << 2.0 << QRect(16600, 2200, 3000, 800);
    QTest::newRow("slot 17") << 17 << 2.0 << QRect(1100, 3150, 3000, 800);
    // Slot 34 ends the sixth row, r = 5, so its top is 300 + 5 × (600 + 150) = 4050.
    QTest::newRow("slot 34") << 34 << 1.5 << QRect(16600, 4050, 3000, 600);
    QTest::newRow("slot 35") << 35 << 1.2 << QRect(1100, 4080, 3000, 480);
    QTest::newRow("slot 41") << 41 << 1.2 << QRect(1100, 4710, 3000, 480);
    // The last slot is fourth in the eighth row: left 1100 + 3 × 3100 = 10400, top 300 + 7 × 630 =
    // 4710.
    QTest::newRow("slot 44") << 44 << 1.2 << QRect(10400, 4710, 3000, 480);
}

void TestBoardLayout::articleButtonPlace()
{
    QFETCH(int, slot);
    QFETCH(double, scale);
    QFETCH(QRect, place);

    QCOMPARE(zazo::till::articleButtonPlace(slot, scale), place);
}

void TestBoardLayout::articleSizesByCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rowStep");

    // The counts sit on both sides of each change in size: 18 and 19, 30 and 31, 36 and 37. The
    // row step is the height plus 150.
    QTest::newRow("18 articles") << 18 << 1200 << 1350;
    QTest::newRow("19 articles") << 19 << 800 << 950;
    QTest::newRow("30 articles") << 30 << 800 << 950;
    QTest::newRow("31 articles") << 31 << 600 << 750;
    QTest::newRow("36 articles") << 36 << 600 << 750;
    QTest::newRow("37 articles") << 37 << 480 << 630;
    QTest::newRow("40 articles") << 40 << 480 << 630;
}

void TestBoardLayout::articleSizesByCount()
{
    QFETCH(int, count);
    QFETCH(int, height);
    QFETCH(int, rowStep);

    const zazo::till::ArticleBoard board =
        zazo::till::layOutArticleBoard(u"3"_s, slotRows(u"3"_s, count));
    QVERIFY(!board.failure);
    QCOMPARE(board.shownArticles, count);
    // First slot of each row: 1, 6, 11, 17, 23, 29, 35, 41.
    const std::array<int, 8> rowStarts{1, 6, 11, 17, 23, 29, 35, 41};
    // Only rows that hold a shown article are checked. For 18 articles these start at slots 1, 6,
    // 11 and 17, the last with its top at 300 + 3 × 1350 = 4350.
    for (size_t row = 0; row < rowStarts.size() && rowStarts[row] <= count; ++row) {
        const QRect place = board.buttons[static_cast<size_t>(rowStarts[row] - 1)].place;
        QCOMPARE(place.top(), 300 + static_cast<int>(row) * rowStep);
        QCOMPARE(place.height(), height);
        QCOMPARE(place.width(), 3000);
    }
    // Slots are filled without gaps here, so exactly the first count of the 44 are shown.
    for (int j = 1; j <= 44; ++j)
        QCOMPARE(board.buttons[static_cast<size_t>(j - 1)].shown, j <= count);
}

void TestBoardLayout::onlySlotCodesHaveButtons_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QList<int>>("shownSlots");

    // Only 301 and 344 are slots of category 3. 300 and 345 lie just outside 1 to 44, 3 and 30 are
    // too short, 3100 is too long and 401 belongs to another category.
    QTest::newRow("category 3") << u"3"_s << QStringList{u"3"_s,   u"300"_s, u"301"_s, u"3100"_s,
                                                         u"344"_s, u"345"_s, u"30"_s,  u"401"_s}
                                << QList<int>{1, 44};
    // Case matters: "A01" is no slot of category "a", while "a02" is its slot 2.
    QTest::newRow("codes compare exactly")
        << u"a"_s << QStringList{u"A01"_s, u"a02"_s} << QList<int>{2};
    QTest::newRow("empty category") << u"7"_s << QStringList{u"7"_s} << QList<int>{};
}

void TestBoardLayout::onlySlotCodesHaveButtons()
{
    QFETCH(QString, category);
    QFETCH(QStringList, codes);
    QFETCH(QList<int>, shownSlots);

    const zazo::till::ArticleBoard board =
        zazo::till::layOutArticleBoard(category, namedRows(codes));
    QVERIFY(!board.failure);
    QCOMPARE(board.shownArticles, shownSlots.size());
    for (int j = 1; j <= 44; ++j) {
        const zazo::till::ArticleButton &button = board.buttons[static_cast<size_t>(j - 1)];
        // The code is put together here without slotCode(), so that a mistake in that function
        // cannot hide itself: slot 1 of category 3 is 301.
        const QString code = category + QString::number(j).rightJustified(2, u'0');
        // Each slot has its code even when no article fills it.
        QCOMPARE(board.slotCodes[static_cast<size_t>(j - 1)], code);
        QCOMPARE(button.shown, shownSlots.contains(j));
        if (button.shown) {
            QCOMPARE(button.caption, u"Naziv "_s + code);
            QCOMPARE(button.toolTip, u"ŠIFRA ARTIKLA: "_s + code);
            // The table's rows show two articles at most, so the largest scale, 3, applies. The
            // place depends on the slot number, not on how many articles come before it.
            QCOMPARE(button.place, zazo::till::articleButtonPlace(j, 3));
        }
    }
}

void TestBoardLayout::slotWithoutNameFails()
{
    std::vector<BoardRow> rows = slotRows(u"2"_s, 3);
    rows[1].name.reset();
    const zazo::till::ArticleBoard board = zazo::till::layOutArticleBoard(u"2"_s, rows);
    QVERIFY(board.failure);
    QCOMPARE(board.failure->code(), zazo::FailureCode::InvalidUseOfNull);

    // A nameless row that has no slot is never read.
    rows = slotRows(u"2"_s, 3);
    // Slot codes of category 2 run from 201 to 244, so 2100 matches none of them although it
    // starts with 2.
    rows.push_back({u"2100"_s, std::nullopt});
    QVERIFY(!zazo::till::layOutArticleBoard(u"2"_s, rows).failure);
}

void TestBoardLayout::boardButtonNumber_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number"); // -1 for none

    QTest::newRow("operator button") << u"Command10"_s << 10;
    // Article slots 1 to 44 correspond to Command11 to Command54, the slot number plus 10.
    QTest::newRow("first article") << u"Command11"_s << 11;
    QTest::newRow("last article") << u"Command54"_s << 54;
    QTest::newRow("sale button") << u"Command59"_s << 59;
    // A number alone is not enough: Command9 is a category button and gives none.
    QTest::newRow("category button") << u"Command9"_s << -1;
    QTest::newRow("quantity button") << u"Commandkol"_s << -1;
    QTest::newRow("print button") << u"CmdStampa"_s << -1;
    QTest::newRow("no number") << u"CommandAB"_s << -1;
}

void TestBoardLayout::boardButtonNumber()
{
    QFETCH(QString, name);
    QFETCH(int, number);

    QCOMPARE(zazo::till::boardButtonNumber(name).value_or(-1), number);
}

// Runs the tests without an application object, which suffices because the layouts are plain
// values and no widget is created.
QTEST_APPLESS_MAIN(TestBoardLayout)

#include "tst_boardlayout.moc"
