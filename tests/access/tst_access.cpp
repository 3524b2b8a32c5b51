/*
 * Drives the program's real main window with a manager's PIN set or left out, and checks which
 * actions ask for it, what a refusal leaves undone and which journal entries result. Before each
 * test, a fresh database, cleared settings and a clock held by the test are put in place before
 * the main window is created. Menu actions and button clicks can block inside a modal window, so a
 * timer-driven helper answers from within that window's event loop and records what it saw.
 * Answers must therefore be queued before the action that needs them, and the tests then compare
 * the record, the stored rows and the journal.
 */
#include "access/access.h"
#include "app/frmmdi.h"
#include "app/frmnovaprodavnica.h"
#include "app/toolkit.h"
#include "data/connection.h"
#include "data/recordset.h"
#include "testdatabase.h"
#include "till/frmzazo.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <deque>
#include <memory>

using namespace Qt::StringLiterals;
using zazo::FrmMDI;

namespace {

// Long enough for the 4 to 12 digit rule and made of different digits, so typing it and touching
// it on the pad both test the digit order.
const QString managerPin = u"4321"_s;

// Answers every modal window as a person at the till would: the PIN pad with the next PIN
// queued (typed on the keyboard, or touched on the pad's keys when it starts with "#"; an
// empty one gives up), a question with the next answer queued (Enter, which takes the
// default, when none is), a message with OK, and any other window by closing it. Keeps
// what it saw: "title | text" of boxes, "PIN" for each pad and the objectName of others.
class Person
{
public:
    // The zero interval makes the timer fire whenever an event loop is idle, including the nested
    // loop of a modal window. That lets a window be answered while the test function is still
    // waiting inside the call that opened it.
    Person()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { answer(); });
        m_timer.start();
    }

    // Both queues are used up front to back, one entry for each pad or question. What a test does
    // not use stays queued for the next window.
    std::deque<QString> pins;
    std::deque<bool> answers;
    QStringList seen;
    // Windows the test fills in itself.
    QStringList leftOpen;

private:
    // Handles at most one window a tick. The order of the branches matters: PIN pads and message
    // boxes are answered even while a window named in leftOpen stays open beneath them.
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // A tick without a visible modal window uses nothing from the queues, so answers may be
        // queued well ahead.
        if (!modal || !modal->isVisible())
            return;
        if (modal->objectName() == u"frmPin") {
            seen << u"PIN"_s;
            const QString pin = pins.empty() ? QString() : pins.front();
            // Taken off the queue before anything is typed, so the next pad cannot get the same
            // PIN again.
            if (!pins.empty())
                pins.pop_front();
            auto *box = modal->findChild<QLineEdit *>(u"txtPin"_s);
            QVERIFY(box->echoMode() == QLineEdit::Password);
            if (pin.isEmpty()) {
                QTest::mouseClick(modal->findChild<QPushButton *>(u"cmdOdustani"_s),
                                  Qt::LeftButton);
            } else if (pin.startsWith(u'#')) {
                // The pad's buttons are numbered one above their digit: "#4321" clicks Command5,
                // Command4, Command3 and Command2, and a 0 would be Command1.
                for (const QChar digit : pin.mid(1))
                    QTest::mouseClick(modal->findChild<QPushButton *>(
                                          u"Command"_s + QString::number(digit.digitValue() + 1)),
                                      Qt::LeftButton);
                QTest::mouseClick(modal->findChild<QPushButton *>(u"cmdPotvrdi"_s), Qt::LeftButton);
            } else {
                QTest::keyClicks(box, pin);
                QTest::keyClick(box, Qt::Key_Return);
            }
            return;
        }
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen << box->windowTitle() + u" | " + box->text();
            // A box with a single button is a plain message and takes no queued answer, so
            // messages shown between two questions do not shift the answers.
            if (box->buttons().size() == 1) {
                box->accept();
            } else if (answers.empty()) {
                // Enter rather than a click on a named button, so the test finds out which button
                // the program made the default.
                QTest::keyClick(box, Qt::Key_Return);
            } else {
                QTest::mouseClick(box->button(answers.front() ? QMessageBox::Yes : QMessageBox::No),
                                  Qt::LeftButton);
                answers.pop_front();
            }
            return;
        }
        // Such a window is not added to seen either, so a test that fills it in itself compares
        // only the boxes raised meanwhile.
        if (leftOpen.contains(modal->objectName()))
            return;
        // A window without an objectName is recorded under its class name, so that it still leaves
        // a trace in the list.
        seen << (modal->objectName().isEmpty()
                     ? QString::fromLatin1(modal->metaObject()->className())
                     : modal->objectName());
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    }

    QTimer m_timer;
};

