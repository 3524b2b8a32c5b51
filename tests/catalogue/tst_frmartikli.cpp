/*
 * Drives the article window as a user would, by keys and clicks, and checks the boxes, the grid,
 * the messages and the rows left in the Artikal table. Before each test init() opens a fresh
 * database holding one article, A1, and shows a new window over it; cleanup() takes the window
 * down again. The window is either in entry mode, for a new article, or in correction mode, for a
 * loaded one, and loadByCode() is the usual way from the first to the second. A watcher closes
 * message boxes as they come up, and tests compare what it collected since the last take().
 */
#include "catalogue/frmartikli.h"
#include "data/settings.h"
#include "messagewatcher.h"
#include "networkprinter.h"
#include "testdatabase.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The two price fields share this text, so both rows of keyFilters_data() expect it.
const QString longPriceMessage =
    u"TERVAL|U ovo polje dozvoljen je unos samo brojeva, za odvajanje decimalnih brojeva "
    u"koristite zarez umjesto tacke"_s;

} // namespace

class TestFrmArtikli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void saveNewArticleByKeyboard();
    void validation_data();
    void validation();
    void priceNeedsTheRate_data();
    void priceNeedsTheRate();
    void unreadablePriceChangesNothing();
    void keyFilters_data();
    void keyFilters();
    void leavingTheCodeField_data();
    void leavingTheCodeField();
    void correction_data();
    void correction();
    void emptyPriceFailsTheStore();
    void duplicateCodeIsRefused();
    void deleteAsksNoQuestion();
    void gridDoubleClick();
    void longStoredValuesStayWhole();
    void pointIsNoDecimalMark_data();
    void pointIsNoDecimalMark();
    void gridNarrowsAfterNineArticles();
    void label_data();
    void label();
    void labelOfAMissingArticle();
    void labelFileThatIsNotAFile();
    void labelOnTheReceiptPrinter_data();
    void labelOnTheReceiptPrinter();

private:
    QLineEdit *edit(const QString &name) const;
    QPushButton *button(const QString &name) const;
    void type(const QString &field, const QString &text);
    void click(const QString &name);
    void loadByCode(const QString &code);
    bool inCorrectionMode() const;
    QVariant stored(const QString &column, const QString &code = u"A1"_s) const;
    int articleCount() const;

    std::unique_ptr<zazo::FrmArtikli> m_window;
    // Closes boxes as they appear, so a modal message can't hold up a test that has no one to
    // answer it. Texts pile up until take() is called.
    std::unique_ptr<MessageWatcher> m_messages;
};

