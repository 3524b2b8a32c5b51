/*
 * Drives the till window with simulated clicks and keys and checks the category buttons, the
 * article board, the stored sale lines, the change and the two keypads. init() builds a small
 * catalogue and the main window; a test may then alter the catalogue, and openTill() must come
 * after that, because the category buttons are laid out from it. signIn() types an operator code
 * and touches a category, which fills the board, and touchKeypad() works a modal keypad from a
 * timer. Messages shown on the way are collected in m_messages and compared as "title|text".
 */
#include "app/frmmdi.h"
#include "app/toolkit.h"
#include "data/connection.h"
#include "data/recordset.h"
#include "data/regional.h"
#include "messagewatcher.h"
#include "testdatabase.h"
#include "till/frmtast.h"
#include "till/frmtastkol.h"
#include "till/frmzazo.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;
using zazo::FrmMDI;
using zazo::FrmZazo;

namespace {

// Code, quantity and amount of each stored line of the first receipt.
QStringList storedLines()
{
    QStringList lines;
    zazo::RecordSet rows = zazo::RecordSet::open(
        zazo::prepareConnection(),
        u"SELECT SifArt, Kolicina, CijenaSaPDV FROM Stavke WHERE BrDok = 1 AND BrBlok = 1 "
        u"ORDER BY BrStavka"_s);
    for (; !rows.eof(); rows.moveNext())
        lines << rows.text(u"SifArt"_s) + u' ' +
                     zazo::regional::float4Text(rows.float4(u"Kolicina"_s)) + u' ' +
                     zazo::regional::float4Text(rows.float4(u"CijenaSaPDV"_s));
    return lines;
}

// A code missing from Artikal also gives 0, because scalar() then returns an invalid value.
double promet(const QString &code)
{
    return testdb::scalar(u"SELECT Promet FROM Artikal WHERE SifArt = ?"_s, {code}).toDouble();
}

// Where a control of this design rectangle stands at the window's present scale.
QRect pixels(const QWidget *w, int left, int top, int width, int height)
{
    return zazo::twipsToPixels(w, QRect(left, top, width, height));
}

// A keypad shows beside the box it types into, whole on the screen.
bool besideItsBox(const QWidget *keypad, const QWidget *box)
{
    // Both rectangles are in screen coordinates. The keypad's includes its window frame, so a
    // title bar over the box also counts as covering it.
    const QRect boxOnScreen(box->mapToGlobal(QPoint(0, 0)), box->size());
    return !keypad->frameGeometry().intersects(boxOnScreen) &&
           keypad->screen()->availableGeometry().contains(keypad->frameGeometry());
}

QColor backColour(const QWidget *button)
{
    return button->palette().color(QPalette::Button);
}

// The keypads' keys by what they type.
QString keyName(const QString &key)
{
    if (key == u",")
        return u"Command11"_s;
    if (key == u"A")
        return u"Command13"_s;
    if (key == u"Prazni")
        return u"Command14"_s;
    return u"Command"_s + QString::number(key.toInt() + 1);
}

} // namespace

// Qt Test runs the private slots in the order declared, with init() and cleanup() around every
// test and every data row, so no row sees the sales or windows of another.
class TestBoard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void categoryButtonsFromCatalogue();
    void categoryOverflowIsReported();
    void categoryWithoutNameIsReported();
    void articleWithoutNameEmptiesBoardSilently();
    void categoryTouchFillsBoard_data();
    void categoryTouchFillsBoard();
    void unknownOperatorGetsNoBoard();
    void touchesSellAndTakeBack();

    void changeFollowsPaidAmount();
    void paidAmountWithoutTotal();

    void keypadKeys_data();
    void keypadKeys();
    void quantityKeypad_data();
    void quantityKeypad();
    void operatorKeypad_data();
    void operatorKeypad();
    void operatorKeypadEmptiesBoard();

