/*
 * Drives the real windows with key and mouse events and checks what they show, what lands in the
 * database and what the receipt file holds. The first test is one chain: each step relies on the
 * rows and settings left by the step before, so the order is fixed. Modal windows block their
 * caller, so their handling is set on a timer before the call that opens them and runs in the
 * window's own event loop. Messages raised on the way collect in a shared catcher that the steps
 * empty. The second test starts the installed program as a separate process and shares none of
 * that state.
 */
#include "app/childwindow.h"
#include "app/frmmdi.h"
#include "app/startup.h"
#include "data/connection.h"
#include "messagecatcher.h"
#include "testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <utility>

using namespace Qt::StringLiterals;

// The path of someone who installed the program and has no shop yet: the start-up makes
// the database, the first-run window takes the seller, an operator and a category, the
// article window the first article, the till sells it and prints, and F1 shows how at
// every step. Everything read on the way is in Bosnian.
namespace {

// Words that betray an English text among the Bosnian ones.
const QRegularExpression
    englishWord(u"\\b(the|and|or|not|file|database|error|found|please|cancel|open|save|yes|no|"
                u"shop|seller|article|receipt|help|quit|exit|choose|new)\\b"_s,
                QRegularExpression::CaseInsensitiveOption);

// Matches whole words in either case, so "New shop" fails while "Newton" passes. A failed check
// leaves only this function: the caller carries on, and the failure shows in
// QTest::currentTestFailed().
void expectBosnian(const QString &text)
{
    const QRegularExpressionMatch match = englishWord.match(text);
    QVERIFY2(!match.hasMatch(), qPrintable(match.captured() + u" in: "_s + text));
}

void type(QWidget *field, const QString &text)
{
    // keyClicks takes Latin-1 only; Đ and Š come as key events that carry their text.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Searches all descendants by object name and type. A missing name, or one on a control of another
// type, ends the whole run through qFatal, so callers may use the result without a null check.
template <typename Control = QWidget> Control *control(const QWidget *window, const QString &name)
{
    auto *found = window->findChild<Control *>(name);
    if (!found)
        qFatal("no control %s in %s", qPrintable(name), qPrintable(window->objectName()));
    return found;
}

// Replaces what the field holds. The keys go straight to the widget and no Enter is sent, so the
// focus neither matters nor moves.
void fill(QWidget *window, const QString &field, const QString &text)
{
    auto *edit = control<QLineEdit>(window, field);
    edit->clear();
    type(edit, text);
}

void click(const QWidget *window, const QString &button)
{
    QTest::mouseClick(control<QPushButton>(window, button), Qt::LeftButton);
}

// Null when no help window is visible. The visibility test matters because a closed window can
// live on hidden among the top-level widgets.
QTextBrowser *openHelp()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *top : windows)
        if (top->objectName() == u"frmUputstvo"_s && top->isVisible())
            return top->findChild<QTextBrowser *>(u"txtUputstvo"_s);
    return nullptr;
}

// F1 in the field opens the manual at the section; the help window is closed again.
void expectHelpAt(QWidget *field, const QString &section)
{
    // The help window must be up by the time keyClick returns, as the next line looks for it once
    // without waiting.
    QTest::keyClick(field, Qt::Key_F1);
    QTextBrowser *browser = openHelp();
    QVERIFY2(browser, qPrintable(section));
    QCOMPARE(browser->source().fragment(), section);
    expectBosnian(browser->window()->windowTitle());
    // Closing it here means the next check can find only a window that its own F1 opened.
    browser->window()->close();
}

// An unreadable file gives an empty list, so a missing printout shows up as a failed comparison in
// the caller. The printout is decoded as windows-1250, where letters such as Đ and Š take one byte
// each, and a final CR LF leaves an empty last line.
QStringList printoutLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder decoder("windows-1250");
    return QString(decoder.decode(file.readAll())).split(u"\r\n"_s);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. The steps below them are plain
// methods, so they are not run as tests of their own.
class TestNewcomer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void newShopToFirstReceipt();
    void installedProgramMakesTheDefaultShop();