void TestFrmArtikli::init()
{
    // Each test and each data row starts from a new database, so no test can lean on what another
    // one stored.
    testdb::openFresh();
    // The article has to be there before the window is made, as the grid is expected to list it
    // from the start. Its numbers return throughout: 10 without VAT at 17 % is 11.7 with it, stock
    // 10, turnover 2, counted 4.
    testdb::exec(u"INSERT INTO Artikal (SifArt, SifArtKljuc, NazArt, JedMjere, CijenaSaPDV, "
                 u"CijenaBezPDV, StopaPDV, Zaduzenje, Promet, Inventura) "
                 u"VALUES ('A1', 'a1', 'Sok', 'kom', 11.7, 10, 17, 10, 2, 4)"_s);
    // Made before the window, so that a message from the window's construction would be caught as
    // well.
    m_messages = std::make_unique<MessageWatcher>();
    m_window = std::make_unique<zazo::FrmArtikli>();
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestFrmArtikli::cleanup()
{
    // The window goes first, while the watcher can still close a message that its closing might
    // raise.
    m_window.reset();
    m_messages.reset();
}

QLineEdit *TestFrmArtikli::edit(const QString &name) const
{
    auto *found = m_window->findChild<QLineEdit *>(name);
    // Ends the whole run on a wrong name. QVERIFY can't be used here, since it leaves a function
    // by a plain return, and a null pointer would crash the caller without naming the field.
    if (!found)
        qFatal("no field %s", qPrintable(name));
    return found;
}

QPushButton *TestFrmArtikli::button(const QString &name) const
{
    auto *found = m_window->findChild<QPushButton *>(name);
    if (!found)
        qFatal("no button %s", qPrintable(name));
    return found;
}

// Adds to what the field holds, it doesn't clear it first. Taking the focus also makes the field
// that had it run its own checks on leaving, which matters for the price fields.
void TestFrmArtikli::type(const QString &field, const QString &text)
{
    edit(field)->setFocus();
    QTest::keyClicks(edit(field), text);
}

void TestFrmArtikli::click(const QString &name)
{
    QTest::mouseClick(button(name), Qt::LeftButton);
}

// Enter leaves the code field, and leaving it is what looks the code up. A stored code switches to
// correction mode; an unknown one keeps entry mode, with the code still in its box.
void TestFrmArtikli::loadByCode(const QString &code)
{
    type(u"txtSifra"_s, code);
    QTest::keyClick(edit(u"txtSifra"_s), Qt::Key_Return);
}

bool TestFrmArtikli::inCorrectionMode() const
{
    // Each mode is spelled out in full, the code field and all five buttons. Both can't be true at
    // once, so being equal means that both are false: some buttons are from one mode and some from
    // the other, and the run stops.
    const bool correction =
        !edit(u"txtSifra"_s)->isEnabled() && button(u"cmdIspravi"_s)->isVisible() &&
        button(u"cmdEtiketa"_s)->isVisible() && button(u"CmdBrisi"_s)->isVisible() &&
        button(u"cmdSnimi"_s)->isHidden() && button(u"cmdZatvori"_s)->isHidden();
    const bool entry = edit(u"txtSifra"_s)->isEnabled() && button(u"cmdSnimi"_s)->isVisible() &&
                       button(u"cmdZatvori"_s)->isVisible() &&
                       button(u"cmdIspravi"_s)->isHidden() && button(u"cmdEtiketa"_s)->isHidden() &&
                       button(u"CmdBrisi"_s)->isHidden();
    if (correction == entry)
        qFatal("the window is in neither mode");
    return correction;
}

QVariant TestFrmArtikli::stored(const QString &column, const QString &code) const
{
    // A column name can't be bound as a parameter, so it is joined into the text, while the code
    // is bound. A missing article gives a null value, which deleteAsksNoQuestion() relies on.
    return testdb::scalar(u"SELECT "_s + column + u" FROM Artikal WHERE SifArt = ?"_s, {code});
}

int TestFrmArtikli::articleCount() const
{
    return testdb::scalar(u"SELECT COUNT(*) FROM Artikal"_s).toInt();
}

void TestFrmArtikli::saveNewArticleByKeyboard()
{
    auto *grid = m_window->findChild<QTableView *>(u"MSFlexGrid1"_s);
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->model()->headerData(2, Qt::Horizontal).toString(), u"Zaduženje"_s);

    // Enter moves along the tab order; each price field fills the other as it is left.
    type(u"txtSifra"_s, u"N1"_s);
    // The pairs stand in the tab order. The focus is checked before each text is typed, so a field
    // out of order fails here and not later as a value in the wrong column.
    for (const auto &[field, text] : {std::pair{u"txtSifra"_s, u"N1"_s},
                                      {u"txtNaziv"_s, u"Caj sipak"_s},
                                      {u"txtNabavka"_s, u"5"_s},
                                      {u"txtJM"_s, u"kom"_s},
                                      {u"txtPDV"_s, u"17"_s},
                                      {u"txtCijenaBezPDV"_s, u"10"_s}}) {
        QCOMPARE(m_window->focusWidget(), edit(field));
        // The code was typed before the loop; typing it here again would make it N1N1.
        if (field != u"txtSifra")
            QTest::keyClicks(edit(field), text);
        QTest::keyClick(edit(field), Qt::Key_Return);
    }
    // Filled in when the price without VAT was left: 10 x 1.17 = 11,70, with two decimals. Leaving
    // this field in turn must not change the 10 into another spelling.
    QCOMPARE(edit(u"txtCijenaSaPDV"_s)->text(), u"11,70"_s);
    QTest::keyClick(edit(u"txtCijenaSaPDV"_s), Qt::Key_Return);
    QCOMPARE(edit(u"txtCijenaBezPDV"_s)->text(), u"10"_s);
    QCOMPARE(m_window->focusWidget(), button(u"cmdSnimi"_s));
    // A count entered for a new article isn't stored: the 7 has to end up as 0 below, while the
    // intake of 5 becomes the stock.
    edit(u"txtInventura"_s)->setText(u"7"_s);
    QVERIFY(!inCorrectionMode());

    click(u"cmdSnimi"_s);

    QCOMPARE(m_messages->take(), QStringList());
    QCOMPARE(stored(u"NazArt"_s, u"N1"_s).toString(), u"Caj sipak"_s);
    QCOMPARE(stored(u"Zaduzenje"_s, u"N1"_s).toDouble(), 5.0);
    QCOMPARE(stored(u"Promet"_s, u"N1"_s).toDouble(), 0.0);
    QCOMPARE(stored(u"Inventura"_s, u"N1"_s).toDouble(), 0.0);
    QCOMPARE(stored(u"JedMjere"_s, u"N1"_s).toString(), u"kom"_s);
    QCOMPARE(stored(u"StopaPDV"_s, u"N1"_s).toFloat(), 17.0f);
    QCOMPARE(stored(u"CijenaSaPDV"_s, u"N1"_s).toFloat(), 11.7f);
    QCOMPARE(stored(u"CijenaBezPDV"_s, u"N1"_s).toFloat(), 10.0f);

    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(grid->model()->index(1, 1).data().toString(), u"Caj sipak"_s);
    QCOMPARE(grid->model()->index(1, 8).data().toString(), u"11,70"_s);
    for (const QString &emptied :
         {u"txtSifra"_s, u"txtNaziv"_s, u"txtNabavka"_s, u"txtZaduzenje"_s, u"txtPromet"_s,
          u"txtCijenaSaPDV"_s, u"txtCijenaBezPDV"_s, u"txtInventura"_s})
        QVERIFY2(edit(emptied)->text().isEmpty(), qPrintable(emptied));
    // Unit and rate stay for the next article, which often shares them; the other boxes are
    // emptied.
    QCOMPARE(edit(u"txtJM"_s)->text(), u"kom"_s);
    QCOMPARE(edit(u"txtPDV"_s)->text(), u"17"_s);
    QCOMPARE(m_window->focusWidget(), edit(u"txtSifra"_s));
    QVERIFY(!inCorrectionMode());
}