private:
    void openTill();
    // Ends the program when the name is unknown or the control is not a T, so callers can use the
    // pointer without a check. It searches m_till, which openTill() sets.
    template <typename T = QWidget> T *control(const QString &name) const
    {
        auto *found = qobject_cast<T *>(zazo::findControl(m_till, name));
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    QLineEdit *edit(const QString &name) const { return control<QLineEdit>(name); }
    void click(const QString &name) { QTest::mouseClick(control(name), Qt::LeftButton); }
    bool focused(const QString &name) const;
    void signIn(const QString &code, const QString &category);
    bool touchKeypad(const QString &opener, const QString &keypad, const QStringList &keys);

    std::unique_ptr<FrmMDI> m_mdi;
    std::unique_ptr<MessageWatcher> m_messages;
    // Not owned: the window belongs to the main window, so the pointer is dangling once m_mdi is
    // reset, and cleanup() clears it.
    FrmZazo *m_till = nullptr;
};

// One-digit codes are the categories, and a category digit with two more digits is an article on
// its board: 001 and 002 under 0, 101 under 1. The four-digit 0100 must stay off the board. Every
// promet starts at 0, so later values count only the test's own sales.
void TestBoard::init()
{
    testdb::openFresh();
    testdb::addSeller();
    testdb::addArticle(u"0"_s, u"Pića"_s);
    testdb::addArticle(u"1"_s, u"Hrana"_s);
    testdb::addArticle(u"2"_s, u"Slatkiši"_s);
    testdb::addArticle(u"001"_s, u"Sok"_s, u"kom"_s, 2.5f);
    testdb::addArticle(u"002"_s, u"Voda"_s, u"l"_s, 1.0f);
    testdb::addArticle(u"0100"_s, u"Nije na ploči"_s, u"kom"_s, 3.0f);
    testdb::addArticle(u"101"_s, u"Kruh"_s, u"kom"_s, 1.15f);
    // The operator is an article row too: signing in with code 7 shows this name.
    testdb::addArticle(u"K7"_s, u"Ana Anic"_s);
    // Made before the main window and released after it in cleanup(), so messages are watched for
    // as long as the window lives.
    m_messages = std::make_unique<MessageWatcher>();
    m_mdi = std::make_unique<FrmMDI>();
    m_mdi->showMaximized();
    QApplication::setActiveWindow(m_mdi.get());
    // The focus checks need an active window, as a widget in an inactive one does not report
    // focus.
    QVERIFY(QTest::qWaitForWindowActive(m_mdi.get()));
}

void TestBoard::cleanup()
{
    m_mdi.reset();
    // Carries out pending deleteLater() calls now; otherwise widgets of this test could live on
    // into the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_messages.reset();
    m_till = nullptr;
}

void TestBoard::openTill()
{
    m_mdi->findChild<QAction *>(u"mnuZazo"_s)->trigger();
    m_till = qobject_cast<FrmZazo *>(m_mdi->childWindow(u"frmZazo"_s));
    QVERIFY(m_till);
}

// The offscreen platform gives the main window its activation back only when asked.
bool TestBoard::focused(const QString &name) const
{
    QApplication::setActiveWindow(m_mdi.get());
    return control(name)->hasFocus();
}

// Typing the code alone does not sign in; the till checks it when the category is touched. The
// code is sent as key events, so the box's own key handling takes part.
void TestBoard::signIn(const QString &code, const QString &category)
{
    QLineEdit *operatorCode = edit(u"txtOperater"_s);
    operatorCode->clear();
    QTest::keyClicks(operatorCode, code);
    click(category);
}

// Clicks the opener, touches the keys on the keypad it shows and then "Nastavak".
bool TestBoard::touchKeypad(const QString &opener, const QString &keypad, const QStringList &keys)
{
    bool touched = false;
    QTimer::singleShot(0, m_till, [&] {
        QWidget *shown = QApplication::activeModalWidget();
        if (!shown || shown->objectName() != keypad) {
            // An unexpected dialog has to be closed, or the click below would never return.
            if (shown)
                shown->close();
            return;
        }
        touched = besideItsBox(shown,
                               control(keypad == u"frmTast" ? u"txtOperater"_s : u"txtKolicina"_s));
        // The keys are looked up in the keypad because the till has buttons of the same names:
        // Command11 is the comma here and the first article there.
        for (const QString &key : keys)
            QTest::mouseClick(shown->findChild<QPushButton *>(keyName(key)), Qt::LeftButton);
        QTest::mouseClick(shown->findChild<QPushButton *>(u"Command15"_s), Qt::LeftButton);
    });
    click(opener);
    return touched;
}

