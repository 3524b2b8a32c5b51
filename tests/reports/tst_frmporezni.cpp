/*
 * Opens the tax receipt window from the main window's menu and checks what it proposes, which
 * input it takes and how it previews or prints a receipt. Before a test the database is filled
 * with one article and two receipts, and the printer port is pointed at a temporary file, so that
 * printed bytes can be read back. The helpers look for controls inside the window that openWindow
 * has stored, so a test calls that first. Messages are collected by a watcher; taking them empties
 * it, so an empty list means nothing was raised since the last take.
 */
#include "app/frmmdi.h"
#include "app/toolkit.h"
#include "data/connection.h"
#include "data/settings.h"
#include "messagewatcher.h"
#include "reports/frmporezni.h"
#include "reports/reportpreview.h"
#include "testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using zazo::FrmMDI;
using zazo::FrmPorezni;

namespace {

// Stores quantity times unit price as the line's price with tax, so 2 pieces at 1.50 give 3.00.
// The date and the rate of 17 are fixed, and the expected figures further down are worked out from
// them.
void addLine(int brdok, int brblok, int brstavka, const QString &code, float quantity,
             float unitPrice, const QString &odobren = {})
{
    testdb::exec(u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, Datum, SifArt, Kolicina, "
                 u"CijenaJed, CijenaSaPDV, StopaPDV, Odobren, Operater, Prodavac) "
                 u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, 17, ?, 'Ana', '1')"_s,
                 {brdok, brblok, brstavka, QDate(2010, 5, 17), code, quantity, unitPrice,
                  quantity * unitPrice, odobren});
}

// The watcher gives a message as its title, a bar and its text, so the expected strings are
// written in that form.
const QString notFound = u"TERVAL|Dokument i racun koji trazite ne nalazi se u Bazi"_s;
const QString digitsOnly = u"TERVAL|U ovo polje dozvoljen je unos samo brojeva"_s;

} // namespace