void TestFrmArtikli::validation_data()
{
    QTest::addColumn<QStringList>("emptied");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    // Except for the rate, the rows empty the next field in line too. Only the first gap may be
    // reported, so the rows also fix the order of the checks.
    QTest::newRow("code") << QStringList{u"txtSifra"_s, u"txtNaziv"_s} << u"Niste unijeli sifru"_s
                          << u"txtSifra"_s;
    QTest::newRow("name") << QStringList{u"txtNaziv"_s, u"txtJM"_s} << u"Niste unijeli naziv"_s
                          << u"txtNaziv"_s;
    QTest::newRow("unit") << QStringList{u"txtJM"_s, u"txtPDV"_s} << u"Niste unijeli JED.MJERE"_s
                          << u"txtJM"_s;
    QTest::newRow("rate") << QStringList{u"txtPDV"_s} << u"Niste unijeli stopu PDV"_s
                          << u"txtPDV"_s;
    QTest::newRow("both prices") << QStringList{u"txtCijenaBezPDV"_s, u"txtCijenaSaPDV"_s}
                                 << u"Niste unijeli cijenu bez pdv  ili cijenu sa pdv"_s
                                 << u"txtCijenaBezPDV"_s;
}

void TestFrmArtikli::validation()
{
    QFETCH(QStringList, emptied);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    const QList<std::pair<QString, QString>> entry = {
        {u"txtSifra"_s, u"N1"_s}, {u"txtNaziv"_s, u"Voda"_s},     {u"txtJM"_s, u"l"_s},
        {u"txtPDV"_s, u"17"_s},   {u"txtCijenaBezPDV"_s, u"1"_s}, {u"txtCijenaSaPDV"_s, u"1,17"_s}};
    // setText() moves no focus, so no price is worked out on leaving a field, and the boxes meant
    // to be empty stay empty until the save.
    for (const auto &[field, text] : entry)
        edit(field)->setText(emptied.contains(field) ? QString() : text);

    click(u"cmdSnimi"_s);

    QCOMPARE(m_messages->take(), QStringList{u"Zazo|"_s + message});
    QCOMPARE(m_window->focusWidget(), edit(focus));
    QCOMPARE(articleCount(), 1);
}

void TestFrmArtikli::priceNeedsTheRate_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("warned");

    QTest::newRow("without VAT, typed") << u"txtCijenaBezPDV"_s << u"10"_s << true;
    // The two price fields differ: the one without VAT asks for the rate as soon as it is left,
    // the one with VAT only when something was typed into it.
    QTest::newRow("without VAT, even empty") << u"txtCijenaBezPDV"_s << QString() << true;
    QTest::newRow("with VAT, typed") << u"txtCijenaSaPDV"_s << u"10"_s << true;
    QTest::newRow("with VAT, empty") << u"txtCijenaSaPDV"_s << QString() << false;
}

void TestFrmArtikli::priceNeedsTheRate()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, warned);

    type(field, typed);
    QTest::keyClick(edit(field), Qt::Key_Tab);

    QCOMPARE(m_messages->take(),
             warned ? QStringList{u"Zazo|Provjerite podatak za PDV-a"_s} : QStringList());
    // A price that can't be worked out without the rate is removed again, and the focus goes to
    // the rate.
    QVERIFY(edit(field)->text().isEmpty());
    if (warned)
        QCOMPARE(m_window->focusWidget(), edit(u"txtPDV"_s));
}

