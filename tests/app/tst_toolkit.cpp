/*
 * Checks the toolkit that the windows are built on: layout in twips, Enter moving the focus, focus
 * and key handlers, character filters, lookup by name, colours and the program's icon. Qt Test
 * runs the private slots as tests; one ending in _data first fills a table, whose rows the test of
 * the same name then fetches one by one. Tests with exact pixel numbers skip themselves unless the
 * screen is at 96 dpi. The focus tests share EntryWindow, which has to be shown and active before
 * a field in it can hold the focus.
 */
#include "app/toolkit.h"
#include "data/settings.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A small entry window: field a, then a disabled b, a hidden c and an enabled d.
struct EntryWindow
{
    // Declared before the fields, because members are initialised in this order and each field
    // takes &window as its parent. The window deletes the fields, so no destructor is needed.
    QWidget window;
    QLineEdit *a = new QLineEdit(&window);
    QLineEdit *b = new QLineEdit(&window);
    QLineEdit *c = new QLineEdit(&window);
    QLineEdit *d = new QLineEdit(&window);

    EntryWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        // Fields made one after another in a window follow each other in its tab order. With b
        // disabled and c hidden, d is the next stop after a.
        for (QLineEdit *field : {a, b, c, d})
            layout->addWidget(field);
        b->setEnabled(false);
        c->hide();
    }

    // Returns whether the window became active in time. Callers must check it, since hasFocus() is
    // true only in the active window.
    bool show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }
};

} // namespace

class TestToolkit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void twipsAt96Dpi_data();
    void twipsAt96Dpi();
    void placeInTwips();
    void designFillsTheWindow_data();
    void designFillsTheWindow();
    void emptyBandsTakeNoRoom();
    void longCaptionShrinksAlone();

    void enterActsAsTab();
    void focusEvents();
    void activationIsNoFocusMove_data();
    void activationIsNoFocusMove();

    void characterFilter_data();
    void characterFilter();
    void keypadDecimalKey_data();
    void keypadDecimalKey();
    void keyDownRunsFirst_data();
    void keyDownRunsFirst();

    void controlsByName();
    void colours();
    void programIcon();
};

void TestToolkit::twipsAt96Dpi_data()
{
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");

    // An inch is 1440 twips, so a pixel at 96 dpi is 1440 / 96 = 15 twips, and 10095 / 15 gives
    // 673.
    QTest::newRow("one pixel") << 15 << 1;
    QTest::newRow("one inch") << 1440 << 96;
    QTest::newRow("main window width") << 10095 << 673;
    // 7 / 15 is 0.47 of a pixel and becomes 0, 8 / 15 is 0.53 and becomes 1.
    QTest::newRow("rounds down below half") << 7 << 0;
    QTest::newRow("rounds up from half") << 8 << 1;
    QTest::newRow("zero") << 0 << 0;
}

void TestToolkit::twipsAt96Dpi()
{
    QFETCH(int, twips);
    QFETCH(int, pixels);

    QWidget w;
    if (w.logicalDpiX() != 96 || w.logicalDpiY() != 96)
        QSKIP("the screen is not at 96 dpi");
    QCOMPARE(zazo::twipsToPixelsX(twips, &w), pixels);
    QCOMPARE(zazo::twipsToPixelsY(twips), pixels);
    // Only whole pixels survive the way back: 8 twips become 1 pixel, which is 15 twips again and
    // not 8.
    if (twips % 15 == 0) {
        QCOMPARE(zazo::pixelsToTwipsX(pixels, &w), twips);
        QCOMPARE(zazo::pixelsToTwipsY(pixels), twips);
    }
}

void TestToolkit::placeInTwips()
{
    QWidget parent;
    QWidget child(&parent);
    if (child.logicalDpiX() != 96 || child.logicalDpiY() != 96)
        QSKIP("the screen is not at 96 dpi");
    // Divided by 15, the arguments give left 4, top 290, width 1366 and height 400. The resize
    // below changes the size to 100 x 20 and has to leave the position alone.
    zazo::placeInTwips(&child, 60, 4350, 20490, 6000);
    QCOMPARE(child.geometry(), QRect(4, 290, 1366, 400));
    zazo::resizeInTwips(&child, 1500, 300);
    QCOMPARE(child.geometry(), QRect(4, 290, 100, 20));
}