void TestBoard::categoryButtonsFromCatalogue()
{
    openTill();
    const QStringList captions{u"Pića"_s, u"Hrana"_s, u"Slatkiši"_s};
    // In twips, 3750 apart: with a width of 3230, a gap of 520 stays between neighbours.
    const QList<int> lefts{170, 3920, 7670};
    for (int k = 0; k < 10; ++k) {
        auto *button = control<QPushButton>(u"Command"_s + QString::number(k));
        QCOMPARE(button->isVisible(), k < 3);
        if (k < 3) {
            QCOMPARE(button->text(), captions[k]);
            QCOMPARE(button->geometry(), pixels(button, lefts[k], 170, 3230, 840));
        }
    }
    QCOMPARE(backColour(control(u"Command2"_s)), zazo::colorFromBgr(0x008080FF));
    QCOMPARE(m_messages->take(), QStringList());
}

void TestBoard::categoryOverflowIsReported()
{
    // Leaves categories 0 and 9, the first and the last button. The layout reports error 6, yet
    // Command9 still gets its caption and a place, at left 9060.
    testdb::exec(u"DELETE FROM Artikal WHERE SifArt IN ('1', '2')"_s);
    testdb::addArticle(u"9"_s, u"Ostalo"_s);
    openTill();
    QCOMPARE(m_messages->take(), QStringList{u"Unexpected Error|Error: 6\r\nOverflow"_s});
    QWidget *last = control(u"Command9"_s);
    QCOMPARE(control<QPushButton>(u"Command9"_s)->text(), u"Ostalo"_s);
    QCOMPARE(last->geometry(), pixels(last, 9060, 170, 3230, 840));
    QVERIFY(control(u"Command0"_s)->isVisible());
    QVERIFY(control(u"Command1"_s)->isHidden());
}

void TestBoard::categoryWithoutNameIsReported()
{
    // Category 0 comes before the faulty row, so its button already has its caption when error 94
    // stops the layout. Command1 still shows its own name as caption.
    testdb::exec(u"UPDATE Artikal SET NazArt = NULL WHERE SifArt = '1'"_s);
    openTill();
    QCOMPARE(m_messages->take(),
             QStringList{u"Unexpected Error|Error: 94\r\nInvalid use of Null"_s});
    // The buttons stay as they were when the layout stopped: on the starting grid.
    QCOMPARE(control<QPushButton>(u"Command0"_s)->text(), u"Pića"_s);
    QCOMPARE(control<QPushButton>(u"Command1"_s)->text(), u"Command1"_s);
    QWidget *first = control(u"Command0"_s);
    QCOMPARE(first->geometry(), pixels(first, 60, 60, 2100, 400));
}

// One NULL name hides the whole board, the correctly named 001 included. The category still counts
// as chosen and no message appears.
void TestBoard::articleWithoutNameEmptiesBoardSilently()
{
    testdb::exec(u"UPDATE Artikal SET NazArt = NULL WHERE SifArt = '002'"_s);
    openTill();
    signIn(u"7"_s, u"Command0"_s);
    QCOMPARE(m_till->boardCategory(), u"0"_s);
    for (int j = 1; j <= 44; ++j)
        QVERIFY(control(u"Command"_s + QString::number(10 + j))->isHidden());
    QCOMPARE(m_messages->take(), QStringList());
}