void TestFrmArtikli::unreadablePriceChangesNothing()
{
    edit(u"txtPDV"_s)->setText(u"17"_s);
    edit(u"txtCijenaSaPDV"_s)->setText(u"5"_s);
    // Every character here is allowed, so the key filter lets it through, but two commas make no
    // number. The rate is set beforehand, or the message about the missing rate would come
    // instead.
    type(u"txtCijenaBezPDV"_s, u"1,,5"_s);
    QTest::keyClick(edit(u"txtCijenaBezPDV"_s), Qt::Key_Tab);

    QCOMPARE(m_messages->take(),
             QStringList{u"TERVAL|Podatak mora biti numericki ili niste unijeli podatke"_s});
    QCOMPARE(edit(u"txtCijenaSaPDV"_s)->text(), u"5"_s);
    QCOMPARE(edit(u"txtCijenaBezPDV"_s)->text(), u"1,,5"_s);
}

void TestFrmArtikli::keyFilters_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("price with a point")
        << u"txtCijenaBezPDV"_s << u"1.5"_s << u"15"_s << QStringList{longPriceMessage};
    QTest::newRow("price with VAT, letters")
        << u"txtCijenaSaPDV"_s << u"-2,5x"_s << u"-2,5"_s << QStringList{longPriceMessage};
    QTest::newRow("rate with a letter") << u"txtPDV"_s << u"1a7"_s << u"17"_s
                                        << QStringList{u"TERVAL|U ovo polje dozvoljen je unos "
                                                       u"samo brojeva"_s};
    // The intake field filters its keys like the prices do but without a message, so +2.5 silently
    // becomes +25.
    QTest::newRow("intake drops the point silently")
        << u"txtNabavka"_s << u"+2.5"_s << u"+25"_s << QStringList();
    QTest::newRow("counted stock takes anything")
        << u"txtInventura"_s << u"2.5x"_s << u"2.5x"_s << QStringList();
    QTest::newRow("name takes anything") << u"txtNaziv"_s << u"a.b"_s << u"a.b"_s << QStringList();
}

void TestFrmArtikli::keyFilters()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QStringList, messages);

    type(field, typed);
    QCOMPARE(edit(field)->text(), kept);
    QCOMPARE(m_messages->take(), messages);
    // Without a rate, leaving a price field now would warn; the test ends here.
    edit(u"txtPDV"_s)->setText(u"17"_s);
}

void TestFrmArtikli::leavingTheCodeField_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("found");

    QTest::newRow("existing code") << u"A1"_s << true;
    QTest::newRow("existing code in other case") << u"a1"_s << true;
    QTest::newRow("unknown code") << u"ZZ"_s << false;
}

void TestFrmArtikli::leavingTheCodeField()
{
    QFETCH(QString, code);
    QFETCH(bool, found);

    // The intake is typed by the user and not read from the article, so a lookup must leave it
    // alone whether the code is found or not.
    edit(u"txtNabavka"_s)->setText(u"3"_s);
    loadByCode(code);

    QCOMPARE(inCorrectionMode(), found);
    if (found) {
        QCOMPARE(edit(u"txtNaziv"_s)->text(), u"Sok"_s);
        QCOMPARE(edit(u"txtZaduzenje"_s)->text(), u"10"_s);
        QCOMPARE(edit(u"txtPromet"_s)->text(), u"2"_s);
        QCOMPARE(edit(u"txtInventura"_s)->text(), u"4"_s);
        QCOMPARE(edit(u"txtJM"_s)->text(), u"kom"_s);
        QCOMPARE(edit(u"txtPDV"_s)->text(), u"17"_s);
        // The boxes show the stored number as it is, 11,7, while the grid shows prices with two
        // decimals, 11,70.
        QCOMPARE(edit(u"txtCijenaSaPDV"_s)->text(), u"11,7"_s);
        QCOMPARE(edit(u"txtCijenaBezPDV"_s)->text(), u"10"_s);
        QCOMPARE(m_window->focusWidget(), edit(u"txtNaziv"_s));
    } else {
        QVERIFY(edit(u"txtNaziv"_s)->text().isEmpty());
    }
    QCOMPARE(edit(u"txtNabavka"_s)->text(), u"3"_s);
    QCOMPARE(m_messages->take(), QStringList());
}