// The kinds in the order written, without the entry numbered 1, which is there before a test does
// anything. An empty list thus means that the test's own actions recorded nothing.
QStringList journalKinds()
{
    QStringList kinds;
    for (zazo::RecordSet entries =
             zazo::RecordSet::open(zazo::prepareConnection(),
                                   u"SELECT kind FROM zazo_journal WHERE seq > 1 ORDER BY seq"_s);
         !entries.eof(); entries.moveNext())
        kinds << entries.text(u"kind"_s);
    return kinds;
}

// The column name is joined into the SQL text because a placeholder can stand for a value only;
// the article code is bound.
double stored(const QString &name, const QString &code)
{
    return testdb::scalar(u"SELECT "_s + name + u" FROM Artikal WHERE SifArt = ?", {code})
        .toDouble();
}

} // namespace

class TestAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void pinAskedAndRefused_data();
    void pinAskedAndRefused();
    void noPinOpensAsBefore();
    void fiveWrongPinsLockForAMinute();
    void stornoAndClosingAskWhenTheSettingsSaySo_data();
    void stornoAndClosingAskWhenTheSettingsSaySo();
    void zeroingAsksFirstAndCanBeDeclined_data();
    void zeroingAsksFirstAndCanBeDeclined();
    void deletingAnArticleAsksFirst();
    void ovlastiKeepsThePinAndTheOperators();
    void newShopSetsThePin_data();
    void newShopSetsThePin();

private:
    // The action must exist under this objectName, as the result is used unchecked. When the
    // action opens a modal window, the call comes back only after that window has closed, so seen
    // is complete on the next line.
    void trigger(const QString &action) { m_mdi->findChild<QAction *>(action)->trigger(); }
    QWidget *control(const QString &window, const QString &name) const
    {
        // A missing control ends the whole test program with its name, so callers can use the
        // result without a null check. The window must already be open as a child of the main
        // window.
        QWidget *found = zazo::findControl(m_mdi->childWindow(window), name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    void click(const QString &window, const QString &name)
    {
        QTest::mouseClick(qobject_cast<QPushButton *>(control(window, name)), Qt::LeftButton);
    }

    std::unique_ptr<FrmMDI> m_mdi;
    std::unique_ptr<Person> m_person;
    // The time the PIN lock reads. It moves only when a test moves it, so a lock of a minute is
    // tested without waiting.
    QDateTime m_now;
};

// The order counts: the data, settings and clock are ready before the main window exists, and
// Person is already running should the window raise something modal as it opens.
void TestAccess::init()
{
    testdb::openFresh();
    testdb::addSeller();
    testdb::addArticle(u"A1"_s, u"Kafa"_s, u"kom"_s, 2.0f, 17.0f, 3.0);
    testdb::addArticle(u"B2"_s, u"Caj"_s, u"kom"_s, 1.5f, 17.0f, 1.0);
    testdb::addArticle(u"K7"_s, u"Ana Anic"_s);
    // Only A1 and B2 get amounts. K7 is an operator's row and stays out, which is why the zeroing
    // questions speak of 2 articles and not 3.
    testdb::exec(u"UPDATE Artikal SET Zaduzenje = 15, Inventura = 4 WHERE SifArt <> 'K7'"_s);
    // The settings are not part of the fresh database, so values left by an earlier test would
    // carry over. Removing a group's name removes the keys below it, such as access/storno.
    for (const QString &key : {u"access"_s, u"journal"_s})
        zazo::AppSettings::store().remove(key);
    m_now = QDateTime(QDate(2027, 1, 4), QTime(10, 0), Qt::UTC);
    // The function reads m_now at each call, so adding seconds to m_now later is enough to move
    // the lock's time.
    zazo::access::PinLock::setClock([this] { return m_now; });
    m_person = std::make_unique<Person>();
    m_mdi = std::make_unique<FrmMDI>();
    m_mdi->showMaximized();
    QApplication::setActiveWindow(m_mdi.get());
    QVERIFY(QTest::qWaitForWindowActive(m_mdi.get()));
}

// The main window goes first while Person can still answer it. Objects waiting for a deferred
// delete are then destroyed at once, so none of them lives on into the next test's database.
void TestAccess::cleanup()
{
    m_mdi.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_person.reset();
}

void TestAccess::pinAskedAndRefused_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("window"); // a child window, or the modal window shown
    QTest::newRow("article window") << u"mnuArtikli"_s << u"frmArtikli"_s;
    QTest::newRow("stock counters") << u"mnuAzuriranje"_s << u"frmAzuriranje"_s;
    QTest::newRow("tax invoice") << u"mnuPorezni"_s << u"FrmPorezni"_s;
    QTest::newRow("reports") << u"mnuPregled"_s << u"frmIzvjestaj"_s;
    QTest::newRow("import") << u"mnuUvoz"_s << u"QFileDialog"_s;
    QTest::newRow("seller's details") << u"mnuProdavac"_s << u"frmProdavac"_s;
    QTest::newRow("Ovlasti") << u"mnuOvlasti"_s << u"frmOvlasti"_s;
}