void TestToolkit::designFillsTheWindow_data()
{
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<QRect>("placed");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<QSize>("smallest");

    // The design is 3000 x 1500 twips, 200 x 100 pixels at 96 dpi, its controls reaching
    // from corner to corner; the control stands at 1500,750 and is 1500 x 750 twips, its
    // font 10 points.
    QTest::newRow("design size") << QSize(200, 100) << QRect(100, 50, 100, 50) << 10.0
                                 << QSize(110, 55);
    // The factor across is 500 / 200 = 2.5, down it is 200 / 100 = 2. Places and sizes take the
    // factor of their own direction; the font takes the smaller one, so 10 points become 20.
    QTest::newRow("wider window: stretched across, the font as the height goes")
        << QSize(500, 200) << QRect(250, 100, 250, 100) << 20.0 << QSize(110, 55);
    QTest::newRow("taller window: stretched down, the font as the width goes")
        << QSize(160, 100) << QRect(80, 50, 80, 50) << 8.0 << QSize(110, 55);
    // The plain factors would be 4 across and 1 down, but the stretch across stops at 1.5 times
    // the one down. The design is then 300 pixels wide, the other 500 make two margins of 250, and
    // the control starts at 250 + 150 = 400.
    QTest::newRow("far wider window: stretched half again, the rest margin")
        << QSize(800, 100) << QRect(400, 50, 150, 50) << 10.0 << QSize(110, 55);
    // A factor of 0.2 would make the font 2 points. It stops at 5.5 points, a factor of 0.55,
    // which gives a smallest window of 110 x 55 and puts the control's top at 27.5, rounded to 28.
    QTest::newRow("below readable")
        << QSize(40, 20) << QRect(55, 28, 55, 28) << 5.5 << QSize(110, 55);
}

void TestToolkit::designFillsTheWindow()
{
    QFETCH(QSize, windowSize);
    QFETCH(QRect, placed);
    QFETCH(qreal, points);
    QFETCH(QSize, smallest);

    QWidget window;
    if (window.logicalDpiX() != 96 || window.logicalDpiY() != 96)
        QSKIP("the screen is not at 96 dpi");
    new zazo::DesignSurface(&window, {3000, 1500}, zazo::DesignSurface::Fit::Window);
    // This widget in the top left corner makes the controls span the whole design. Without it the
    // empty bands left of and above the control would be cut away, as emptyBandsTakeNoRoom()
    // expects, and the table's numbers would not fit.
    zazo::placeInTwips(new QWidget(&window), 0, 0, 1500, 750);
    auto *control = new QWidget(&window);
    QFont font(u"DejaVu Sans"_s);
    font.setPointSizeF(10);
    control->setFont(font);
    zazo::placeInTwips(control, 1500, 750, 1500, 750);
    window.resize(windowSize);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(control->geometry(), placed);
    QCOMPARE(control->font().pointSizeF(), points);
    QCOMPARE(window.minimumSize(), smallest);
    QCOMPARE(zazo::twipsToPixels(control, {1500, 750, 1500, 750}), placed);
}

// The empty bands a design leaves around its controls take no room: the controls, hidden
// ones too (they may show later), fill the window but for a margin of 60 twips (4 pixels).
void TestToolkit::emptyBandsTakeNoRoom()
{
    QWidget window;
    if (window.logicalDpiX() != 96 || window.logicalDpiY() != 96)
        QSKIP("the screen is not at 96 dpi");
    new zazo::DesignSurface(&window, {3000, 1500}, zazo::DesignSurface::Fit::Window);
    auto *control = new QWidget(&window);
    zazo::placeInTwips(control, 1500, 750, 1200, 690);
    auto *hidden = new QWidget(&window);
    // Ends at 2700 + 240 = 2940 twips, beyond the visible control's 2700, so its room shows in the
    // width: 1440 twips of controls and two margins of 60 make the 1560 below.
    zazo::placeInTwips(hidden, 2700, 750, 240, 300);
    hidden->hide();
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // 1560 x 810 twips shown over 200 x 100 pixels.
    const double across = 200.0 / 104;
    // Down, the controls run from 750 to 1440; with two margins of 60 that is 810 twips, or 54
    // pixels.
    const double down = 100.0 / 54;
    QCOMPARE(control->geometry(),
             QRect(qRound(4 * across), qRound(4 * down), qRound(80 * across), qRound(46 * down)));
    // Showing it must not shift the layout, as its room was counted from the start: it begins at
    // 84 pixels, right after the other control's 4 + 80.
    hidden->show();
    QCOMPARE(hidden->geometry(),
             QRect(qRound(84 * across), qRound(4 * down), qRound(16 * across), qRound(20 * down)));
}

