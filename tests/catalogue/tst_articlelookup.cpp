#include "app/toolkit.h"
#include "catalogue/frmartikli.h"
#include "catalogue/frmsifart1.h"
#include "catalogue/frmsifart2.h"
#include "testdatabase.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The till's three controls the lookup writes into, and a count of the till's own
// lost-focus lookups of the code field.
struct TillStandIn
{
    // Must come before the controls, which take it as their parent while they are being built.
    QWidget window;
    QLineEdit *txtSifra = new QLineEdit(&window);
    QLabel *Label8 = new QLabel(&window);
    QLineEdit *txtKolicina = new QLineEdit(&window);
    QStringList codesLeft;

    TillStandIn()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(txtSifra);
        layout->addWidget(Label8);
        layout->addWidget(txtKolicina);
        txtKolicina->setText(u"1"_s);
        // Notes the text at the moment the focus leaves, so a test can tell that the code was
        // already filled in by then.
        zazo::onFocusLost(txtSifra, &window, [this] { codesLeft << txtSifra->text(); });
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

// Reads the first column of the rows the model holds at the moment, without asking it to fetch
// more.
QStringList listedCodes(const QTableView *grid)
{
    QStringList codes;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        codes << grid->model()->index(row, 0).data().toString();
    return codes;
}

QTableView *gridOf(QWidget *dialog)
{
    return dialog->findChild<QTableView *>(u"MSHFlexGrid2"_s);
}

QLineEdit *editOf(QWidget *dialog, const QString &name)
{
    return dialog->findChild<QLineEdit *>(name);
}

// Looks the row up by its code, so tests do not depend on the sort order. The click goes to the
// viewport because visualRect() gives the cell's place in the viewport's coordinates.
void clickRow(QTableView *grid, const QString &code)
{
    const QStringList codes = listedCodes(grid);
    const qsizetype row = codes.indexOf(code);
    QVERIFY2(row >= 0, qPrintable(code));
    const QRect cell = grid->visualRect(grid->model()->index(int(row), 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

class TestArticleLookup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void filters_data();
    void filters();
    void eachFilterReadsOnlyItsField();
    void clickHandsTheArticleToTheTill_data();
    void clickHandsTheArticleToTheTill();
    void enterPicksTheOnlyArticle_data();
    void enterPicksTheOnlyArticle();
    void clickOnEmptyListDoesNothing();
    void maintenancePickLoadsTheArticle();

private:
    // Declared before the dialog and so destroyed after it: the dialog is given pointers to the
    // till's controls and window.
    std::unique_ptr<TillStandIn> m_till;
    std::unique_ptr<zazo::FrmSifart1> m_dialog;
    void openTillLookup();
};

void TestArticleLookup::init()
{
    // The dialog goes before the till it points into, and both go before the database is opened
    // afresh.
    m_dialog.reset();
    m_till.reset();
    testdb::openFresh();
    testdb::addArticle(u"101"_s, u"Mlijeko 1l"_s, u"l"_s, 1.5f);
    testdb::addArticle(u"102"_s, u"Jogurt"_s, u"kom"_s, 0.9f);
    testdb::addArticle(u"201"_s, u"Hljeb"_s, u"kom"_s, 1.2f);
    testdb::addArticle(u"K"_s, u"Samo K"_s);
    testdb::addArticle(u"K12"_s, u"Marko"_s);
    testdb::addArticle(u"O'1"_s, u"Rock'n'roll CD"_s, u"kom"_s, 20.0f);
    // These two names differ only in their last character, % against 0, which is what the percent
    // filter is tested on.
    testdb::addArticle(u"P10"_s, u"Popust 10%"_s);
    testdb::addArticle(u"P11"_s, u"Popust 100"_s);
    m_till = std::make_unique<TillStandIn>();
}

void TestArticleLookup::openTillLookup()
{
    m_dialog = std::make_unique<zazo::FrmSifart1>(m_till->txtSifra, m_till->Label8,
                                                  m_till->txtKolicina, &m_till->window);
    m_dialog->show();
    QApplication::setActiveWindow(m_dialog.get());
    // The list follows the field that has the focus, so the tests start only once the name field
    // has it.
    QTRY_COMPARE(QApplication::focusWidget(), editOf(m_dialog.get(), u"txtNazart"_s));
}

void TestArticleLookup::filters_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("codes");

    // With nothing typed all eight rows are listed in order of name, from Hljeb (201) to Samo K
    // (K).
    QTest::newRow("opens by name")
        << u"txtNazart"_s << QString() << QStringList{u"201"_s, u"102"_s, u"K12"_s, u"101"_s,
                                                      u"P10"_s, u"P11"_s, u"O'1"_s, u"K"_s};
    // Only names are searched here: "10" finds Popust 10% and Popust 100, but not the codes 101
    // and 102.
    QTest::newRow("name fragment anywhere")
        << u"txtNazart"_s << u"10"_s << QStringList{u"P10"_s, u"P11"_s};
    QTest::newRow("name without regard to case")
        << u"txtNazart"_s << u"JOG"_s << QStringList{u"102"_s};
    QTest::newRow("apostrophe") << u"txtNazart"_s << u"k'n'r"_s << QStringList{u"O'1"_s};
    // Taken as an SQL wildcard, % would match every name and list all eight rows.
    QTest::newRow("percent sign taken literally")
        << u"txtNazart"_s << u"%"_s << QStringList{u"P10"_s};
    QTest::newRow("no match") << u"txtNazart"_s << u"xyz"_s << QStringList{};
    QTest::newRow("code fragment ordered by code")
        << u"txtSifart"_s << u"0"_s << QStringList{u"101"_s, u"102"_s, u"201"_s, u"P10"_s};
    QTest::newRow("operator rows listed")
        << u"txtSifart"_s << u"k"_s << QStringList{u"K"_s, u"K12"_s};
    QTest::newRow("code apostrophe") << u"txtSifart"_s << u"'"_s << QStringList{u"O'1"_s};
    // As a wildcard, an underscore stands for any one character and would match every code; taken
    // literally, it matches none.
    QTest::newRow("underscore taken literally") << u"txtSifart"_s << u"_"_s << QStringList{};
}

void TestArticleLookup::filters()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QStringList, codes);