void TestAccess::pinAskedAndRefused()
{
    QFETCH(QString, action);
    QFETCH(QString, window);
    zazo::access::setPin(zazo::prepareConnection(), managerPin);
    // Three kinds of row open a modal window instead of a child window: names beginning with Q,
    // frmProdavac and frmOvlasti. Person closes those at once, so they can be recognised only by
    // the last name in seen.
    const bool child =
        !window.startsWith(u'Q') && window != u"frmProdavac" && window != u"frmOvlasti";

    // One entry for each of the three triggers: a wrong PIN typed, the pad given up, and the right
    // PIN touched on the pad.
    m_person->pins = {u"1234"_s, QString(), u"#4321"_s};
    trigger(action);
    QCOMPARE(m_person->seen, (QStringList{u"PIN"_s, u"Ovlasti | Pogrešan PIN."_s}));
    QVERIFY(!m_mdi->childWindow(window));
    trigger(action);
    // Giving up adds the pad and nothing else: two entries become three, with no message. A modal
    // window opened in spite of the refusal would show here as a further entry.
    QCOMPARE(m_person->seen.size(), 3);
    QVERIFY(!m_mdi->childWindow(window));
    trigger(action);
    if (child)
        QVERIFY(m_mdi->childWindow(window));
    else
        QCOMPARE(m_person->seen.constLast(), window);
    // Three pads but two entries: the wrong PIN and the successful sign-in are recorded, the pad
    // given up is not.
    QCOMPARE(journalKinds(), (QStringList{u"pin_odbijen"_s, u"prijava_menadzera"_s}));
}

// With no PIN stored, the same action opens its window without a pad and writes nothing to the
// journal.
void TestAccess::noPinOpensAsBefore()
{
    trigger(u"mnuArtikli"_s);
    QVERIFY(m_mdi->childWindow(u"frmArtikli"_s));
    QCOMPARE(m_person->seen, QStringList());
    QCOMPARE(journalKinds(), QStringList());
}