void TestToolkit::longCaptionShrinksAlone()
{
    QWidget window;
    new zazo::DesignSurface(&window, {3000, 1500}, zazo::DesignSurface::Fit::Window);
    auto *narrow = new QPushButton(u"Azuriranje prometa"_s, &window);
    zazo::placeInTwips(narrow, 0, 0, 600, 600);
    auto *wide = new QPushButton(u"Azuriranje prometa"_s, &window);
    zazo::placeInTwips(wide, 0, 750, 3000, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(narrow->font().pointSizeF() < window.font().pointSizeF());
    QCOMPARE(wide->font().pointSizeF(), window.font().pointSizeF());
    QVERIFY(QFontMetrics(narrow->font()).horizontalAdvance(narrow->text()) < narrow->width());

    // With the room for it, the caption takes the window's font again.
    zazo::resizeInTwips(narrow, 3000, 600);
    narrow->grab();
    QCOMPARE(narrow->font().pointSizeF(), window.font().pointSizeF());
}

void TestToolkit::enterActsAsTab()
{
    EntryWindow entry;
    zazo::enterActsAsTab(entry.a);
    zazo::enterActsAsTab(entry.d);
    int lost = 0;
    zazo::onFocusLost(entry.a, &entry.window, [&lost] { ++lost; });
    // Counts whether the line edit itself still sees Enter. It has to stay at 0, or a slot on
    // returnPressed would run besides the focus move.
    QSignalSpy returnPressed(entry.a, &QLineEdit::returnPressed);
    QVERIFY(entry.show());
    entry.a->setFocus();
    QVERIFY(entry.a->hasFocus());

    QTest::keyClick(entry.a, Qt::Key_Return);
    QVERIFY2(entry.d->hasFocus(), "the disabled and the hidden field are skipped");
    QCOMPARE(lost, 1);
    QCOMPARE(returnPressed.count(), 0);

    QTest::keyClick(entry.d, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY2(entry.a->hasFocus(), "the tab order wraps round to the first field");

    QTest::keyClick(entry.b, Qt::Key_Return);
    QCOMPARE(entry.b->text(), QString());
}

void TestToolkit::focusEvents()
{
    EntryWindow entry;
    QStringList seen;
    zazo::onFocusGained(entry.a, &entry.window, [&seen] { seen << u"a in"_s; });
    zazo::onFocusLost(entry.a, &entry.window, [&seen] { seen << u"a out"_s; });
    {
        // A handler lives no longer than its context object. This one is destroyed at the end of
        // the block, so "gone" must not turn up when a loses the focus later.
        QObject shortLived;
        zazo::onFocusLost(entry.a, &shortLived, [&seen] { seen << u"gone"_s; });
    }
    QVERIFY(entry.show());

    entry.a->setFocus();
    entry.d->setFocus();
    QCOMPARE(seen, (QStringList{u"a in"_s, u"a out"_s}));
}

void TestToolkit::activationIsNoFocusMove_data()
{
    QTest::addColumn<bool>("moveFocusAfterBox");
    QTest::newRow("focus stays") << false;
    QTest::newRow("program moves the focus after the box") << true;
}

void TestToolkit::activationIsNoFocusMove()
{
    QFETCH(bool, moveFocusAfterBox);

    EntryWindow entry;
    int lost = 0;
    int gained = 0;
    zazo::onFocusLost(entry.a, &entry.window, [&lost] { ++lost; });
    zazo::onFocusGained(entry.a, &entry.window, [&gained] { ++gained; });
    QVERIFY(entry.show());
    entry.a->setFocus();
    QVERIFY(entry.a->hasFocus());
    QCOMPARE(gained, 1);

    bool answered = false;
    // exec() blocks until the box is closed, so the answer is queued beforehand and runs in the
    // box's own event loop. The flag proves that the box was really up then.
    QTimer::singleShot(0, &entry.window, [&answered] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            answered = true;
            box->accept();
        }
    });
    QMessageBox box(QMessageBox::NoIcon, u"TERVAL"_s, u"Unesite sifru"_s, QMessageBox::Ok,
                    &entry.window);
    box.exec();
    QVERIFY(answered);
    // The box took the activation from the window, which doesn't count as leaving the field.
    // Otherwise a check made on leaving would run whenever a message came up.
    QCOMPARE(lost, 0);
    if (moveFocusAfterBox)
        entry.d->setFocus();
    QApplication::setActiveWindow(&entry.window);
    QVERIFY(QTest::qWaitForWindowActive(&entry.window));

    QCOMPARE(entry.d->hasFocus(), moveFocusAfterBox);
    // If the program moved the focus to d, a has lost it, once. If not, the window's return hands
    // a the focus back without counting a second gain.
    QCOMPARE(lost, moveFocusAfterBox ? 1 : 0);
    QCOMPARE(gained, 1);
}