private:
    void createTheShop();
    void enterFirstDetails();
    void correctTheSeller();
    void enterTheArticle();
    void sellAndPrint();
    // Hands over the messages and leaves the list empty, so each check sees only what came since
    // the last one. The catcher must exist when this is called.
    QStringList takeMessages() { return std::exchange(m_catcher->messages, {}); }

    // Holds the new shop's database, the printouts and the backup folder. Declared first, it is
    // destroyed last, after the window that uses those files.
    QTemporaryDir m_folder;
    std::unique_ptr<zazo::FrmMDI> m_mdi;
    std::unique_ptr<MessageCatcher> m_catcher;
};

void TestNewcomer::initTestCase()
{
    testdb::useTemporarySettings();
    QSettings &settings = zazo::AppSettings::store();
    settings.setValue(u"files/help"_s, QStringLiteral(ZAZO_MANUAL));
    // sellAndPrint reads this same key back to find the receipt.
    settings.setValue(u"files/receipt"_s, m_folder.filePath(u"racun.txt"_s));
    settings.setValue(u"files/closing"_s, m_folder.filePath(u"zakljucak.txt"_s));
    settings.setValue(u"backup/folder"_s, m_folder.filePath(u"kopije"_s));
}

void TestNewcomer::newShopToFirstReceipt()
{
    createTheShop();
    // A failed check returns only from the step it stands in, so the test has to ask before going
    // on.
    if (QTest::currentTestFailed())
        return;
    m_catcher = std::make_unique<MessageCatcher>();
    m_mdi = std::make_unique<zazo::FrmMDI>();
    m_mdi->showMaximized();
    QApplication::setActiveWindow(m_mdi.get());
    QVERIFY(QTest::qWaitForWindowActive(m_mdi.get()));
    for (void (TestNewcomer::*step)() :
         {&TestNewcomer::enterFirstDetails, &TestNewcomer::correctTheSeller,
          &TestNewcomer::enterTheArticle, &TestNewcomer::sellAndPrint}) {
        (this->*step)();
        // Leaves the loop but not the method, so that the clean-up below runs after a failed step
        // too.
        if (QTest::currentTestFailed())
            break;
    }
    // The main window goes while the catcher and the database connection are still there for it;
    // the connection closes last.
    m_mdi.reset();
    m_catcher.reset();
    zazo::Connection::close();
}

// No database yet: the start-up names the missing file and makes the shop when asked.
void TestNewcomer::createTheShop()
{
    // The folder "trgovina" does not exist yet either, so the start-up has to make it along with
    // the file.
    const QString path = m_folder.filePath(u"trgovina/zazo.db"_s);
    zazo::ConnectionSettings connection;
    connection.driver = u"QSQLITE"_s;
    connection.name = path;
    zazo::AppSettings::setConnection(connection);

    QString title;
    QString text;
    QStringList captions;
    QTimer answer;
    answer.setInterval(10);
    // Polls every 10 ms because the box comes up at some point inside openShopDatabase. Ticks that
    // find no modal window, or a different one, do nothing.
    connect(&answer, &QTimer::timeout, &answer, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->objectName() != u"msgBaza"_s)
            return;
        title = box->windowTitle();
        text = box->text();
        const QList<QAbstractButton *> buttons = box->buttons();
        for (const QAbstractButton *button : buttons)
            captions << button->text();
        // Stopped before the click, so that no further tick can collect the captions a second
        // time.
        answer.stop();
        QTest::mouseClick(control<QPushButton>(box, u"cmdNovaProdavnica"_s), Qt::LeftButton);
    });
    answer.start();
    // Returns only once the timer has answered the box. The comparison tells true apart from both
    // false and an empty optional.
    QCOMPARE(zazo::openShopDatabase(connection, false, true), std::optional<bool>(true));

    QCOMPARE(title, u"Zazo"_s);
    QVERIFY2(text.startsWith(u"Baza podataka nije pronađena:\n"_s + path), qPrintable(text));
    QVERIFY2(text.endsWith(u"napravite novu prodavnicu u ovoj datoteci ili izađite iz programa."_s),
             qPrintable(text));
    expectBosnian(text);
    // Checks the order of the buttons as well as their wording.
    QCOMPARE(captions, (QStringList{u"Izaberi drugu datoteku..."_s, u"Napravi novu prodavnicu"_s,
                                    u"Izađi"_s}));
    QVERIFY(QFileInfo::exists(path));
}