void TestAccess::fiveWrongPinsLockForAMinute()
{
    zazo::access::setPin(zazo::prepareConnection(), managerPin);
    for (int attempt = 1; attempt <= 5; ++attempt) {
        // The PINs run from 991 to 995, so none matches. One is queued for each attempt because
        // each trigger opens one pad.
        m_person->pins = {u"99"_s + QString::number(attempt)};
        trigger(u"mnuArtikli"_s);
    }
    // The fifth refusal already shows the lock message in place of the one for a wrong PIN, with
    // the full 60 seconds left.
    QCOMPARE(m_person->seen.constLast(),
             u"Ovlasti | Previše pogrešnih PIN-ova. Pokušajte ponovo za 60 s."_s);
    QCOMPARE(journalKinds(), QStringList(5, u"pin_odbijen"_s));
    // The five refusals are entries 2 to 6, as the journal already held entry 1, so number 6 is
    // the fifth attempt. The entry names the window that was asked for and the attempt's number.
    QVERIFY(QString::fromUtf8(
                testdb::scalar(u"SELECT contents FROM zazo_journal WHERE seq = 6"_s).toByteArray())
                .endsWith(u"\nwindow=frmArtikli\nattempt=5\n"_s));

    // Locked: even the right PIN is not asked for.
    m_person->seen.clear();
    // The locked trigger opens no pad, so this PIN stays in the queue and is the one typed once
    // the lock has run out.
    m_person->pins = {managerPin};
    // 35 of the 60 seconds have passed, hence the 25 in the message. The 26 added below make 61,
    // just beyond the lock.
    m_now = m_now.addSecs(35);
    trigger(u"mnuArtikli"_s);
    QCOMPARE(m_person->seen,
             QStringList{u"Ovlasti | Previše pogrešnih PIN-ova. Pokušajte ponovo za 25 s."_s});
    QVERIFY(!m_mdi->childWindow(u"frmArtikli"_s));

    m_now = m_now.addSecs(26);
    trigger(u"mnuArtikli"_s);
    QVERIFY(m_mdi->childWindow(u"frmArtikli"_s));
    QCOMPARE(journalKinds().constLast(), u"prijava_menadzera"_s);
}

// In the storno row the clicked button is also the control examined, since its caption shows the
// mode; in the closing row another control becomes visible.
void TestAccess::stornoAndClosingAskWhenTheSettingsSaySo_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("openedControl"); // what shows once the manager allowed it
    QTest::newRow("storno") << u"access/storno"_s << u"Command60"_s << u"Command60"_s;
    QTest::newRow("closing") << u"access/closing"_s << u"Command61"_s << u"cmdZakljucak"_s;
}

void TestAccess::stornoAndClosingAskWhenTheSettingsSaySo()
{
    QFETCH(QString, key);
    QFETCH(QString, button);
    QFETCH(QString, openedControl);
    zazo::access::setPin(zazo::prepareConnection(), managerPin);
    trigger(u"mnuZazo"_s);
    // Storno is recognised by the button's exact caption, with its trailing space, and closing by
    // the visibility of cmdZakljucak. The control is looked up at each call, so the check also
    // works on the main window created halfway through.
    const auto opened = [&] {
        return button == u"Command60"
                   ? qobject_cast<QPushButton *>(control(u"frmZazo"_s, openedControl))->text() ==
                         u"AKTIVAN JE STORNO "
                   : control(u"frmZazo"_s, openedControl)->isVisible();
    };

    // Off by default: no PIN asked.
    click(u"frmZazo"_s, button);
    QVERIFY(opened());
    QVERIFY(!m_person->seen.contains(u"PIN"_s));
    click(u"frmZazo"_s, u"Command59"_s);
    // The old main window is destroyed before the new one is built, so the second half starts with
    // a newly opened till and none of the state left by the first click.
    m_mdi.reset();
    m_mdi = std::make_unique<FrmMDI>();
    m_mdi->show();
    m_person->seen.clear();

    // Stored before the till is opened again, so the new window meets the setting from its start.
    zazo::AppSettings::store().setValue(key, u"manager"_s);
    trigger(u"mnuZazo"_s);
    // The first click uses up the wrong PIN and must change nothing; the second gets the right
    // one. Two pads in all show that each click asked once.
    m_person->pins = {u"1111"_s, managerPin};
    click(u"frmZazo"_s, button);
    QVERIFY(!opened());
    click(u"frmZazo"_s, button);
    QVERIFY(opened());
    QCOMPARE(m_person->seen.count(u"PIN"_s), 2);
}