void TestFrmArtikli::correction_data()
{
    QTest::addColumn<QString>("intake");
    QTest::addColumn<QString>("counted");
    QTest::addColumn<QVariant>("storedIntake");
    QTest::addColumn<double>("expectedIntake");
    QTest::addColumn<double>("expectedCounted");

    // The intake is added to the stock, 10 + 5 = 15, but the count replaces the old one, 4
    // becoming 3.
    QTest::newRow("intake added") << u"5"_s << u"3"_s << QVariant(10.0) << 15.0 << 3.0;
    QTest::newRow("empty intake keeps the stock")
        << QString() << u"3"_s << QVariant(10.0) << 10.0 << 3.0;
    QTest::newRow("empty counted stores 0") << u"5"_s << QString() << QVariant(10.0) << 15.0 << 0.0;
    // The stock is NULL in this row. It has to count as 0, because NULL + 2.5 would be NULL in SQL
    // and the intake would be lost.
    QTest::newRow("stock without value becomes the intake")
        << u"2,5"_s << u"1"_s << QVariant() << 2.5 << 1.0;
    QTest::newRow("negative intake") << u"-4"_s << u"1"_s << QVariant(10.0) << 6.0 << 1.0;
}

void TestFrmArtikli::correction()
{
    QFETCH(QString, intake);
    QFETCH(QString, counted);
    QFETCH(QVariant, storedIntake);
    QFETCH(double, expectedIntake);
    QFETCH(double, expectedCounted);

    // Comes before the lookup, so that the window loads the stock of this row. No WHERE is needed,
    // as A1 is the only article.
    testdb::exec(u"UPDATE Artikal SET Zaduzenje = ?"_s, {storedIntake});
    loadByCode(u"a1"_s);
    QVERIFY(inCorrectionMode());
    edit(u"txtNaziv"_s)->setText(u"Sok od jabuke"_s);
    edit(u"txtNabavka"_s)->setText(intake);
    edit(u"txtInventura"_s)->setText(counted);
    // The turnover box is shown but not stored: the 999 must not replace the 2 in the table.
    edit(u"txtPromet"_s)->setText(u"999"_s);
    click(u"cmdIspravi"_s);

    QCOMPARE(m_messages->take(), QStringList());
    QCOMPARE(stored(u"NazArt"_s).toString(), u"Sok od jabuke"_s);
    QCOMPARE(stored(u"Zaduzenje"_s).toDouble(), expectedIntake);
    QCOMPARE(stored(u"Inventura"_s).toDouble(), expectedCounted);
    QCOMPARE(stored(u"Promet"_s).toDouble(), 2.0);
    // Loaded as a1, the article still keeps its code in the stored spelling, A1.
    QCOMPARE(stored(u"SifArt"_s).toString(), u"A1"_s);
    QVERIFY(!inCorrectionMode());
    QVERIFY(edit(u"txtSifra"_s)->text().isEmpty());
    QCOMPARE(m_window->focusWidget(), edit(u"txtSifra"_s));
    auto *grid = m_window->findChild<QTableView *>(u"MSFlexGrid1"_s);
    QCOMPARE(grid->model()->index(0, 1).data().toString(), u"Sok od jabuke"_s);
}

void TestFrmArtikli::emptyPriceFailsTheStore()
{
    loadByCode(u"A1"_s);
    edit(u"txtCijenaBezPDV"_s)->clear();
    // The intake is sound and only the price is not. The correction is stored whole or not at all:
    // a stock of 15 here would mean that a second try adds the 5 once more.
    edit(u"txtNabavka"_s)->setText(u"5"_s);
    click(u"cmdIspravi"_s);

    QCOMPARE(m_messages->take(),
             QStringList{u"TERVAL|Podatak mora biti numericki ili niste unijeli podatke"_s});
    QCOMPARE(stored(u"Zaduzenje"_s).toDouble(), 10.0);
    QCOMPARE(stored(u"CijenaBezPDV"_s).toDouble(), 10.0);
    QVERIFY(inCorrectionMode());
    QCOMPARE(edit(u"txtNabavka"_s)->text(), u"5"_s);
}

