/*
 * Fills in the first-run window and the seller's window by key events and clicks, then reads the
 * outcome back from the database and the settings. Each test starts on a fresh database, so exact
 * row counts can be expected. Fields and buttons are found by object name, and a MessageCatcher
 * made before the click collects what the windows say. Settings are not renewed between tests, so
 * a test that depends on them sets or removes its keys itself.
 */
#include "app/frmmdi.h"
#include "app/frmnovaprodavnica.h"
#include "app/frmprodavac.h"
#include "app/shopsetup.h"
#include "catalogue/frmartikli.h"
#include "data/connection.h"
#include "data/settings.h"
#include "messagecatcher.h"
#include "testdatabase.h"
#include "till/closingreport.h"
#include "till/receipttext.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// A failed QVERIFY2 in a helper leaves the helper alone: the failure is recorded, but the calling
// test goes on.
void type(QWidget *window, const QString &field, const QString &text)
{
    auto *edit = window->findChild<QLineEdit *>(field);
    QVERIFY2(edit, qPrintable(field));
    // Clearing first makes the text replace what the field holds, such as a stored address. With
    // an empty text the field simply ends up empty, which the rows with a missing detail use.
    edit->clear();
    // keyClicks takes Latin-1 only; Đ and Š come as key events that carry their text.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void click(QWidget *window, const QString &button)
{
    auto *found = window->findChild<QPushButton *>(button);
    QVERIFY2(found, qPrintable(button));
    // The button's handler has run when this returns, so callers can read the database on the next
    // line.
    QTest::mouseClick(found, Qt::LeftButton);
}

// The column name is pasted into the statement, so pass literals only. Sifra '1' is the row in
// which these tests expect the shop's seller.
QString sellerColumn(const char *column)
{
    return testdb::scalar(u"SELECT "_s + QLatin1StringView(column) +
                          u" FROM Prodavac WHERE Sifra = '1'"_s)
        .toString();
}

} // namespace

class TestShopSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { testdb::openFresh(); }

    void newShopStoresSellerOperatorAndCategories()
    {
        // Firm lines that are already set survive the saving of a new shop, as ownFirmLinesStay()
        // shows. Values left by another test would therefore hide the new name, so both groups are
        // removed.
        zazo::AppSettings::store().remove(u"receipt"_s);
        zazo::AppSettings::store().remove(u"closing"_s);
        MessageCatcher messages;
        zazo::FrmNovaProdavnica window;
        window.show();
        type(&window, u"txtNaziv"_s, u"Pekara Đulić"_s);
        type(&window, u"txtMjesto"_s, u"Tuzla"_s);
        type(&window, u"txtAdresa"_s, u"Titova 5"_s);
        type(&window, u"txtPDVBroj"_s, u"209876543210"_s);
        type(&window, u"txtNemaPDV"_s, u"Obveznik PDV-a"_s);
        type(&window, u"txtSifraOperatera"_s, u"7"_s);
        type(&window, u"txtImeOperatera"_s, u"Ana Šarić"_s);
        type(&window, u"txtKategorija1"_s, u"PIĆA"_s);
        type(&window, u"txtKategorija0"_s, u"OSTALO"_s);
        click(&window, u"cmdSnimi"_s);

        // The window was opened with show(), not exec(), so the outcome is read from result()
        // afterwards.
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(messages.messages.size(), 1);
        QVERIFY(messages.messages[0].contains(u"Prodavnica je spremna"_s));
        QCOMPARE(sellerColumn("Naziv"), u"Pekara Đulić"_s);
        QCOMPARE(sellerColumn("Mjesto"), u"Tuzla"_s);
        QCOMPARE(sellerColumn("PDVBroj"), u"209876543210"_s);
        // Operators and categories share the article table: operator 7 is stored under the code
        // K7, a category under its bare digit.
        QCOMPARE(testdb::scalar(u"SELECT NazArt FROM Artikal WHERE SifArt = 'K7'"_s).toString(),
                 u"Ana Šarić"_s);
        QCOMPARE(testdb::scalar(u"SELECT NazArt FROM Artikal WHERE SifArt = '1'"_s).toString(),
                 u"PIĆA"_s);
        QCOMPARE(testdb::scalar(u"SELECT NazArt FROM Artikal WHERE SifArt = '0'"_s).toString(),
                 u"OSTALO"_s);
        // One operator and two categories make 3; the eight category fields left empty add no
        // rows.
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Artikal"_s).toInt(), 3);
        // The new shop's printouts carry its own name, not the built-in firm's.
        QCOMPARE(zazo::ReceiptHeading::fromSettings().firm, u"Pekara Đulić"_s);
        QCOMPARE(zazo::ReceiptHeading::fromSettings().outlet, QString());
        QCOMPARE(zazo::ClosingHeading::fromSettings().firm, u"Pekara Đulić"_s);
        // The tax number typed above is kept in the seller's row and does not appear in the
        // closing heading.
        QCOMPARE(zazo::ClosingHeading::fromSettings().taxNumber, QString());
    }

    // Tab from the operator's name walks the categories as they stand: 1 to 9, then 0.
    void newShopTabOrderFollowsTheCategories()
    {
        zazo::FrmNovaProdavnica window;
        window.show();
        // Without an active window there is no application focus widget, and the Tab keys below
        // would have nowhere to go.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.findChild<QLineEdit *>(u"txtImeOperatera"_s)->setFocus(Qt::TabFocusReason);
        QStringList visited;
        for (int step = 0; step < 10; ++step) {
            // Each Tab is sent to whichever field the last one reached, so ten steps record the
            // whole chain.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QStringList expected;
        for (const int digit : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0})
            expected << u"txtKategorija"_s + QString::number(digit);
        QCOMPARE(visited, expected);
        // The first category typed after the name lands in 1.
        window.findChild<QLineEdit *>(u"txtImeOperatera"_s)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), u"PICE"_s);
        QCOMPARE(window.findChild<QLineEdit *>(u"txtKategorija1"_s)->text(), u"PICE"_s);
    }

    // Firm lines a shop has set already stay as they are.
    void ownFirmLinesStay()
    {
        // These values stay in the settings after the test, which is why the test that expects the
        // new shop's name clears both groups first.
        zazo::AppSettings::store().setValue(u"receipt/firm"_s, u"Moja firma d.o.o."_s);
        zazo::AppSettings::store().setValue(u"closing/firm"_s, u"Moja firma"_s);
        zazo::shop::FirstDetails details;
        details.seller.name = u"Pekara Đulić"_s;
        // Saves without a window and with only the seller's name given, so nothing but the
        // existing settings can decide the two headings.
        zazo::shop::saveFirstDetails(zazo::prepareConnection(), details);
        QCOMPARE(zazo::ReceiptHeading::fromSettings().firm, u"Moja firma d.o.o."_s);
        QCOMPARE(zazo::ClosingHeading::fromSettings().firm, u"Moja firma"_s);
    }

    // Nothing is stored when a detail is missing, or when one row cannot be written.
    void newShopStoresAllOrNothing_data()
    {
        QTest::addColumn<QString>("seller");
        QTest::addColumn<QString>("operatorCode");
        QTest::addColumn<QString>("operatorName");
        QTest::addColumn<QString>("message");
        // The last column is a part of the message to be looked for, not its whole text.
        QTest::newRow("no seller name")
            << QString() << u"1"_s << u"Ana"_s << u"Upišite naziv prodavca"_s;
        QTest::newRow("operator without name")
            << u"Zazo"_s << u"1"_s << QString() << u"i šifru i ime"_s;
        // All the required details are present here, so the refusal comes from the table: the test
        // has stored K9 beforehand, and operator code 9 becomes K9 as well.
        QTest::newRow("operator code taken") << u"Zazo"_s << u"9"_s << u"Ana"_s << u"vec postoji"_s;
    }

    void newShopStoresAllOrNothing()
    {
        QFETCH(QString, seller);
        QFETCH(QString, operatorCode);
        QFETCH(QString, operatorName);
        QFETCH(QString, message);
        // Added for every row, not just the one about a taken code, so the article count expected
        // at the end is 1 throughout.
        testdb::addArticle(u"K9"_s, u"Edin"_s);
        MessageCatcher messages;
        zazo::FrmNovaProdavnica window;
        window.show();
        type(&window, u"txtNaziv"_s, seller);
        type(&window, u"txtSifraOperatera"_s, operatorCode);
        type(&window, u"txtImeOperatera"_s, operatorName);
        // A valid category gives each row something that would remain behind if the details were
        // stored one by one.
        type(&window, u"txtKategorija3"_s, u"ŠTAMPA"_s);
        click(&window, u"cmdSnimi"_s);

        QCOMPARE(messages.messages.size(), 1);
        QVERIFY2(messages.messages[0].contains(message), qPrintable(messages.messages[0]));
        // The window stays open after a refusal, so the entries can be corrected.
        QVERIFY(window.isVisible());
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Prodavac"_s).toInt(), 0);
        // The one article is K9 from above; neither the category nor the operator may have been
        // added.
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Artikal"_s).toInt(), 1);
    }

    // The menu item opens the seller's details as stored, and saves them corrected.
    void sellerWindowFromTheMenu()
    {
        testdb::addSeller();
        const QString before = sellerColumn("Naziv");
        QVERIFY(!before.isEmpty());
        zazo::FrmMDI mainWindow;
        mainWindow.show();
        QString shown;
        // Queued before the trigger, which returns only when the seller's window has closed. The
        // click on cmdSnimi at the end closes it.
        QTimer::singleShot(0, &mainWindow, [&] {
            auto *window = qobject_cast<zazo::FrmProdavac *>(QApplication::activeModalWidget());
            // A failed check in here leaves the lambda only, so shown would stay empty and the
            // comparison after the trigger would fail too.
            QVERIFY(window);
            QCOMPARE(window->windowTitle(), u"Podaci o prodavcu"_s);
            shown = window->findChild<QLineEdit *>(u"txtNaziv"_s)->text();
            type(window, u"txtAdresa"_s, u"Maršala Tita 12"_s);
            click(window, u"cmdSnimi"_s);
        });
        mainWindow.findChild<QAction *>(u"mnuProdavac"_s)->trigger();
        QCOMPARE(shown, before);
        QCOMPARE(sellerColumn("Adresa"), u"Maršala Tita 12"_s);
        // Only the address was typed over, so the name must be unchanged, and the row count of 1
        // shows that the row was updated and not added again.
        QCOMPARE(sellerColumn("Naziv"), before);
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Prodavac"_s).toInt(), 1);
    }

    void sellerWindowAddsTheRowAShopLacks()
    {
        // The fresh database has no seller yet, so saving has to insert the row that
        // sellerColumn() reads.
        zazo::FrmProdavac window;
        window.show();
        type(&window, u"txtNaziv"_s, u"Kiosk Zazo"_s);
        click(&window, u"cmdSnimi"_s);
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(sellerColumn("Naziv"), u"Kiosk Zazo"_s);
    }

    // F1 in the first-run window opens the manual at starting a new shop.
    void helpFromTheNewShopWindow()
    {
        // ZAZO_MANUAL must expand to a string literal, as QStringLiteral takes nothing else.
        zazo::AppSettings::store().setValue(u"files/help"_s, QStringLiteral(ZAZO_MANUAL));
        zazo::FrmNovaProdavnica window;
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(window.findChild<QLineEdit *>(u"txtNaziv"_s), Qt::Key_F1);
        QTextBrowser *browser = nullptr;
        // There is no main window here to search under, so the manual is looked for among the
        // top-level windows. Only a visible one counts, as a closed one may still exist.
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *top : windows)
            if (top->objectName() == u"frmUputstvo"_s && top->isVisible())
                browser = top->findChild<QTextBrowser *>(u"txtUputstvo"_s);
        QVERIFY(browser);
        QCOMPARE(browser->source().fragment(), u"pokretanje"_s);
        QVERIFY(browser->toPlainText().contains(u"Napravi novu prodavnicu"_s));
        // Closed by hand, since the manual is a window of its own and would otherwise stay open
        // into the next test.
        browser->window()->close();
    }

    // The article window says how operators, categories and board slots are coded.
    void articleCodeFieldExplainsTheCoding()
    {
        zazo::FrmArtikli window;
        const QString tip = window.findChild<QLineEdit *>(u"txtSifra"_s)->toolTip();
        QCOMPARE(tip, zazo::shop::codingHint());
        // Comparing with codingHint() alone would still pass if the hint itself lost a part, so
        // the essential codes are looked for one by one.
        for (const QString &part : {u"K1"_s, u"0–9"_s, u"101"_s, u"944"_s, u"F1"_s})
            QVERIFY2(tip.contains(part), qPrintable(part));
    }
};

ZAZO_DATABASE_TEST_MAIN(TestShopSetup, QApplication)
#include "tst_shopsetup.moc"