// The captions are listed in code order, since the test derives each button's expected code from
// its position.
void TestBoard::categoryTouchFillsBoard_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QStringList>("captions");

    QTest::newRow("Pića") << 0 << QStringList{u"Sok"_s, u"Voda"_s};
    QTest::newRow("Hrana") << 1 << QStringList{u"Kruh"_s};
    QTest::newRow("Slatkiši, no articles") << 2 << QStringList{};
}

void TestBoard::categoryTouchFillsBoard()
{
    QFETCH(int, category);
    QFETCH(QStringList, captions);

    openTill();
    // Another category first: the board shows only the one touched last.
    signIn(u"7"_s, u"Command0"_s);
    click(u"Command"_s + QString::number(category));
    QCOMPARE(control<QLabel>(u"labelOperater"_s)->text(), u"Ana Anic"_s);
    QCOMPARE(m_till->boardCategory(), QString::number(category));
    const QString caption = control<QPushButton>(u"Command"_s + QString::number(category))->text();
    QCOMPARE(control<QGroupBox>(u"Frame40"_s)->title(), caption);

    const QColor colour = zazo::colorFromBgr(category == 0   ? 0x00C0FFC0
                                             : category == 1 ? 0x00FFFFC0
                                                             : 0x008080FF);
    QCOMPARE(backColour(control(u"Command10"_s)), colour);
    for (int j = 1; j <= 44; ++j) {
        // Command11 to Command54 are the 44 article buttons. Those past the last article must be
        // hidden but still carry the category's colour, so the colour is checked before the loop
        // skips them.
        auto *button = control<QPushButton>(u"Command"_s + QString::number(10 + j));
        QCOMPARE(backColour(button), colour);
        QCOMPARE(button->isVisible(), j <= captions.size());
        if (j > captions.size())
            continue;
        // Category 1 with j = 1 gives "101"; category 0 with j = 2 gives "002".
        const QString code = QString::number(category) + QString::number(j).rightJustified(2, u'0');
        QCOMPARE(button->text(), captions[j - 1]);
        QCOMPARE(button->toolTip(), u"ŠIFRA ARTIKLA: "_s + code);
        // Scale 3 for a few articles; the first row starts beside the print button.
        QCOMPARE(button->geometry(), pixels(button, 4200 + (j - 1) * 3100, 300, 3000, 1200));
    }
    // Retried, because the focus may arrive only after further events have been handled.
    QTRY_VERIFY(focused(u"txtKolicina"_s));
    QCOMPARE(m_messages->take(), QStringList());
}

void TestBoard::unknownOperatorGetsNoBoard()
{
    openTill();
    signIn(u"99"_s, u"Command0"_s);
    QCOMPARE(m_messages->take(), QStringList{u"Zazo|NISTE OVLASTENI ZA RAD U PROGRAMU"_s});
    // "a" is the value boardCategory() has while no category is on the board.
    QCOMPARE(m_till->boardCategory(), u"a"_s);
    QVERIFY(control(u"Command11"_s)->isHidden());
    QCOMPARE(control<QGroupBox>(u"Frame40"_s)->title(), QString());
    QTRY_VERIFY(focused(u"txtOperater"_s));
}