void TestFrmArtikli::duplicateCodeIsRefused()
{
    // Another till adds the code after this window found it free.
    loadByCode(u"B7"_s);
    QVERIFY(!inCorrectionMode());
    // Differs from the typed B7 in case only, and still counts as the same code. The save itself
    // has to notice this, since the lookup has already passed.
    testdb::addArticle(u"b7"_s, u"Tudji"_s, u"kom"_s, 1.0f);
    for (const auto &[field, text] : {std::pair{u"txtNaziv"_s, u"Moj"_s},
                                      {u"txtJM"_s, u"kom"_s},
                                      {u"txtPDV"_s, u"17"_s},
                                      {u"txtCijenaBezPDV"_s, u"1"_s},
                                      {u"txtCijenaSaPDV"_s, u"1,17"_s}})
        edit(field)->setText(text);
    click(u"cmdSnimi"_s);

    QCOMPARE(m_messages->take(),
             QStringList{u"TERVAL|Promijenite sifru,  jer ista vec postoji u bazi"_s});
    QCOMPARE(articleCount(), 2);
    // The other article is untouched, and the boxes keep what was typed, so the user need only
    // change the code.
    QCOMPARE(stored(u"NazArt"_s, u"B7"_s).toString(), u"Tudji"_s);
    QCOMPARE(edit(u"txtSifra"_s)->text(), u"B7"_s);
    QCOMPARE(edit(u"txtNaziv"_s)->text(), u"Moj"_s);
    QVERIFY(!inCorrectionMode());
}

void TestFrmArtikli::deleteAsksNoQuestion()
{
    testdb::addArticle(u"B2"_s, u"Drugi"_s);
    loadByCode(u"A1"_s);
    click(u"CmdBrisi"_s);

    // Deleting happens at once: a question would have been caught by the watcher and listed here.
    QCOMPARE(m_messages->take(), QStringList());
    QCOMPARE(articleCount(), 1);
    QVERIFY(stored(u"NazArt"_s).isNull());
    auto *grid = m_window->findChild<QTableView *>(u"MSFlexGrid1"_s);
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->model()->index(0, 0).data().toString(), u"B2"_s);
    QVERIFY(!inCorrectionMode());
    QVERIFY(edit(u"txtNaziv"_s)->text().isEmpty());
    QCOMPARE(m_window->focusWidget(), edit(u"txtSifra"_s));
}

void TestFrmArtikli::gridDoubleClick()
{
    testdb::exec(u"INSERT INTO Artikal (SifArt, SifArtKljuc, NazArt, JedMjere, CijenaSaPDV, "
                 u"CijenaBezPDV, StopaPDV, Zaduzenje, Promet, Inventura) "
                 u"VALUES ('C3', 'c3', 'Kafa', NULL, 1234.5, 1055.128, 17, NULL, 1.5, NULL)"_s);
    // The window on screen was filled before C3 existed, so a new one is made that reads it into
    // its second row.
    m_window->close();
    m_window = std::make_unique<zazo::FrmArtikli>();
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    auto *grid = m_window->findChild<QTableView *>(u"MSFlexGrid1"_s);
    const QModelIndex cell = grid->model()->index(1, 1);
    // The grid groups thousands with a point and rounds to two decimals: 1234.5 is 1.234,50 and
    // 1055.128 is 1.055,13. The boxes below get 1234,5 and 1055,128 instead, so a correction
    // doesn't store a rounded price.
    QCOMPARE(grid->model()->index(1, 8).data().toString(), u"1.234,50"_s);
    QCOMPARE(grid->model()->index(1, 7).data().toString(), u"1.055,13"_s);
    QVERIFY(grid->model()->index(1, 2).data().toString().isEmpty());
    // An item view takes a double-click as the second press after a click.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());

    // Stands in the order of the field names below. The NULL unit, stock and count are expected as
    // empty boxes, not as 0.
    const QStringList expected = {u"C3"_s,   u"Kafa"_s, QString(),     u"1,5"_s,   QString(),
                                  QString(), u"17"_s,   u"1055,128"_s, u"1234,5"_s};
    const QStringList fields = {u"txtSifra"_s,  u"txtNaziv"_s,        u"txtZaduzenje"_s,
                                u"txtPromet"_s, u"txtInventura"_s,    u"txtJM"_s,
                                u"txtPDV"_s,    u"txtCijenaBezPDV"_s, u"txtCijenaSaPDV"_s};
    for (qsizetype i = 0; i < fields.size(); ++i)
        QCOMPARE(edit(fields.at(i))->text(), expected.at(i));
    QVERIFY(inCorrectionMode());
    // From the grid the focus goes to the intake; a lookup by code puts it on the name.
    QCOMPARE(m_window->focusWidget(), edit(u"txtNabavka"_s));

    // A double-click on the heading row loads nothing.
    click(u"cmdOdustani"_s);
    QTest::mouseDClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!inCorrectionMode());
    QVERIFY(edit(u"txtSifra"_s)->text().isEmpty());
}