void TestAccess::zeroingAsksFirstAndCanBeDeclined_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("kind");
    QTest::newRow("Nuliranje zaduzenja")
        << u"cmdZaduzenje"_s << u"Zaduzenje"_s
        << u"Nuliranje zaduzenja | Nuliranje zaduzenja: zaduženje postaje 0 kod 2 artikala. "
           u"Stare vrijednosti ostaju zapisane u dnevniku.\n\nNastaviti?"_s
        << u"zaduzenje_nulirano"_s;
    QTest::newRow("Nuliranje Inventure")
        << u"cmdInventura"_s << u"Inventura"_s
        << u"Nuliranje Inventure | Nuliranje Inventure: inventura postaje 0 kod 2 artikala. "
           u"Stare vrijednosti ostaju zapisane u dnevniku.\n\nNastaviti?"_s
        << u"inventura_nulirana"_s;
}

void TestAccess::zeroingAsksFirstAndCanBeDeclined()
{
    QFETCH(QString, button);
    QFETCH(QString, column);
    QFETCH(QString, question);
    QFETCH(QString, kind);
    zazo::access::setPin(zazo::prepareConnection(), managerPin);
    m_person->pins = {managerPin};
    trigger(u"mnuAzuriranje"_s);
    // Drops the pad that opened the window. The comparison below then also proves that zeroing
    // asks its question without asking for the PIN again.
    m_person->seen.clear();

    // Enter takes the default, Ne; then Ne is clicked; then Da.
    click(u"frmAzuriranje"_s, button);
    m_person->answers = {false};
    click(u"frmAzuriranje"_s, button);
    QCOMPARE(m_person->seen, (QStringList{question, question}));
    // Both refusals, by Enter and by the No button, must leave the amount as init stored it: 15
    // for Zaduzenje, 4 for Inventura.
    QCOMPARE(stored(column, u"A1"_s), button == u"cmdZaduzenje" ? 15.0 : 4.0);
    m_person->answers = {true};
    click(u"frmAzuriranje"_s, button);
    QCOMPARE(stored(column, u"A1"_s), 0.0);
    QCOMPARE(stored(column, u"B2"_s), 0.0);

    // Three clicks leave a single zeroing entry, because the two declined ones record nothing.
    QCOMPARE(journalKinds(), (QStringList{u"prijava_menadzera"_s, kind}));
    const QString entry = QString::fromUtf8(
        testdb::scalar(u"SELECT contents FROM zazo_journal WHERE kind = ?"_s, {kind})
            .toByteArray());
    // The entry has to keep a line with the earlier values of each article and end with their
    // count, as the amounts in the table are gone by then.
    QVERIFY2(entry.contains(u"\nwas=A1\t"_s) && entry.contains(u"\nwas=B2\t"_s) &&
                 entry.endsWith(u"\narticles=2\n"_s),
             qPrintable(entry));
}

void TestAccess::deletingAnArticleAsksFirst()
{
    // Switched on here because init has removed the access settings. No PIN is set in this test,
    // so the question is all that stands before the deletion.
    zazo::AppSettings::store().setValue(u"access/confirmWipe"_s, true);
    trigger(u"mnuArtikli"_s);
    auto *code = qobject_cast<QLineEdit *>(control(u"frmArtikli"_s, u"txtSifra"_s));
    QTest::keyClicks(code, u"A1"_s);
    // Enter in the code box comes before the delete button, so the window works on A1.
    QTest::keyClick(code, Qt::Key_Return);
    click(u"frmArtikli"_s, u"CmdBrisi"_s);
    const QString question = u"Brisanje | Obrisati artikal A1 iz kataloga? Mijenja se 1 artikal; "
                             u"njegovi podaci ostaju zapisani u dnevniku."_s;
    // With no answer queued, Enter took the default and the article is still there; the queued Yes
    // below deletes it. The journal then holds one entry, for the deletion carried out.
    QCOMPARE(m_person->seen, QStringList{question});
    QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Artikal WHERE SifArt = 'A1'"_s).toInt(), 1);
    m_person->answers = {true};
    click(u"frmArtikli"_s, u"CmdBrisi"_s);
    QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Artikal WHERE SifArt = 'A1'"_s).toInt(), 0);
    QCOMPARE(journalKinds(), QStringList{u"artikal_obrisan"_s});
}