    openTillLookup();
    QLineEdit *edit = editOf(m_dialog.get(), field);
    edit->setFocus();
    // An empty text sends no keys, so that row checks the list as the window first shows it.
    QTest::keyClicks(edit, typed);
    QCOMPARE(listedCodes(gridOf(m_dialog.get())), codes);
}

void TestArticleLookup::eachFilterReadsOnlyItsField()
{
    openTillLookup();
    // This text stays in the name field for the rest of the test. Hljeb (201) does not match it,
    // so finding 201 below shows that the two filters are not combined.
    QTest::keyClicks(editOf(m_dialog.get(), u"txtNazart"_s), u"Mlij"_s);
    QCOMPARE(listedCodes(gridOf(m_dialog.get())), QStringList{u"101"_s});

    QLineEdit *code = editOf(m_dialog.get(), u"txtSifart"_s);
    code->setFocus();
    // Getting the focus lists by the code field's own (empty) text, ordered by code.
    QCOMPARE(listedCodes(gridOf(m_dialog.get())).size(), 8);
    // By name the first row would be 201, so 101 here shows that the order has changed to the
    // code.
    QCOMPARE(listedCodes(gridOf(m_dialog.get())).first(), u"101"_s);
    QTest::keyClicks(code, u"20"_s);
    QCOMPARE(listedCodes(gridOf(m_dialog.get())), QStringList{u"201"_s});
}

void TestArticleLookup::clickHandsTheArticleToTheTill_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("handedCode");
    QTest::addColumn<QString>("handedName");

    QTest::newRow("article") << u"201"_s << u"201"_s << u"Hljeb"_s;
    QTest::newRow("operator row") << u"K12"_s << u"K12"_s << u"Marko"_s;
    // A bare K, with no operator code after it, closes the window but hands over an empty code and
    // name.
    QTest::newRow("K alone") << u"K"_s << QString() << QString();
}