void TestBoard::touchesSellAndTakeBack()
{
    openTill();
    signIn(u"7"_s, u"Command0"_s);
    click(u"Command11"_s);
    click(u"Command11"_s);
    // The second touch adds to the existing line instead of starting another: 2 units, 2 × 2.5 =
    // 5. The sale also raises the article's promet at once.
    QCOMPARE(storedLines(), QStringList{u"001 2 5"_s});
    QCOMPARE(promet(u"001"_s), 2.0);
    QCOMPARE(control<QLabel>(u"Label11"_s)->text(), u"5,00"_s);
    QCOMPARE(edit(u"txtBrstavka"_s)->text(), u"2"_s);
    QVERIFY(control(u"cmdSnimi"_s)->isEnabled());
    QTRY_VERIFY(focused(u"txtKolicina"_s));
    // The preset quantity is selected, so a typed one replaces it.
    QCOMPARE(edit(u"txtKolicina"_s)->selectedText(), u"1"_s);

    // A touch in storno mode takes one unit back and returns the till to sale mode.
    click(u"Command60"_s);
    QCOMPARE(edit(u"txtKolicina"_s)->text(), u"-1"_s);
    click(u"Command11"_s);
    // One unit back leaves 2 - 1 = 1, and 5 - 2.5 = 2.5. The line is lowered in place; no separate
    // negative line is stored.
    QCOMPARE(storedLines(), QStringList{u"001 1 2,5"_s});
    QCOMPARE(promet(u"001"_s), 1.0);
    QCOMPARE(control<QLabel>(u"Label11"_s)->text(), u"2,50"_s);
    QCOMPARE(m_till->saleSign(), u"+"_s);
    QCOMPARE(edit(u"txtKolicina"_s)->text(), u"1"_s);
    QCOMPARE(control<QPushButton>(u"Command59"_s)->text(), u"AKTIVNA JE PRODAJA"_s);
    QCOMPARE(control<QPushButton>(u"Command60"_s)->text(), u"storno "_s);

    // Back in sale mode, another article opens a second line, 1 unit at 1.
    click(u"Command12"_s);
    QCOMPARE(storedLines(), (QStringList{u"001 1 2,5"_s, u"002 1 1"_s}));
    QCOMPARE(m_messages->take(), QStringList());
}

// The total is 2.50, one unit of 001, and the change is worked out again at each key: 2 - 2.50 =
// -0.50, 20 - 2.50 = 17.50, 20.5 - 2.50 = 18.00. The unfinished "20," already counts as 20.
void TestBoard::changeFollowsPaidAmount()
{
    openTill();
    signIn(u"7"_s, u"Command0"_s);
    click(u"Command11"_s);
    QLineEdit *paid = edit(u"txtUplata"_s);
    QLineEdit *change = edit(u"txtKusur"_s);
    paid->setFocus();

    QTest::keyClick(paid, Qt::Key_2);
    QCOMPARE(change->text(), u"  -0,50"_s);
    QTest::keyClicks(paid, u"0,"_s);
    QCOMPARE(change->text(), u"  17,50"_s);
    QTest::keyClick(paid, Qt::Key_5);
    QCOMPARE(change->text(), u"  18,00"_s);
    // A text that is no amount shows no change, and the change comes back with the amount.
    QTest::keyClick(paid, Qt::Key_X);
    QCOMPARE(change->text(), QString());
    QTest::keyClick(paid, Qt::Key_Backspace);
    QCOMPARE(change->text(), u"  18,00"_s);

    // Return leaves the amount as typed and moves on to the operator code.
    QTest::keyClick(paid, Qt::Key_Return);
    QCOMPARE(paid->text(), u"20,5"_s);
    QTRY_VERIFY(focused(u"txtOperater"_s));

    paid->selectAll();
    QTest::keyClick(paid, Qt::Key_Backspace);
    QCOMPARE(change->text(), QString());
    QCOMPARE(m_messages->take(), QStringList());
}

void TestBoard::paidAmountWithoutTotal()
{
    openTill();
    signIn(u"7"_s, u"Command0"_s);
    click(u"Command11"_s);
    // Empties the total while the till stays open, which is the state this test needs.
    click(u"Commandodust"_s);
    QCOMPARE(control<QLabel>(u"Label11"_s)->text(), QString());

    QLineEdit *paid = edit(u"txtUplata"_s);
    paid->setFocus();
    // Each of the two keys brings its own message, hence two equal entries, and the box ends up
    // empty. keyClicks() sends to the box itself, so the second key reaches it wherever the focus
    // is.
    QTest::keyClicks(paid, u"50"_s);
    QCOMPARE(m_messages->take(),
             (QStringList{
                 u"Zazo|Prethodno morate unijeti podatke da bi mogli izracunati povrat novca"_s,
                 u"Zazo|Prethodno morate unijeti podatke da bi mogli izracunati povrat novca"_s}));
    QCOMPARE(paid->text(), QString());
    QCOMPARE(edit(u"txtKusur"_s)->text(), QString());
    QTRY_VERIFY(focused(u"txtOperater"_s));
}