void TestAccess::ovlastiKeepsThePinAndTheOperators()
{
    // The PIN set through the window's masked boxes, then asked for the window itself.
    m_person->seen.clear();
    bool filled = false;
    QTimer fill;
    fill.setInterval(0);
    // This timer works inside the event loop of frmOvlasti, while trigger is still waiting below.
    // Person keeps its own timer and answers the boxes that these clicks raise.
    connect(&fill, &QTimer::timeout, &fill, [&] {
        auto *window = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (filled || !window || window->objectName() != u"frmOvlasti")
            return;
        // Set before the first click, so that no later tick starts filling in the window again.
        filled = true;
        const auto box = [window](const QString &name) {
            return window->findChild<QLineEdit *>(name);
        };
        QCOMPARE(box(u"txtPin"_s)->echoMode(), QLineEdit::Password);
        QTest::keyClicks(box(u"txtPin"_s), managerPin);
        QTest::keyClicks(box(u"txtPinPonovo"_s), managerPin);
        QTest::mouseClick(window->findChild<QPushButton *>(u"cmdPin"_s), Qt::LeftButton);
        // Queued just before the question about moving the operators. The message after cmdPin has
        // one button and would not have used it.
        m_person->answers = {true};
        QTest::mouseClick(window->findChild<QPushButton *>(u"cmdPrenesi"_s), Qt::LeftButton);
        auto *grid = window->findChild<QTableWidget *>(u"grdOperateri"_s);
        // K7 is the one operator row in the catalogue, so the grid has one row after the transfer,
        // and the row added by cmdDodaj has index 1.
        QCOMPARE(grid->rowCount(), 1);
        QTest::mouseClick(window->findChild<QPushButton *>(u"cmdDodaj"_s), Qt::LeftButton);
        grid->item(1, 0)->setText(u"9"_s);
        grid->item(1, 1)->setText(u"Mira Mirić"_s);
        grid->item(1, 2)->setCheckState(Qt::Checked);
        QTest::mouseClick(window->findChild<QPushButton *>(u"cmdSnimi"_s), Qt::LeftButton);
        window->accept();
    });
    fill.start();
    // Without this, Person would reject the window as soon as it appeared. It has to be set before
    // the trigger, which returns only once the window is accepted.
    m_person->leftOpen = {u"frmOvlasti"_s};
    trigger(u"mnuOvlasti"_s);
    QVERIFY(filled);
    QCOMPARE(m_person->seen,
             (QStringList{u"Ovlasti | PIN menadžera je postavljen."_s,
                          u"Ovlasti | Prenijeti operatere (redove K) iz kataloga u Ovlasti? "
                          u"Njihove šifre se zatim više ne vide u katalogu, pretrazi ni "
                          u"izvještajima."_s,
                          u"Ovlasti | Preneseno operatera: 1."_s,
                          u"Ovlasti | Operateri su snimljeni."_s}));

    const QSqlDatabase db = zazo::prepareConnection();
    QVERIFY(zazo::access::pinMatches(db, managerPin));
    QVERIFY(!zazo::access::pinMatches(db, u"1234"_s));
    // The transfer moves the row: K7 leaves the catalogue and its operator is kept under the code
    // 7, without the K. The last field of each operator follows the check box, ticked only for
    // code 9.
    QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Artikal WHERE SifArt = 'K7'"_s).toInt(), 0);
    QCOMPARE(zazo::access::operators(db),
             (std::vector<zazo::access::Operator>{{u"7"_s, u"Ana Anic"_s, false},
                                                  {u"9"_s, u"Mira Mirić"_s, true}}));
    // The till signs them in from "Ovlasti" now, and a "K" row added since signs in nobody.
    testdb::addArticle(u"K8"_s, u"Stari Unos"_s);
    trigger(u"mnuZazo"_s);
    // Calls checkOperator directly after typing and returns the name the label then shows, empty
    // when the code was refused.
    const auto signIn = [this](const QString &code) {
        auto *box = qobject_cast<QLineEdit *>(control(u"frmZazo"_s, u"txtOperater"_s));
        box->clear();
        QTest::keyClicks(box, code);
        qobject_cast<zazo::FrmZazo *>(m_mdi->childWindow(u"frmZazo"_s))->checkOperator();
        return qobject_cast<QLabel *>(control(u"frmZazo"_s, u"labelOperater"_s))->text();
    };
    m_person->seen.clear();
    QCOMPARE(signIn(u"9"_s), u"Mira Mirić"_s);
    // The refused code must also clear the name left by the sign-in before it. K8 is in the
    // catalogue, so this shows that the catalogue is no longer consulted for operators.
    QCOMPARE(signIn(u"8"_s), QString());
    QCOMPARE(m_person->seen, QStringList{u"Zazo | NISTE OVLASTENI ZA RAD U PROGRAMU"_s});
    const QString stored =
        testdb::scalar(u"SELECT salt || digest FROM zazo_manager_pin"_s).toString();
    // Neither the stored salt nor the digest, nor the two joined, may contain the PIN in readable
    // form.
    QVERIFY(!stored.contains(managerPin));
}

