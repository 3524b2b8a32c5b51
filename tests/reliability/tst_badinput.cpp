/*
 * Puts awkward text into the operator box, the article code box, the lookup window, the catalogue
 * and the report date, and checks that each refuses it or treats it as plain characters. For each
 * data row init() sets up a fresh database, a message catcher, the main window and an open till,
 * and cleanup() takes the windows down again. Tests compare storedState() from before and after a
 * step that must leave the tables alone, and compare the caught messages as a whole list, so an
 * unexpected box fails them too.
 */
#include "app/frmmdi.h"
#include "app/toolkit.h"
#include "catalogue/frmartikli.h"
#include "catalogue/frmsifart1.h"
#include "data/connection.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "messagecatcher.h"
#include "reports/frmizvjestaj.h"
#include "testdatabase.h"
#include "till/frmzazo.h"
#include "till/receiptstore.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using namespace zazo;

namespace {

// Articles whose codes and names carry what a query text must never take as its own.
const QList<std::pair<QString, QString>> articles{{u"O'B"_s, u"Caj O'Brien"_s},
                                                  {u"50%"_s, u"Popust 50%"_s},
                                                  {u"a_b"_s, u"Kava a_b"_s},
                                                  {u"b\\s"_s, u"Kosa \\ crta"_s},
                                                  {u"\"q\""_s, u"Navodnik \"x\""_s},
                                                  {u"Č1"_s, u"Čokolada"_s},
                                                  {u"Х1"_s, u"Хлеб"_s},
                                                  {u"日1"_s, u"日本茶"_s},
                                                  {u"A1"_s, u"Obicni artikal"_s}};

// Everything stored, in one text: a change anywhere shows.
QString storedState()
{
    // The fixed sort order makes two snapshots of unchanged tables equal character by character,
    // so callers can compare them as plain strings.
    QString state;
    for (RecordSet rows = RecordSet::open(
             prepareConnection(), u"SELECT SifArt, NazArt, Promet FROM Artikal ORDER BY SifArt"_s);
         !rows.eof(); rows.moveNext())
        state += rows.value(u"SifArt"_s).toString() + u'|' + rows.value(u"NazArt"_s).toString() +
                 u'|' + rows.value(u"Promet"_s).toString() + u'\n';
    for (RecordSet rows = RecordSet::open(
             prepareConnection(), u"SELECT BrDok, BrBlok, BrStavka, SifArt, Kolicina FROM Stavke "
                                  u"ORDER BY BrDok, BrBlok, BrStavka"_s);
         !rows.eof(); rows.moveNext())
        state += rows.value(u"SifArt"_s).toString() + u'|' + rows.value(u"Kolicina"_s).toString() +
                 u'\n';
    return state;
}

// Typed where the keyboard has the characters; pasted (or scanned) otherwise.
void enterText(QLineEdit *field, const QString &text)
{
    // The range is printable ASCII, space to tilde. A single character outside it sends the whole
    // text through insert(), which also keeps a tab from acting as a key that moves the focus.
    const bool typable = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7f;
    });
    if (typable)
        QTest::keyClicks(field, text);
    else
        field->insert(text);
}

void addHostileTexts()
{
    // The column name must match the QFETCH(QString, text) of each test that shares these rows.
    QTest::addColumn<QString>("text");
    QTest::newRow("quote") << u"'"_s;
    // Pasted between the quotes of a condition, this would close the literal and make the
    // condition true for every row, so a lookup that ought to find nothing would find something.
    QTest::newRow("injection") << u"' OR '1'='1"_s;
    QTest::newRow("statement") << u"1'; DELETE FROM Stavke; --"_s;
    QTest::newRow("double quote") << u"\""_s;
    QTest::newRow("percent") << u"%"_s;
    QTest::newRow("underscore") << u"_"_s;
    QTest::newRow("backslash") << u"\\"_s;
    // None of these three characters is typable for enterText(), so they reach the field through
    // insert().
    QTest::newRow("control characters") << u"\t\u0001\u001b"_s;
    QTest::newRow("non-Latin") << u"Хлеб日本"_s;
    // Meant to run past the length limits of the fields; tests that need the text really entered
    // read it back from the field.
    QTest::newRow("long") << QString(5000, u'x');
}

} // namespace