void TestBoard::keypadKeys_data()
{
    QTest::addColumn<bool>("quantity");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    // Holds left, top, width and height in twips; keypadKeys() converts them for the key under
    // test.
    QTest::addColumn<QRect>("place");
    QTest::addColumn<qreal>("points");

    QTest::newRow("operator 0") << false << u"Command1"_s << u"0"_s << QRect(240, 120, 975, 810)
                                << 9.75;
    QTest::newRow("operator 5") << false << u"Command6"_s << u"5"_s << QRect(255, 1035, 975, 810)
                                << 9.75;
    QTest::newRow("operator 9") << false << u"Command10"_s << u"9"_s << QRect(4695, 1005, 975, 810)
                                << 9.75;
    QTest::newRow("operator A") << false << u"Command13"_s << u"A"_s << QRect(240, 1935, 975, 810)
                                << 9.75;
    QTest::newRow("operator Prazni")
        << false << u"Command14"_s << u"Prazni"_s << QRect(1365, 1935, 2010, 810) << 9.75;
    QTest::newRow("operator Nastavak")
        << false << u"Command15"_s << u"Nastavak"_s << QRect(3585, 1950, 2070, 810) << 9.75;
    QTest::newRow("quantity 0") << true << u"Command1"_s << u"0"_s << QRect(165, 195, 975, 810)
                                << 9.75;
    QTest::newRow("quantity 6") << true << u"Command7"_s << u"6"_s << QRect(1335, 1080, 975, 810)
                                << 9.75;
    // The comma key differs from the rest: its caption has a trailing space and its font is 24
    // points, not 9.75.
    QTest::newRow("quantity comma")
        << true << u"Command11"_s << u", "_s << QRect(150, 2010, 975, 810) << 24.0;
    QTest::newRow("quantity Prazni")
        << true << u"Command14"_s << u"Prazni"_s << QRect(1350, 2010, 1980, 810) << 9.75;
    QTest::newRow("quantity Nastavak")
        << true << u"Command15"_s << u"Nastavak"_s << QRect(3540, 1995, 2055, 810) << 9.75;
}

void TestBoard::keypadKeys()
{
    QFETCH(bool, quantity);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, place);
    QFETCH(qreal, points);

    // The keypads need only a line edit, so no till is opened. The box is declared before the
    // keypad and therefore outlives it.
    QLineEdit box;
    box.setText(u"12"_s);
    std::unique_ptr<QDialog> keypad;
    if (quantity)
        keypad = std::make_unique<zazo::FrmTastkol>(&box);
    else
        keypad = std::make_unique<zazo::FrmTast>(&box);
    QCOMPARE(keypad->objectName(), quantity ? u"frmTastkol"_s : u"frmTast"_s);
    QCOMPARE(keypad->windowTitle(), quantity ? u"Količina"_s : u"Šifra operatera"_s);
    // Only the quantity keypad starts from an empty box.
    QCOMPARE(box.text(), quantity ? QString() : u"12"_s);

    auto *key = keypad->findChild<QPushButton *>(name);
    QVERIFY(key);
    QCOMPARE(key->text(), caption);
    QCOMPARE(key->geometry(),
             pixels(key, place.left(), place.top(), place.width(), place.height()));
    QCOMPARE(key->font().family(), u"Arial"_s);
    QCOMPARE(key->font().pointSizeF(), points);
    QVERIFY(key->font().bold());
}