void TestAccess::newShopSetsThePin_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<QString>("refusal"); // empty when the shop is saved
    QTest::newRow("none") << QString() << QString() << QString();
    QTest::newRow("set") << managerPin << managerPin << QString();
    QTest::newRow("not the same twice")
        << managerPin << u"4322"_s << u"PIN-ovi se ne slažu. Upišite isti PIN dva puta."_s;
    QTest::newRow("too short") << u"12"_s << u"12"_s << u"PIN mora imati od 4 do 12 cifara."_s;
}

void TestAccess::newShopSetsThePin()
{
    QFETCH(QString, pin);
    QFETCH(QString, repeated);
    QFETCH(QString, refusal);
    // Removes the seller added by init, so the window starts without a shop and the row count
    // below tells whether one was saved.
    testdb::exec(u"DELETE FROM Prodavac"_s);
    zazo::FrmNovaProdavnica window;
    window.show();
    QTest::keyClicks(window.findChild<QLineEdit *>(u"txtNaziv"_s), u"Pekara"_s);
    QTest::keyClicks(window.findChild<QLineEdit *>(u"txtPin"_s), pin);
    QTest::keyClicks(window.findChild<QLineEdit *>(u"txtPinPonovo"_s), repeated);
    QTest::mouseClick(window.findChild<QPushButton *>(u"cmdSnimi"_s), Qt::LeftButton);

    const QSqlDatabase db = zazo::prepareConnection();
    // Both outcomes show exactly one box; its text is compared only for a refusal.
    QCOMPARE(m_person->seen.size(), 1);
    if (!refusal.isEmpty()) {
        QCOMPARE(m_person->seen.constFirst(), u"Nova prodavnica | "_s + refusal);
        // A refused PIN stops the whole save: neither the shop nor a PIN is stored, so the form
        // can be corrected and saved again.
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Prodavac"_s).toInt(), 0);
        QVERIFY(!zazo::access::pinSet(db));
        return;
    }
    // The PIN is optional. Two empty boxes save the shop and leave it without one.
    QCOMPARE(zazo::access::pinSet(db), !pin.isEmpty());
    if (!pin.isEmpty())
        QVERIFY(zazo::access::pinMatches(db, pin));
    // A new shop protects its data and prints the journal's head from the start.
    QVERIFY(zazo::AppSettings::store().value(u"access/confirmWipe"_s).toBool());
    // init removed both settings groups and no default is passed here, so a true value must have
    // been stored by saving the shop.
    QVERIFY(zazo::AppSettings::store().value(u"journal/printHead"_s).toBool());
}

ZAZO_DATABASE_TEST_MAIN(TestAccess, QApplication)

#include "tst_access.moc"