// The first-run window, as the program shows it over the main window of a new shop.
void TestNewcomer::enterFirstDetails()
{
    bool filled = false;
    // Queued before setUpNewShop, whose modal window then runs it. The captured local stays valid
    // because that call does not return until the window is closed.
    QTimer::singleShot(0, m_mdi.get(), [&] {
        QWidget *window = QApplication::activeModalWidget();
        QVERIFY(window);
        QCOMPARE(window->objectName(), u"frmNovaProdavnica"_s);
        expectBosnian(window->windowTitle());
        QApplication::setActiveWindow(window);
        expectHelpAt(control(window, u"txtNaziv"_s), u"pokretanje"_s);
        // Later steps look for these values: operator 7 signs in at the till, the category names
        // its first button, and the seller's details head the receipt. The txtNemaPDV field is
        // left out here for correctTheSeller to fill.
        fill(window, u"txtNaziv"_s, u"Trgovina Đurđa"_s);
        fill(window, u"txtMjesto"_s, u"Zenica"_s);
        fill(window, u"txtAdresa"_s, u"Školska 3"_s);
        fill(window, u"txtPDVBroj"_s, u"218765432109"_s);
        fill(window, u"txtSifraOperatera"_s, u"7"_s);
        fill(window, u"txtImeOperatera"_s, u"Ana Šarić"_s);
        fill(window, u"txtKategorija1"_s, u"PIĆA"_s);
        filled = true;
        click(window, u"cmdSnimi"_s);
    });
    m_mdi->setUpNewShop();
    // Catches the case where the window never came up or a check inside the lambda returned early.
    QVERIFY(filled);

    // Checked first, so that constFirst is never called on an empty list.
    QCOMPARE(m_catcher->messages.size(), 1);
    const QString ready = takeMessages().constFirst();
    QVERIFY2(ready.startsWith(u"Nova prodavnica | Prodavnica je spremna."_s), qPrintable(ready));
    expectBosnian(ready);
}

// The seller's details come back from the menu as entered, and take what was left out.
void TestNewcomer::correctTheSeller()
{
    QString shownName;
    QTimer::singleShot(0, m_mdi.get(), [&] {
        QWidget *window = QApplication::activeModalWidget();
        QVERIFY(window);
        QCOMPARE(window->objectName(), u"frmProdavac"_s);
        QCOMPARE(window->windowTitle(), u"Podaci o prodavcu"_s);
        QApplication::setActiveWindow(window);
        expectHelpAt(control(window, u"txtNaziv"_s), u"prodavac"_s);
        // Read before anything is saved, and kept because the window is gone by the time it is
        // compared.
        shownName = control<QLineEdit>(window, u"txtNaziv"_s)->text();
        fill(window, u"txtNemaPDV"_s, u"Obveznik PDV-a"_s);
        click(window, u"cmdSnimi"_s);
    });
    control<QAction>(m_mdi.get(), u"mnuProdavac"_s)->trigger();
    // Also proves that the window was shown: had the lambda not got this far, the name would still
    // be empty.
    QCOMPARE(shownName, u"Trgovina Đurđa"_s);
    QCOMPARE(takeMessages(), QStringList());
}