// An imported catalogue can hold codes and names longer than the boxes let a user type;
// they are shown and stored whole, so a correction finds and keeps the same article.
void TestFrmArtikli::longStoredValuesStayWhole()
{
    const QString code = u"ABCDEFGHIJ1234567890"_s;
    const QString name = u"Čokolada sa lješnjacima i grožđicama, tamna, 100 g"_s;
    testdb::addArticle(code, name, u"kom"_s, 2.5f);
    m_window->close();
    m_window = std::make_unique<zazo::FrmArtikli>();
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    auto *grid = m_window->findChild<QTableView *>(u"MSFlexGrid1"_s);
    const QModelIndex cell = grid->model()->index(1, 0);
    QCOMPARE(cell.data().toString(), code);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    // The code has 20 characters, more than the 13 that can be typed. Cut to the limit, it would
    // no longer match its row, and the correction would miss the article.
    QCOMPARE(edit(u"txtSifra"_s)->text(), code);
    QCOMPARE(edit(u"txtNaziv"_s)->text(), name);

    edit(u"txtInventura"_s)->setText(u"3"_s);
    click(u"cmdIspravi"_s);
    QCOMPARE(m_messages->take(), QStringList());
    QCOMPARE(stored(u"NazArt"_s, code).toString(), name);
    QCOMPARE(stored(u"Inventura"_s, code).toDouble(), 3.0);
    QCOMPARE(articleCount(), 2);

    // What is typed stays within the limit.
    type(u"txtSifra"_s, code);
    // The limit holds again for typing after a longer code was shown, leaving ABCDEFGHIJ123.
    QCOMPARE(edit(u"txtSifra"_s)->text(), code.left(13));
}

void TestFrmArtikli::pointIsNoDecimalMark_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");

    QTest::newRow("intake 2.5") << u"txtNabavka"_s << u"2.5"_s;
    QTest::newRow("intake 0.75") << u"txtNabavka"_s << u"0.75"_s;
    QTest::newRow("counted 2.5") << u"txtInventura"_s << u"2.5"_s;
}

// A point pasted for the decimal comma is refused with the message for a wrong number;
// it is never read as a thousands point (25, 75).
void TestFrmArtikli::pointIsNoDecimalMark()
{
    QFETCH(QString, field);
    QFETCH(QString, text);

    loadByCode(u"a1"_s);
    QVERIFY(inCorrectionMode());
    // setText() goes past the key filter, as pasting does, so the check made when storing has to
    // catch the point.
    edit(field)->setText(text);
    click(u"cmdIspravi"_s);

    QCOMPARE(m_messages->take(),
             QStringList{u"TERVAL|Podatak mora biti numericki ili niste unijeli podatke"_s});
    // Both columns are checked whichever field was wrong, as neither may be stored without the
    // other.
    QCOMPARE(stored(u"Zaduzenje"_s).toDouble(), 10.0);
    QCOMPARE(stored(u"Inventura"_s).toDouble(), 4.0);
}

void TestFrmArtikli::gridNarrowsAfterNineArticles()
{
    auto *grid = m_window->findChild<QTableView *>(u"MSFlexGrid1"_s);
    const int wide = grid->width();
    for (int i = 2; i <= 9; ++i)
        testdb::addArticle(u"A"_s + QString::number(i), u"Artikal"_s);
    // A correction that changes nothing is the way to make the window fill its grid again. The
    // width goes by the number of rows before the refill, 1 the first time and 9 the second, so
    // only the second one narrows the grid.
    loadByCode(u"A1"_s);
    click(u"cmdIspravi"_s);
    // The grid listed one article before this refill.
    QCOMPARE(grid->width(), wide);
    QCOMPARE(grid->model()->rowCount(), 9);

    loadByCode(u"A1"_s);
    click(u"cmdIspravi"_s);
    QVERIFY(grid->width() < wide);
}

void TestFrmArtikli::label_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QByteArray>("priceLine");

    QTest::newRow("11,7") << u"11.7"_s << QByteArray("Cijena Sa PDV   11,70");
    // The price is set to the right in 8 characters: 11,70 gets three spaces, 1234,50 one.
    // 10000,00 fills all 8 and so touches the text before it. Unlike in the grid, thousands have
    // no point.
    QTest::newRow("1234,5") << u"1234.5"_s << QByteArray("Cijena Sa PDV 1234,50");
    QTest::newRow("0") << u"0"_s << QByteArray("Cijena Sa PDV    0,00");
    QTest::newRow("10000") << u"10000"_s << QByteArray("Cijena Sa PDV10000,00");
}