// Hostile text typed into every field that reaches a query: nothing but the intended
// rows is read, and nothing is changed.
class TestBadInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The articles and the operator are stored before the till opens, and the catcher exists
        // before the main window, so a box shown during opening is caught as well.
        testdb::openFresh();
        testdb::addSeller();
        for (const auto &[code, name] : articles)
            testdb::addArticle(code, name, u"kom"_s, 2.0f, 17.0f);
        // The operator who signs in by typing 7: the stored code carries a K in front.
        testdb::addArticle(u"K7"_s, u"Ana"_s);
        m_catcher = std::make_unique<MessageCatcher>();
        m_mdi = std::make_unique<FrmMDI>();
        m_mdi->showMaximized();
        m_mdi->findChild<QAction *>(u"mnuZazo"_s)->trigger();
        m_till = qobject_cast<FrmZazo *>(m_mdi->childWindow(u"frmZazo"_s));
        // The tests use m_till without checking it again, so a till that did not open has to stop
        // the test here.
        QVERIFY(m_till);
    }

    void cleanup()
    {
        // The windows go first and the catcher last, so that a message shown while they close
        // still lands in it. Objects given to deleteLater() are destroyed only when their event is
        // delivered, which the call below forces before the next init() opens a new database.
        // m_till must not be used after this.
        m_mdi.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_catcher.reset();
    }

    void operatorCodeRefused_data() { addHostileTexts(); }
    void operatorCodeRefused()
    {
        QFETCH(QString, text);
        const QString before = storedState();
        enterText(box(u"txtOperater"_s), text);
        // Called directly rather than through the Enter key, so the check runs exactly once on the
        // text in the box.
        m_till->checkOperator();
        QCOMPARE(m_catcher->messages, QStringList{u"Zazo | NISTE OVLASTENI ZA RAD U PROGRAMU"_s});
        // An empty flag shows that nobody was signed in, beyond the message having appeared.
        QCOMPARE(m_till->operatorFlag(), QString());
        QCOMPARE(storedState(), before);
    }

    void articleCodeNotFound_data() { addHostileTexts(); }
    void articleCodeNotFound()
    {
        QFETCH(QString, text);
        const QString before = storedState();
        enterText(box(u"txtSifra"_s), text);
        m_till->lookUpArticle();
        QCOMPARE(m_catcher->messages, QStringList{u"TERVAL | Niste unijeli artikal!"_s});
        // The refused code must be cleared from the box, ready for the next entry.
        QCOMPARE(box(u"txtSifra"_s)->text(), QString());
        QCOMPARE(storedState(), before);
        // The store itself, without the code box's length limit.
        QVERIFY_THROWS_EXCEPTION(Failure, till::lookUpArticle(prepareConnection(), text));
    }

    // A code made of those characters is found as itself and its line stored under it.
    void articleCodeFoundAsItself_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        // Each article of the list becomes a row of its own, named after its code.
        for (const auto &[code, name] : articles)
            QTest::newRow(qPrintable(code)) << code << name;
    }
    void articleCodeFoundAsItself()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        // Signs in as K7, the operator added by init().
        QTest::keyClicks(box(u"txtOperater"_s), u"7"_s);
        m_till->checkOperator();
        enterText(box(u"txtSifra"_s), code);
        m_till->lookUpArticle();
        QCOMPARE(qobject_cast<QLabel *>(findControl(m_till, u"Label8"_s))->text(), name);
        // No quantity is typed before this call; the Promet of 1.0 expected below means the line
        // counts as one piece.
        m_till->setLineQuantity();
        QCOMPARE(m_catcher->messages, QStringList());
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Stavke"_s).toInt(), 1);
        QCOMPARE(testdb::scalar(u"SELECT SifArt FROM Stavke"_s).toString(), code);
        // Exactly one article may have a turnover, and the next check shows that it is this one.
        // Together they rule out that a similar code was counted instead or as well.
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Artikal WHERE Promet <> 0"_s).toInt(), 1);
        QCOMPARE(
            testdb::scalar(u"SELECT Promet FROM Artikal WHERE SifArt = ?"_s, {code}).toDouble(),
            1.0);
    }

    // The lookup lists what contains the fragment as typed: % and _ are letters there.
    void lookupFragments_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<QStringList>("codes");
        // As a wildcard the percent sign would match every name and list the whole catalogue
        // instead of the one article.
        QTest::newRow("name %") << u"txtNazart"_s << u"%"_s << QStringList{u"50%"_s};
        // As a wildcard the underscore would match any name of at least one character, so a_b
        // alone shows that it was taken literally.
        QTest::newRow("name _") << u"txtNazart"_s << u"_"_s << QStringList{u"a_b"_s};
        QTest::newRow("name \\") << u"txtNazart"_s << u"\\"_s << QStringList{u"b\\s"_s};
        QTest::newRow("name '") << u"txtNazart"_s << u"'"_s << QStringList{u"O'B"_s};
        QTest::newRow("name \"") << u"txtNazart"_s << u"\""_s << QStringList{u"\"q\""_s};
        // An empty list is expected because no name contains this text; taken as part of the query
        // it would list everything.
        QTest::newRow("name injection") << u"txtNazart"_s << u"' OR '1'='1"_s << QStringList{};
        QTest::newRow("name Cyrillic") << u"txtNazart"_s << u"Хле"_s << QStringList{u"Х1"_s};
        QTest::newRow("name Japanese") << u"txtNazart"_s << u"本"_s << QStringList{u"日1"_s};
        QTest::newRow("name Č") << u"txtNazart"_s << u"Čok"_s << QStringList{u"Č1"_s};
        QTest::newRow("name control") << u"txtNazart"_s << u"\u0001"_s << QStringList{};
        QTest::newRow("name long") << u"txtNazart"_s << QString(3000, u'a') << QStringList{};
        // The same characters searched in the code instead of the name. Each occurs in just one
        // code, so again a single article is expected.
        QTest::newRow("code %") << u"txtSifart"_s << u"%"_s << QStringList{u"50%"_s};
        QTest::newRow("code _") << u"txtSifart"_s << u"_"_s << QStringList{u"a_b"_s};
        QTest::newRow("code \\") << u"txtSifart"_s << u"\\"_s << QStringList{u"b\\s"_s};
    }
    void lookupFragments()
    {
        QFETCH(QString, field);
        QFETCH(QString, fragment);
        QFETCH(QStringList, codes);
        const QString before = storedState();
        // The lookup window is given pointers to these three, so they are declared before it and
        // outlive it when the locals are destroyed in reverse order.
        QLineEdit codeField;
        QLabel nameLabel;
        QLineEdit quantityField;
        FrmSifart1 lookup(&codeField, &nameLabel, &quantityField, m_till);
        lookup.show();
        enterText(qobject_cast<QLineEdit *>(findControl(&lookup, field)), fragment);
        // The list is read straight after the text goes in, without pressing a button or waiting.
        const QAbstractItemModel *listed =
            qobject_cast<QTableView *>(findControl(&lookup, u"MSHFlexGrid2"_s))->model();
        QStringList found;
        // The first column holds the article code. Collecting every row means that an article too
        // many fails the comparison just as a missing one does.
        for (int row = 0; row < listed->rowCount(); ++row)
            found << listed->index(row, 0).data().toString();
        QCOMPARE(found, codes);
        QCOMPARE(m_catcher->messages, QStringList());
        QCOMPARE(storedState(), before);
    }

    // An article saved with such a code and name is stored as typed, and no other row
    // changes.
    void articleSavedAsTyped_data() { addHostileTexts(); }
    void articleSavedAsTyped()
    {
        QFETCH(QString, text);
        const QString before = storedState();
        FrmArtikli catalogue;
        catalogue.show();
        const auto field = [&catalogue](const QString &name) {
            return qobject_cast<QLineEdit *>(findControl(&catalogue, name));
        };
        enterText(field(u"txtSifra"_s), text);
        enterText(field(u"txtNaziv"_s), text);
        // Harmless values for the remaining fields, so that only the code and the name are under
        // test. They agree with each other: 10 plus 17 percent is 11,70.
        for (const auto &[name, value] : {std::pair{u"txtNabavka"_s, u"5"_s},
                                          {u"txtJM"_s, u"kom"_s},
                                          {u"txtPDV"_s, u"17"_s},
                                          {u"txtCijenaBezPDV"_s, u"10"_s},
                                          {u"txtCijenaSaPDV"_s, u"11,70"_s}})
            field(name)->setText(value);
        // Read back before the click, because a length limit may have shortened the text. What the
        // fields held at the moment of saving is what must be stored.
        const QString code = field(u"txtSifra"_s)->text();
        const QString name = field(u"txtNaziv"_s)->text();
        QTest::mouseClick(qobject_cast<QPushButton *>(findControl(&catalogue, u"cmdSnimi"_s)),
                          Qt::LeftButton);
        QCOMPARE(m_catcher->messages, QStringList());
        QCOMPARE(
            testdb::scalar(u"SELECT NazArt FROM Artikal WHERE SifArt = ?"_s, {code}).toString(),
            name);
        // With the new row gone the tables must equal the first snapshot; any difference left
        // means that saving touched another row. The code is bound as a parameter, so even a quote
        // or a percent sign deletes only its own row.
        testdb::exec(u"DELETE FROM Artikal WHERE SifArt = ?"_s, {code});
        QCOMPARE(storedState(), before);
    }

    // A report date that is not a date is refused before any query runs.
    void reportDateRefused_data() { addHostileTexts(); }
    void reportDateRefused()
    {
        QFETCH(QString, text);
        const QString before = storedState();
        FrmIzvjestaj reportWindow;
        reportWindow.show();
        const auto field = [&reportWindow](const QString &name) {
            return qobject_cast<QLineEdit *>(findControl(&reportWindow, name));
        };
        // insert() adds to what is already in the field, so a date put there by the window would
        // otherwise remain part of the text.
        field(u"DatOd"_s)->clear();
        field(u"DatOd"_s)->insert(text);
        qobject_cast<QRadioButton *>(findControl(&reportWindow, u"OptNacinPl"_s))->setChecked(true);
        QTest::mouseClick(
            qobject_cast<QPushButton *>(findControl(&reportWindow, u"cmdIzvjestaj"_s)),
            Qt::LeftButton);
        // Keeps handling events until the message arrives, so it may come after the click has
        // returned. The tables are compared only after that.
        QTRY_COMPARE(m_catcher->messages, QStringList{u"TERVAL | Neispravan datum OD"_s});
        QCOMPARE(storedState(), before);
    }

private:
    QLineEdit *box(const QString &name) const
    {
        // The name must belong to a line edit of the till: the cast gives null for another kind of
        // control, and the tests use the result unchecked.
        return qobject_cast<QLineEdit *>(findControl(m_till, name));
    }

    // Left to themselves, members are destroyed in reverse order, the catcher before the window;
    // cleanup() therefore resets both explicitly the other way round.
    std::unique_ptr<FrmMDI> m_mdi;
    std::unique_ptr<MessageCatcher> m_catcher;
    // Not owned: it points to the child window that m_mdi opened, and init() sets it anew for each
    // data row.
    FrmZazo *m_till = nullptr;
};

ZAZO_DATABASE_TEST_MAIN(TestBadInput, QApplication)

#include "tst_badinput.moc"