// An empty entry falls back to 1, or to -1 in storno mode, and storno puts the minus before a
// typed number: 3 becomes -3. A comma is taken once per opening, and Prazni does not give it back,
// so 7 , Prazni , 4 ends as "4". A lone comma stays as it is, without a sign.
void TestBoard::quantityKeypad_data()
{
    QTest::addColumn<bool>("storno");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("quantity");

    QTest::newRow("one comma only")
        << false << QStringList{u"2"_s, u","_s, u"5"_s, u","_s} << u"2,5"_s;
    QTest::newRow("two digits") << false << QStringList{u"1"_s, u"0"_s} << u"10"_s;
    QTest::newRow("no key") << false << QStringList{} << u"1"_s;
    QTest::newRow("storno") << true << QStringList{u"3"_s} << u"-3"_s;
    QTest::newRow("storno, no key") << true << QStringList{} << u"-1"_s;
    QTest::newRow("no comma after Prazni")
        << false << QStringList{u"7"_s, u","_s, u"Prazni"_s, u","_s, u"4"_s} << u"4"_s;
    QTest::newRow("lone comma in storno") << true << QStringList{u","_s} << u","_s;
}

void TestBoard::quantityKeypad()
{
    QFETCH(bool, storno);
    QFETCH(QStringList, keys);
    QFETCH(QString, quantity);

    openTill();
    if (storno)
        click(u"Command60"_s);
    // The keypad starts from an empty box.
    edit(u"txtKolicina"_s)->setText(u"8"_s);
    QVERIFY(touchKeypad(u"Commandkol"_s, u"frmTastkol"_s, keys));
    QCOMPARE(edit(u"txtKolicina"_s)->text(), quantity);
    // The keypad must be gone, not merely hidden, once the opener's click has returned.
    QVERIFY(!m_till->findChild<QDialog *>(u"frmTastkol"_s));
    QTRY_VERIFY(focused(u"txtKolicina"_s));
    QCOMPARE(edit(u"txtKolicina"_s)->selectedText(), quantity);
}

// Unlike the quantity keypad, this one keeps what is in the box: "1" and a touched 9 give "19".
// Only Prazni clears it, so 55, Prazni, 7 gives "7".
void TestBoard::operatorKeypad_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("code");

    QTest::newRow("digits and A") << QString() << QStringList{u"1"_s, u"0"_s, u"A"_s} << u"10A"_s;
    QTest::newRow("appended to what was typed") << u"1"_s << QStringList{u"9"_s} << u"19"_s;
    QTest::newRow("Prazni") << u"55"_s << QStringList{u"Prazni"_s, u"7"_s} << u"7"_s;
}

void TestBoard::operatorKeypad()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, keys);
    QFETCH(QString, code);

    openTill();
    QTest::keyClicks(edit(u"txtOperater"_s), typed);
    // On the till, Command10 opens the operator keypad; it is not one of the article buttons.
    QVERIFY(touchKeypad(u"Command10"_s, u"frmTast"_s, keys));
    QCOMPARE(edit(u"txtOperater"_s)->text(), code);
    QVERIFY(!m_till->findChild<QDialog *>(u"frmTast"_s));
    QTRY_VERIFY(focused(u"txtOperater"_s));
}

// The keypad does not check the code; the next category touch does.
void TestBoard::operatorKeypadEmptiesBoard()
{
    openTill();
    signIn(u"7"_s, u"Command0"_s);
    // Shows that the board was filled, so that finding the button hidden later proves the keypad
    // emptied it.
    QVERIFY(control(u"Command11"_s)->isVisible());
    // The keypad appends, so without this the code would become "77".
    edit(u"txtOperater"_s)->clear();
    QVERIFY(touchKeypad(u"Command10"_s, u"frmTast"_s, {u"7"_s}));
    QCOMPARE(m_till->boardCategory(), u"a"_s);
    QVERIFY(control(u"Command11"_s)->isHidden());
    // The code entered on the keypad is accepted here: category 1 fills the board with its one
    // article and no message appears.
    click(u"Command1"_s);
    QCOMPARE(control<QPushButton>(u"Command11"_s)->text(), u"Kruh"_s);
    QVERIFY(control(u"Command11"_s)->isVisible());
    QCOMPARE(m_messages->take(), QStringList());
}

// The engine check runs before the QApplication is made, so a skipped run needs no display. The
// moc output is included below because the Q_OBJECT class is defined in a source file, not in a
// header.
ZAZO_DATABASE_TEST_MAIN(TestBoard, QApplication)

#include "tst_board.moc"