void TestFrmArtikli::label()
{
    QFETCH(QString, price);
    QFETCH(QByteArray, priceLine);

    const QString path = testdb::tempPath(u"label.txt"_s);
    zazo::AppSettings::store().setValue(u"files/label"_s, path);
    testdb::exec(u"UPDATE Artikal SET NazArt = 'Čokolada', CijenaSaPDV = "_s + price);
    // The second run shows that the file is written anew and not added to.
    for (int run = 0; run < 2; ++run) {
        loadByCode(u"A1"_s);
        click(u"cmdEtiketa"_s);
        QCOMPARE(m_messages->take(), QStringList());
        QVERIFY(!inCorrectionMode());
        QVERIFY(edit(u"txtNaziv"_s)->text().isEmpty());
    }

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray rule(35, '-');
    // Two labels in a row leave only the second; the name is in Windows-1250.
    QCOMPARE(file.readAll(),
             rule + "\r\nA1  kom\r\n\r\n\xC8okolada\r\n\r\n" + priceLine + "\r\n" + rule + "\r\n");
    QCOMPARE(m_window->focusWidget(), edit(u"txtSifra"_s));
}

// A pipe or a device named as the label file is refused in words naming the setting; a
// pipe without a reader would otherwise hold the window for good.
void TestFrmArtikli::labelFileThatIsNotAFile()
{
    const QString pipe = testdb::tempPath(u"etiketa-cijev"_s);
    // mkfifo() fails if the name exists, so a pipe left by an earlier run is removed first.
    QFile::remove(pipe);
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString &path : {pipe, u"/dev/null"_s}) {
        zazo::AppSettings::store().setValue(u"files/label"_s, path);
        loadByCode(u"A1"_s);
        click(u"cmdEtiketa"_s);
        QCOMPARE(m_messages->take(),
                 QStringList{u"TERVAL|"_s + path +
                             u" nije obicna datoteka (nego uredjaj, cijev ili folder): u "
                             u"postavci files/label navedite obicnu datoteku; stampac se "
                             u"podesava u postavci printer/port."_s});
    }
    QFile::remove(pipe);
}

void TestFrmArtikli::labelOfAMissingArticle()
{
    zazo::AppSettings::store().setValue(u"files/label"_s, testdb::tempPath(u"label.txt"_s));
    loadByCode(u"A1"_s);
    // The article disappears while it is loaded in the window. The label has to be made from the
    // table and not from the boxes, so it is refused, and the window stays as it was.
    testdb::exec(u"DELETE FROM Artikal"_s);
    click(u"cmdEtiketa"_s);

    QCOMPARE(m_messages->take(), QStringList{u"TERVAL|Niste unijeli artikal!"_s});
    QVERIFY(inCorrectionMode());
    QCOMPARE(edit(u"txtSifra"_s)->text(), u"A1"_s);
}

void TestFrmArtikli::labelOnTheReceiptPrinter_data()
{
    QTest::addColumn<QString>("receiptOutput");
    QTest::addColumn<QString>("labelOutput"); // empty for none

    // In the first row label/output is unset and receipt/output alone sends the label to the
    // printer; in the second label/output overrules the receipts' setting.
    QTest::newRow("as the receipts") << u"printer"_s << QString();
    QTest::newRow("labels alone") << u"file"_s << u"printer"_s;
}

// With label/output, or receipt/output when it is unset, the label printed on the receipt
// printer is the one of the label file.
void TestFrmArtikli::labelOnTheReceiptPrinter()
{
    QFETCH(QString, receiptOutput);
    QFETCH(QString, labelOutput);
    QSettings &store = zazo::AppSettings::store();
    const QString path = testdb::tempPath(u"label.txt"_s);
    NetworkPrinter printer;
    store.setValue(u"files/label"_s, path);
    store.setValue(u"printer/port"_s, printer.port());
    store.setValue(u"receipt/output"_s, receiptOutput);
    if (!labelOutput.isEmpty())
        store.setValue(u"label/output"_s, labelOutput);
    loadByCode(u"A1"_s);
    click(u"cmdEtiketa"_s);
    // Taken back before the first check, because a failing check leaves the function at once and
    // the settings would stay in the shared store for the tests after it.
    store.remove(u"receipt/output"_s);
    store.remove(u"label/output"_s);
    store.remove(u"printer/port"_s);

    QCOMPARE(m_messages->take(), QStringList());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray label = file.readAll();
    QVERIFY(label.contains("Cijena Sa PDV"));
    // The printer gets it whole, in the same code page, after its initialisation.
    const QByteArray received = printer.received();
    // ESC @ resets the printer, so it has to come ahead of the label's text.
    QVERIFY(received.startsWith("\x1b@"));
    QVERIFY(received.contains(label));
}

ZAZO_DATABASE_TEST_MAIN(TestFrmArtikli, QApplication)
#include "tst_frmartikli.moc"