// The first article, by keyboard: Enter moves on, the price with VAT follows the net price.
// Its code 101 places it on the first button of category 1.
void TestNewcomer::enterTheArticle()
{
    control<QAction>(m_mdi.get(), u"mnuArtikli"_s)->trigger();
    QWidget *window = m_mdi->childWindow(u"frmArtikli"_s);
    QVERIFY(window);
    QApplication::setActiveWindow(m_mdi.get());
    auto *code = control<QLineEdit>(window, u"txtSifra"_s);
    code->setFocus();
    // Focus changes arrive through the event loop, so this retries instead of comparing once.
    QTRY_COMPARE(QApplication::focusWidget(), code);
    for (const auto &[field, text] : {std::pair{u"txtSifra"_s, u"101"_s},
                                      {u"txtNaziv"_s, u"Sok od jabuke"_s},
                                      {u"txtNabavka"_s, u"24"_s},
                                      {u"txtJM"_s, u"kom"_s},
                                      {u"txtPDV"_s, u"17"_s},
                                      {u"txtCijenaBezPDV"_s, u"2"_s}}) {
        auto *edit = control<QLineEdit>(window, field);
        // The list above follows the order in which Enter moves the focus. From the second field
        // on, this check proves that the previous Enter landed here.
        QCOMPARE(QApplication::focusWidget(), edit);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Net 2 with 17 % VAT: 2 × 1.17 = 2.34, shown with a decimal comma. Nothing was typed into
    // this field.
    QCOMPARE(control<QLineEdit>(window, u"txtCijenaSaPDV"_s)->text(), u"2,34"_s);
    // Asked before saving, so the entries also have to survive a visit to the manual.
    expectHelpAt(control(window, u"txtCijenaSaPDV"_s), u"katalog"_s);
    // The help window took the activation, so it is handed back to the main window before the
    // save.
    QApplication::setActiveWindow(m_mdi.get());
    click(window, u"cmdSnimi"_s);
    QCOMPARE(takeMessages(), QStringList());
    QCOMPARE(testdb::scalar(u"SELECT NazArt FROM Artikal WHERE SifArt = '101'"_s).toString(),
             u"Sok od jabuke"_s);
}

// The operator signs in with the code and the category button, sells two by code and
// prints the receipt.
void TestNewcomer::sellAndPrint()
{
    control<QAction>(m_mdi.get(), u"mnuZazo"_s)->trigger();
    QWidget *till = m_mdi->childWindow(u"frmZazo"_s);
    QVERIFY(till);
    QApplication::setActiveWindow(m_mdi.get());
    QCOMPARE(takeMessages(), QStringList());

    auto *category = control<QPushButton>(till, u"Command1"_s);
    // The category typed in the first-run window has to appear on the first button.
    QCOMPARE(category->text(), u"PIĆA"_s);
    auto *operatorCode = control<QLineEdit>(till, u"txtOperater"_s);
    operatorCode->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), operatorCode);
    QTest::keyClicks(operatorCode, u"7"_s);
    QTest::mouseClick(category, Qt::LeftButton);
    QCOMPARE(control<QLabel>(till, u"labelOperater"_s)->text(), u"Ana Šarić"_s);

    auto *code = control<QLineEdit>(till, u"txtSifra"_s);
    code->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), code);
    QTest::keyClicks(code, u"101"_s);
    QTest::keyClick(code, Qt::Key_Return);
    auto *quantity = control<QLineEdit>(till, u"txtKolicina"_s);
    QTRY_COMPARE(QApplication::focusWidget(), quantity);
    // Selected so that the typed 2 replaces any quantity already in the box instead of joining it.
    quantity->selectAll();
    QTest::keyClicks(quantity, u"2"_s);
    QTest::keyClick(quantity, Qt::Key_Return);
    // Two pieces at 2,34 make 4,68.
    QCOMPARE(control<QLabel>(till, u"Label11"_s)->text(), u"4,68"_s);

    expectHelpAt(control(till, u"txtSifra"_s), u"prodaja"_s);
    // The article lookup and the quantity keypad wait modally; F1 reaches them as well.
    for (const auto *opener : {u"cmdArtikal", u"Commandkol"}) {
        // Fresh for each opener; it stays empty if no modal window came up, which the check after
        // the click reports.
        QString dialog;
        QTimer::singleShot(0, m_mdi.get(), [&dialog] {
            QWidget *modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            dialog = modal->objectName();
            QVERIFY(QTest::qWaitForWindowActive(modal));
            // If nothing in the dialog has the focus, F1 goes to the dialog itself.
            expectHelpAt(QApplication::focusWidget() ? QApplication::focusWidget() : modal,
                         u"prodaja"_s);
            modal->close();
        });
        QTest::mouseClick(control<QPushButton>(till, QString::fromUtf16(opener)), Qt::LeftButton);
        QVERIFY2(!dialog.isEmpty(), qPrintable(QString::fromUtf16(opener)));
        // A dialog left open would block the print button clicked below.
        QVERIFY(!QApplication::activeModalWidget());
    }
    QApplication::setActiveWindow(m_mdi.get());
    QTest::mouseClick(control<QPushButton>(till, u"CmdStampa"_s), Qt::LeftButton);
    QCOMPARE(takeMessages(), QStringList());

    const QStringList receipt =
        printoutLines(zazo::AppSettings::store().value(u"files/receipt"_s).toString());
    const QString printed = receipt.join(u'\n');
    // On an empty list value(0) gives an empty string, so a missing receipt fails here without an
    // out-of-range access.
    QCOMPARE(receipt.value(0), u"Trgovina Đurđa"_s);
    for (const QString &expected :
         {u"Zenica"_s, u"Školska 3"_s, u"218765432109"_s, u"Obveznik PDV-a"_s, u"Sok od jabuke"_s,
          u"Ana Šarić"_s, u"4,68"_s})
        QVERIFY2(printed.contains(expected), qPrintable(expected + u" not in:\n"_s + printed));
    // The two pieces were sold in one entry, so they make one row and not two.
    QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Stavke"_s).toInt(), 1);
}