// Qt Test runs init and cleanup around each data row as well, so a test may drop tables or delete
// articles without spoiling the next one.
class TestFrmPorezni : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        testdb::openFresh();
        testdb::addSeller();
        testdb::addArticle(u"100"_s, u"Kruh"_s, u"kom"_s, 1.50f, 17.0f);
        // Document 3 is open; its receipts 1 and 2 are printed, so the till works on 3/3.
        addLine(3, 1, 1, u"100"_s, 1, 1.50f);
        addLine(3, 2, 1, u"100"_s, 2, 1.50f);
        m_port = testdb::tempPath(u"lpt1.prn"_s);
        // With the old file gone, its presence later proves that this test printed something, and
        // its absence that nothing was written.
        QFile::remove(m_port);
        zazo::AppSettings::store().setValue(u"printer/port"_s, m_port);
        // Created before the main window, so that messages raised while that one starts are caught
        // too.
        m_messages = std::make_unique<MessageWatcher>();
        m_mdi = std::make_unique<FrmMDI>();
        m_mdi->showMaximized();
        QApplication::setActiveWindow(m_mdi.get());
        QVERIFY(QTest::qWaitForWindowActive(m_mdi.get()));
    }

    void cleanup()
    {
        // The main window goes first, while the watcher still stands. Objects released with
        // deleteLater need the flush that follows, since no event loop runs here to destroy them.
        m_mdi.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_messages.reset();
        m_window = nullptr;
    }

    void opensWithItsControls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("FramePorezni") << u"FramePorezni"_s << u"Podaci o racunu"_s;
        QTest::newRow("lblBrDok") << u"lblBrDok"_s << u"Broj dokumenta"_s;
        QTest::newRow("lblBrBlok") << u"lblBrBlok"_s << u"Broj racuna / bloka"_s;
        QTest::newRow("cmdPDV") << u"cmdPDV"_s << u"PDV Racun"_s;
        QTest::newRow("cmdStampa") << u"cmdStampa"_s << u"Paragon blok"_s;
        QTest::newRow("FrameKupac") << u"FrameKupac"_s << u"Podaci o kupcu"_s;
        QTest::newRow("lblNazKupca") << u"lblNazKupca"_s << u"Naziv kupca"_s;
        QTest::newRow("lblGrad") << u"lblGrad"_s << u"Grad"_s;
        QTest::newRow("lblAdresaKupca") << u"lblAdresaKupca"_s << u"Adresa"_s;
        QTest::newRow("lblPDVBroj") << u"lblPDVBroj"_s << u"ID / PDV broj"_s;
    }

    void opensWithItsControls()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QVERIFY(openWindow());
        QWidget *found = control(name);
        // A caption is read differently by class: text() for buttons and labels, title() for group
        // boxes. Anything else is looked up as a label, which ends the run if it is not one.
        if (auto *button = qobject_cast<QPushButton *>(found))
            QCOMPARE(button->text(), caption);
        else if (auto *frame = qobject_cast<QGroupBox *>(found))
            QCOMPARE(frame->title(), caption);
        else
            QCOMPARE(control<QLabel>(name)->text(), caption);
    }

    // The till opens again behind the window, which proposes the till's document and the
    // receipt before the one the till would print next.
    void proposesTheTillsLastReceipt_data()
    {
        QTest::addColumn<QString>("odobren");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("receipt");
        // Receipts 1 and 2 are stored, so the till would print 3 next and the window proposes 3 -
        // 1 = 2.
        QTest::newRow("open document") << QString() << u"3"_s << u"2"_s;
        // After closing the till starts document 4 with receipt 1: receipt 0 is proposed.
        QTest::newRow("closed document") << u"1"_s << u"4"_s << u"0"_s;
    }

    void proposesTheTillsLastReceipt()
    {
        QFETCH(QString, odobren);
        QFETCH(QString, document);
        QFETCH(QString, receipt);
        // Needs no WHERE clause, because init stores lines of document 3 alone.
        testdb::exec(u"UPDATE Stavke SET Odobren = ?"_s, {odobren});
        QVERIFY(openWindow());
        QCOMPARE(m_window->windowTitle(), u"Porezni Racun"_s);
        QCOMPARE(m_mdi->mdiArea()->activeSubWindow()->widget(), m_window);
        QVERIFY(m_mdi->childWindow(u"frmZazo"_s));
        QCOMPARE(edit(u"txtBrDok"_s)->text(), document);
        QCOMPARE(edit(u"txtBrBlok"_s)->text(), receipt);
        QCOMPARE(m_window->sellerDetails().town, u"Tuzla"_s);
        QCOMPARE(m_messages->take(), QStringList());
    }

    void sellerRowMissing()
    {
        testdb::exec(u"DELETE FROM Prodavac"_s);
        QVERIFY(openWindow());
        // The till behind and this window each report it.
        QCOMPARE(m_messages->take(), QStringList(2, u"TERVAL|Niste unijeli artikal!"_s));
        QCOMPARE(m_window->sellerDetails().name, QString());
        clickButton(u"cmdStampa"_s);
        QCOMPARE(m_messages->take(), QStringList());
        // The copy is still printed without a seller. The opening printer codes are followed by
        // three empty lines, where copyOnTheReceiptPrinter finds the seller's name straight after
        // the same codes.
        QVERIFY(printed().startsWith(QByteArray("\x1b@\x1bt\x2d\r\n\r\n\r\n")));
    }

    void digitFields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Broj dokumenta") << u"txtBrDok"_s;
        QTest::newRow("Broj racuna / bloka") << u"txtBrBlok"_s;
        QTest::newRow("ID / PDV broj") << u"txtPDVBroj"_s;
    }

    void digitFields()
    {
        QFETCH(QString, name);
        QVERIFY(openWindow());
        QLineEdit *field = edit(name);
        // The window proposes numbers when it opens, and they would stand in front of the typed
        // ones.
        field->clear();
        field->setFocus();
        // The letter is refused with one message while the digits around it are kept, so "1a2"
        // leaves "12".
        QTest::keyClicks(field, u"1a2"_s);
        QCOMPARE(field->text(), u"12"_s);
        QCOMPARE(m_messages->take(), QStringList{digitsOnly});
        // An editing key is not a digit either, but it must work without raising the message.
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), u"1"_s);
        QCOMPARE(m_messages->take(), QStringList());
    }

    void buyerIdHoldsThirteenCharacters()
    {
        QVERIFY(openWindow());
        QLineEdit *id = edit(u"txtPDVBroj"_s);
        // Fourteen digits are typed and the last one is dropped without a message.
        QTest::keyClicks(id, u"12345678901234"_s);
        QCOMPARE(id->text(), u"1234567890123"_s);
        QCOMPARE(m_messages->take(), QStringList());
    }

    void enterMovesOn()
    {
        QVERIFY(openWindow());
        const QStringList order{u"txtBrDok"_s,  u"txtBrBlok"_s,  u"txtNaziv"_s, u"txtGrad"_s,
                                u"txtAdresa"_s, u"txtPDVBroj"_s, u"cmdPDV"_s};
        edit(order.first())->setFocus();
        // Stops before the last name, which is a button and would end the run if fetched as a line
        // edit. The focus check at the top of a pass proves that the Return of the pass before
        // moved on.
        for (qsizetype i = 0; i + 1 < order.size(); ++i) {
            QTRY_VERIFY2(focused(order.at(i)), qPrintable(order.at(i)));
            QLineEdit *field = edit(order.at(i));
            // Return has to move the focus without changing the text or replacing it.
            const QString before = field->text();
            QTest::keyClick(field, Qt::Key_Return);
            QCOMPARE(field->text(), before);
        }
        QTRY_VERIFY(focused(order.last()));
    }

    void unknownReceipt_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("receipt");
        // Both buttons must refuse the same three inputs, which makes six rows.
        for (const QString &button : {u"cmdPDV"_s, u"cmdStampa"_s}) {
            const QByteArray tag = button.toLatin1();
            // "03" is not accepted for document 3, although the number is the same.
            QTest::addRow("%s, leading zero", tag.constData()) << button << u"03"_s << u"1"_s;
            QTest::addRow("%s, no such receipt", tag.constData()) << button << u"3"_s << u"9"_s;
            QTest::addRow("%s, empty", tag.constData()) << button << QString() << QString();
        }
    }

    void unknownReceipt()
    {
        QFETCH(QString, button);
        QFETCH(QString, document);
        QFETCH(QString, receipt);
        QVERIFY(openWindow());
        nameReceipt(document, receipt);
        // Focus starts in another field, so finding it in txtBrDok afterwards shows that the
        // refusal put it there.
        edit(u"txtNaziv"_s)->setFocus();
        clickButton(button);
        QCOMPARE(m_messages->take(), QStringList{notFound});
        QTRY_VERIFY(focused(u"txtBrDok"_s));
        QVERIFY(!m_window->findChild<zazo::ReportPreview *>());
        QVERIFY(!QFile::exists(m_port));
    }

    // A database that fails is reported as such, never as a receipt that is not there.
    void databaseFailures_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("message");
        // The database's own error text follows this prefix, so the test compares the start of the
        // message and not the whole.
        QTest::newRow("lines unreadable") << u"Stavke"_s << u"Unexpected Error|Error: "_s;
        QTest::newRow("invoice unreadable")
            << u"Prodavac"_s << u"Zazo|Nema tog dokumenta / racuna"_s;
    }

    void databaseFailures()
    {
        QFETCH(QString, table);
        QFETCH(QString, message);
        // Opened while the tables still exist, because opening already reads the lines and the
        // seller; the failure must come from the button.
        QVERIFY(openWindow());
        // Sent unprepared: PostgreSQL prepares no DROP.
        QVERIFY(QSqlQuery(zazo::prepareConnection()).exec(u"DROP TABLE "_s + table));
        nameReceipt(u"3"_s, u"2"_s);
        clickButton(u"cmdPDV"_s);
        const QStringList seen = m_messages->take();
        // Rules out a second message and also guards the call to first(), which needs a list that
        // is not empty.
        QCOMPARE(seen.size(), 1);
        QVERIFY2(seen.first().startsWith(message), qPrintable(seen.first()));
        QTRY_VERIFY(focused(u"txtBrDok"_s));
        QVERIFY(!m_window->findChild<zazo::ReportPreview *>());
    }

    // The buyer's details typed in the window reach the invoice when it starts.
    void invoiceInThePreview()
    {
        QVERIFY(openWindow());
        nameReceipt(u"3"_s, u"2"_s);
        QTest::keyClicks(edit(u"txtNaziv"_s), u"Kupac d.o.o."_s);
        QTest::keyClicks(edit(u"txtGrad"_s), u"Zenica"_s);
        QTest::keyClicks(edit(u"txtAdresa"_s), u"Mostarska 7"_s);
        QTest::keyClicks(edit(u"txtPDVBroj"_s), u"4200000000001"_s);
        clickButton(u"cmdPDV"_s);
        QCOMPARE(m_messages->take(), QStringList());
        auto *preview = m_window->findChild<zazo::ReportPreview *>();
        QVERIFY(preview);
        QCOMPARE(preview->windowTitle(), u"ActiveReport1"_s);
        const QStringList heading =
            preview->model().texts(0, u"PageHeader"_s).first().split(u" | "_s);
        // Skips the first twelve fields of the heading and compares the next eight: the buyer's
        // four, then the title, document, slash and receipt. The address stands before the town,
        // although the town was typed first.
        QCOMPARE(heading.mid(12, 8),
                 (QStringList{u"Kupac d.o.o."_s, u"Mostarska 7"_s, u"Zenica"_s, u"4200000000001"_s,
                              u"POREZNI RAČUN Br."_s, u"3"_s, u"/"_s, u"2"_s}));
        QCOMPARE(preview->model().texts(0, u"Detail"_s),
                 QStringList{u"100 | Kruh | kom | 2,00 | 1,28 | 2,56 | 17,00 | 0,44 | 3,00"_s});
    }

    void copyOnTheReceiptPrinter()
    {
        QVERIFY(openWindow());
        nameReceipt(u"3"_s, u"2"_s);
        clickButton(u"cmdStampa"_s);
        QCOMPARE(m_messages->take(), QStringList());
        // Latin-1 turns each byte into one character, so the printer's control bytes survive and
        // can be compared.
        const QStringList lines = QString::fromLatin1(printed()).split(u"\r\n"_s);
        QCOMPARE(lines.at(0), u"\x1b@\x1bt\x2dRadnja Test"_s);
        QCOMPARE(lines.at(5), u"Racun broj  3 / 2 "_s);
        // The time of day cannot be known beforehand, so a pattern checks its form, while the
        // town, the date and the twelve blanks are fixed.
        QVERIFY2(QRegularExpression(u"^Tuzla, 17\\.05\\.2010 {12}\\d\\d:\\d\\d:\\d\\d$"_s)
                     .match(lines.at(6))
                     .hasMatch(),
                 qPrintable(lines.at(6)));
        // The article line gives rate, tax, quantity, unit price and total. The later line sums up
        // by rate, with the net 2.56 and the tax 0.44 adding up to 3.00.
        QCOMPARE(lines.at(13), u"17    0,44     2,00     1,50       3,00"_s);
        QCOMPARE(lines.at(20), u"17       2,56       0,44         3,00"_s);
    }

    // A copy that cannot be printed stops with its message and leaves the next one free.
    void failedCopies_data()
    {
        // An empty port means that the one set by init is kept.
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("articleDeleted");
        QTest::addColumn<QString>("message");
        QTest::newRow("printer missing")
            << u"/dev/zazo-no-such-printer"_s << false
            << u"TERVAL|Podesite putanju do uredjaja koji nedostaje."_s;
        QTest::newRow("article deleted") << QString() << true << u"TERVAL|Nema tog dokumenta"_s;
    }

    void failedCopies()
    {
        QFETCH(QString, port);
        QFETCH(bool, articleDeleted);
        QFETCH(QString, message);
        if (!port.isEmpty())
            zazo::AppSettings::store().setValue(u"printer/port"_s, port);
        if (articleDeleted)
            testdb::exec(u"DELETE FROM Artikal WHERE SifArt = '100'"_s);
        QVERIFY(openWindow());
        nameReceipt(u"3"_s, u"2"_s);
        clickButton(u"cmdStampa"_s);
        QCOMPARE(m_messages->take(), QStringList{message});
        // The failed attempt must not leave even the beginning of a copy at the port.
        QVERIFY(!QFile::exists(m_port));

        // The cause is put right and the same button is clicked in the same window, so a failure
        // that left the printing blocked would show here.
        zazo::AppSettings::store().setValue(u"printer/port"_s, m_port);
        if (articleDeleted)
            testdb::addArticle(u"100"_s, u"Kruh"_s, u"kom"_s, 1.50f, 17.0f);
        clickButton(u"cmdStampa"_s);
        QCOMPARE(m_messages->take(), QStringList());
        QVERIFY(printed().contains("HVALA NA POSJETI"));
    }