void TestToolkit::characterFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("allowed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("refused");

    const QString amount = u"0123456789,+-"_s;
    QTest::newRow("amount") << u"-1,50"_s << amount << u"-1,50"_s << 0;
    QTest::newRow("letters and a point refused") << u"1a2.3"_s << amount << u"123"_s << 2;
    QTest::newRow("digits only") << u"12,5"_s << u"0123456789"_s << u"125"_s << 1;
    QTest::newRow("space refused") << u"1 2"_s << amount << u"12"_s << 1;
}

void TestToolkit::characterFilter()
{
    QFETCH(QString, typed);
    QFETCH(QString, allowed);
    QFETCH(QString, text);
    QFETCH(int, refused);

    QLineEdit field;
    int refusals = 0;
    zazo::acceptOnlyCharacters(&field, allowed, [&refusals] { ++refusals; });
    QTest::keyClicks(&field, typed);
    QCOMPARE(field.text(), text);
    QCOMPARE(refusals, refused);

    // Control characters and editing keys still work in a filtered field.
    QTest::keyClick(&field, Qt::Key_Backspace);
    QCOMPARE(field.text(), text.chopped(1));
    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_Delete);
    QCOMPARE(field.text(), QString());
    QCOMPARE(refusals, refused);
}

// The keypad's decimal key types the decimal comma in a box that takes one; elsewhere a
// point stays refused.
void TestToolkit::keypadDecimalKey_data()
{
    QTest::addColumn<QString>("allowed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("refused");

    QTest::newRow("amount box") << u"0123456789,+-"_s << u"2,5"_s << 0;
    QTest::newRow("digits only") << u"0123456789"_s << u"25"_s << 1;
}

void TestToolkit::keypadDecimalKey()
{
    QFETCH(QString, allowed);
    QFETCH(QString, text);
    QFETCH(int, refused);

    QLineEdit field;
    int refusals = 0;
    zazo::acceptOnlyCharacters(&field, allowed, [&refusals] { ++refusals; });
    QTest::keyClick(&field, Qt::Key_2, Qt::KeypadModifier);
    // The keypad modifier tells this point from the main keyboard's. With a comma among the
    // allowed characters it types 2,5; with digits only it is refused once and 25 remains.
    QTest::keyClick(&field, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClick(&field, Qt::Key_5, Qt::KeypadModifier);
    QCOMPARE(field.text(), text);
    QCOMPARE(refusals, refused);
}

void TestToolkit::keyDownRunsFirst_data()
{
    QTest::addColumn<bool>("swallow");
    QTest::newRow("handler swallows Enter") << true;
    QTest::newRow("handler lets Enter through") << false;
}

void TestToolkit::keyDownRunsFirst()
{
    QFETCH(bool, swallow);

    EntryWindow entry;
    // Enter-as-Tab set up first: the key-down handler still sees the key before it.
    zazo::enterActsAsTab(entry.a);
    QList<int> keys;
    // The result decides what follows: true ends the key here and a keeps the focus, false passes
    // it on and Enter moves to d.
    zazo::onKeyDown(entry.a, &entry.window, [&keys, swallow](int key) {
        keys << key;
        return swallow;
    });
    QVERIFY(entry.show());
    entry.a->setFocus();

    QTest::keyClick(entry.a, Qt::Key_Enter, Qt::KeypadModifier);
    // Keypad Enter reaches the handler as Key_Return, so a handler has one code to test for.
    QCOMPARE(keys, QList<int>{Qt::Key_Return});
    QCOMPARE(entry.a->hasFocus(), swallow);
    QCOMPARE(entry.d->hasFocus(), !swallow);
}

void TestToolkit::controlsByName()
{
    QWidget window;
    auto *frame = new QWidget(&window);
    frame->setObjectName(u"Frame40"_s);
    auto *command11 = new QPushButton(frame);
    command11->setObjectName(u"Command11"_s);
    auto *command12 = new QPushButton(frame);
    command12->setObjectName(u"Command12"_s);
    new QPushButton(&window); // no name, not a control to address

    QCOMPARE(zazo::findControl(&window, u"Command12"_s), command12);
    QCOMPARE(zazo::findControl(&window, u"Command13"_s), nullptr);
    // Named widgets at both depths are listed, the frame before the buttons in it.
    QCOMPARE(zazo::controlsByName(&window), (QList<QWidget *>{frame, command11, command12}));
}

void TestToolkit::colours()
{
    QCOMPARE(zazo::colorFromBgr(0x00C0FFC0), QColor(0xC0, 0xFF, 0xC0));
    // The low byte is red and the third one blue. This value proves the order, as the other two
    // read the same both ways.
    QCOMPARE(zazo::colorFromBgr(0x00C0C0FF), QColor(0xFF, 0xC0, 0xC0));
    QCOMPARE(zazo::colorFromBgr(0x00E0E0E0), QColor(0xE0, 0xE0, 0xE0));

    QPushButton button;
    zazo::setBackColor(&button, zazo::colorFromBgr(0x00C0FFC0));
    QCOMPARE(button.palette().color(QPalette::Button), QColor(0xC0, 0xFF, 0xC0));
    // An invalid colour takes the button back to the colour the application's palette gives it.
    zazo::setBackColor(&button, QColor());
    QCOMPARE(button.palette().color(QPalette::Button),
             QApplication::palette(&button).color(QPalette::Button));
}

void TestToolkit::programIcon()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    zazo::AppSettings::initialise(dir.filePath(u"zazo.ini"_s));

    zazo::AppSettings::store().setValue(u"files/icon"_s, dir.filePath(u"missing.ico"_s));
    const QImage drawn = zazo::programIcon().pixmap(32).toImage();
    QVERIFY2(!drawn.isNull(), "a missing icon file keeps the program's own icon");
    // The program's own icon is the one the package installs for the desktop.
    QCOMPARE(drawn, QIcon(QStringLiteral(ZAZO_PACKAGE_ICON)).pixmap(32).toImage());

    QImage blue(32, 32, QImage::Format_ARGB32);
    // Plain blue can be told from the program's icon by the centre pixel; the last check makes
    // sure that icon isn't blue there too.
    blue.fill(Qt::blue);
    const QString file = dir.filePath(u"fin.png"_s);
    QVERIFY(blue.save(file));
    zazo::AppSettings::store().setValue(u"files/icon"_s, file);
    const QImage fromFile = zazo::programIcon().pixmap(32).toImage();
    QCOMPARE(fromFile.pixelColor(16, 16), QColor(Qt::blue));
    QVERIFY(drawn.pixelColor(16, 16) != QColor(Qt::blue));
    // Written now, the settings leave nothing to write into the removed folder at exit.
    zazo::AppSettings::store().sync();
}

// Makes a main() with a QApplication, which widgets need. The moc include after it is required
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"