// The package's layout installed under a temporary root, run by a user whose home folder
// is empty: the default shop's folders (~/.local/share/zazo/Zazo) are all made, and the
// program goes on to the first-run window instead of a box about a missing folder.
void TestNewcomer::installedProgramMakesTheDefaultShop()
{
    QTemporaryDir root;
    QTemporaryDir home;
    QVERIFY(root.isValid() && home.isValid());
    const QString prefix = root.filePath(u"usr"_s);
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(ZAZO_CMAKE),
                  {u"--install"_s, QStringLiteral(ZAZO_BUILD_FOLDER), u"--prefix"_s, prefix});
    // Installing may take up to two minutes. With the channels merged, the message below carries
    // error output as well.
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitCode() == 0, install.readAll().constData());

    // These variables could point the program at folders outside the temporary home. With the XDG
    // ones unset, the standard falls back to paths under HOME.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &variable : {u"ZAZO_CONFIG"_s, u"XDG_CONFIG_HOME"_s, u"XDG_DATA_HOME"_s,
                                    u"XDG_CACHE_HOME"_s, u"XDG_RUNTIME_DIR"_s})
        environment.remove(variable);
    environment.insert(u"HOME"_s, home.path());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setWorkingDirectory(home.path());
    program.start(prefix + u"/bin/zazo"_s, {u"--new-shop"_s});
    QVERIFY(program.waitForStarted());
    const QString shop = home.filePath(u".local/share/zazo/Zazo/zazo.db"_s);
    // Also ends when the program exits, so a failed start is reported at once and not after 30
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(shop) || program.state() == QProcess::NotRunning,
                             30000);
    // The shop's schema is written before the first window; the program then waits for the
    // seller's details.
    QTest::qWait(500);
    // Taken before the kill, after which the program would count as stopped in any case.
    const bool running = program.state() == QProcess::Running;
    program.kill();
    // Waits until the process is really gone before its database is opened here and the temporary
    // folders are removed.
    program.waitForFinished();
    QVERIFY2(running, program.readAll().constData());
    zazo::ConnectionSettings made;
    made.driver = u"QSQLITE"_s;
    made.name = shop;
    // Opens under a name of its own, apart from the connection that the first test used.
    zazo::Connection::open(made, u"installed"_s);
    zazo::Connection::close(u"installed"_s);
}

QTEST_MAIN(TestNewcomer)
#include "tst_newcomer.moc"