void TestArticleLookup::clickHandsTheArticleToTheTill()
{
    QFETCH(QString, code);
    QFETCH(QString, handedCode);
    QFETCH(QString, handedName);

    openTillLookup();
    clickRow(gridOf(m_dialog.get()), code);

    QVERIFY(m_dialog->isHidden());
    // With the bare K both texts are empty, yet the code field still loses the focus once, so
    // codesLeft holds a single empty entry.
    QCOMPARE(m_till->txtSifra->text(), handedCode);
    QCOMPARE(m_till->Label8->text(), handedName);
    // The focus went through the code field, so the till looked the code up.
    QCOMPARE(m_till->codesLeft, QStringList{handedCode});
    QCOMPARE(QApplication::focusWidget(), m_till->txtKolicina);
    // The quantity is selected, so the next digits typed replace the 1.
    QCOMPARE(m_till->txtKolicina->selectedText(), u"1"_s);
}

void TestArticleLookup::enterPicksTheOnlyArticle_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("handedCode");

    QTest::newRow("one listed") << u"hlj"_s << u"201"_s;
    // Enter picks only when exactly one article is listed; two or none leave the choice open.
    QTest::newRow("two listed") << u"popust"_s << QString();
    QTest::newRow("none listed") << u"xyz"_s << QString();
}

void TestArticleLookup::enterPicksTheOnlyArticle()
{
    QFETCH(QString, typed);
    QFETCH(QString, handedCode);

    openTillLookup();
    QLineEdit *name = editOf(m_dialog.get(), u"txtNazart"_s);
    QTest::keyClicks(name, typed);
    QTest::keyClick(name, Qt::Key_Return);

    QCOMPARE(m_till->txtSifra->text(), handedCode);
    // An empty code stands for no pick: the window stays open and the till's code field has never
    // had the focus to lose.
    if (handedCode.isEmpty()) {
        QVERIFY(m_dialog->isVisible());
        QVERIFY(m_till->codesLeft.isEmpty());
    } else {
        QVERIFY(m_dialog->isHidden());
        QCOMPARE(m_till->Label8->text(), u"Hljeb"_s);
        QCOMPARE(m_till->codesLeft, QStringList{handedCode});
        QCOMPARE(QApplication::focusWidget(), m_till->txtKolicina);
    }
}

void TestArticleLookup::clickOnEmptyListDoesNothing()
{
    openTillLookup();
    QTest::keyClicks(editOf(m_dialog.get(), u"txtNazart"_s), u"xyz"_s);
    QTableView *grid = gridOf(m_dialog.get());
    // The click lands near the top left corner, where the first row would stand if there were one.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(m_dialog->isVisible());
    QVERIFY(m_till->txtSifra->text().isEmpty());
}

void TestArticleLookup::maintenancePickLoadsTheArticle()
{
    zazo::FrmArtikli window;
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    bool picked = false;
    // The lookup is modal and holds up the click that opens it, so the steps inside it are queued
    // beforehand.
    QTimer::singleShot(0, this, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), u"FrmSifart2"_s);
        QCOMPARE(dialog->windowTitle(), u"Artikli"_s);
        QTest::keyClicks(editOf(dialog, u"txtNazart"_s), u"rock"_s);
        clickRow(gridOf(dialog), u"O'1"_s);
        picked = true;
    });
    auto *question = window.findChild<QPushButton *>(u"CmdArtikal"_s);
    QTest::mouseClick(question, Qt::LeftButton);
    // Confirms that the queued steps ran to their end; a check failing inside the lambda leaves
    // picked false.
    QTRY_VERIFY(picked);

    auto *code = window.findChild<QLineEdit *>(u"txtSifra"_s);
    QCOMPARE(code->text(), u"O'1"_s);
    // A loaded article is there to be corrected, not added: its code is locked and the correct
    // button takes the place of the save button.
    QVERIFY(!code->isEnabled());
    QCOMPARE(window.findChild<QLineEdit *>(u"txtNaziv"_s)->text(), u"Rock'n'roll CD"_s);
    // The price stored as 20.0 is shown without decimals.
    QCOMPARE(window.findChild<QLineEdit *>(u"txtCijenaSaPDV"_s)->text(), u"20"_s);
    QVERIFY(window.findChild<QPushButton *>(u"cmdIspravi"_s)->isVisible());
    QVERIFY(window.findChild<QPushButton *>(u"cmdSnimi"_s)->isHidden());
    // The window takes the keyboard back with the focus in the name field.
    QCOMPARE(window.focusWidget(), window.findChild<QLineEdit *>(u"txtNaziv"_s));
}

ZAZO_DATABASE_TEST_MAIN(TestArticleLookup, QApplication)
#include "tst_articlelookup.moc"