private:
    // Returns false if the menu action did not bring up a window of the expected name and type, so
    // callers wrap it in QVERIFY before they touch any control.
    bool openWindow()
    {
        m_mdi->findChild<QAction *>(u"mnuPorezni"_s)->trigger();
        m_window = qobject_cast<FrmPorezni *>(m_mdi->childWindow(u"FrmPorezni"_s));
        return m_window;
    }

    // Does not return null: a wrong name or type ends the run through qFatal, so callers need no
    // check. Without a type given it finds any widget.
    template <typename T = QWidget> T *control(const QString &name) const
    {
        auto *found = qobject_cast<T *>(zazo::findControl(m_window, name));
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    QLineEdit *edit(const QString &name) const { return control<QLineEdit>(name); }

    // The offscreen platform gives the main window its activation back only when asked, as
    // a desktop does by itself once a message box closes.
    bool focused(const QString &name) const
    {
        // Done at each call, so QTRY_VERIFY keeps asking until the activation and the focus have
        // both arrived.
        QApplication::setActiveWindow(m_mdi.get());
        return control(name)->hasFocus();
    }

    void nameReceipt(const QString &document, const QString &receipt)
    {
        // The texts are typed and not set, so they pass through the same key handling as a user's
        // input. An empty text leaves the field cleared, as the "empty" rows need.
        for (const auto &[name, text] :
             {std::pair{u"txtBrDok"_s, document}, std::pair{u"txtBrBlok"_s, receipt}}) {
            QLineEdit *field = edit(name);
            field->clear();
            QTest::keyClicks(field, text);
        }
    }

    void clickButton(const QString &name) { QTest::mouseClick(control(name), Qt::LeftButton); }

    QByteArray printed() const
    {
        QFile file(m_port);
        // A port file that cannot be opened gives an empty array, so a test fails on its
        // comparison when nothing was printed.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<FrmMDI> m_mdi;
    std::unique_ptr<MessageWatcher> m_messages;
    // Not owned: the window lives inside the main window and goes with it, which is why cleanup
    // sets this back to null.
    FrmPorezni *m_window = nullptr;
    // The path of the file that stands in for the printer. It is kept so that failedCopies can
    // restore the setting after trying another port.
    QString m_port;
};

// QApplication is named because the windows under test are widgets.
ZAZO_DATABASE_TEST_MAIN(TestFrmPorezni, QApplication)
#include "tst_frmporezni.moc"
