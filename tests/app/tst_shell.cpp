#include "app/childwindow.h"
#include "app/frmabout.h"
#include "app/frmmdi.h"
#include "app/windowregistry.h"
#include "data/settings.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;
using zazo::ChildWindow;
using zazo::FrmMDI;

namespace {

// Shared by the whole file because the recorders are built inside registered factories and cannot
// be handed a list by the test. init() empties it, so entries belong to the current row alone.
QStringList unloadLog;

// A working window that notes its unload steps, and whether the main window was still
// up while they ran.
class RecorderWindow : public ChildWindow
{
public:
    // The name is passed as object name and as caption, which is why the main window's title is
    // expected to end in "tstA" while tstA is open.
    RecorderWindow(const QString &name, QSize designSizeTwips)
        : ChildWindow(name, name, designSizeTwips)
    {}

protected:
    // Each run appends one entry, so a window unloaded twice shows up as a doubled name in the
    // log.
    void unloadSteps() override
    {
        // instance() is tested before it is used because the main window may be gone by now. If it
        // is gone or hidden, the entry gets a suffix, and every test that expects the plain name
        // fails.
        const bool mainShown = FrmMDI::instance() && FrmMDI::instance()->isVisible();
        unloadLog << (mainShown ? objectName() : objectName() + u" after the main window"_s);
    }
};

// The factory captures name and size by value, since it runs when a window is opened, long after
// this call has returned.
void registerRecorder(const QString &name, QSize designSizeTwips)
{
    zazo::registerChildWindow(
        name, [name, designSizeTwips] { return new RecorderWindow(name, designSizeTwips); });
}

// A working window in the MDI area is the direct child of its frame. The result is null if the
// parent is no QMdiSubWindow, so pass only windows that stand in the area.
QMdiSubWindow *frameOf(const ChildWindow *window)
{
    return qobject_cast<QMdiSubWindow *>(window->parentWidget());
}

// deleteLater() merely posts a DeferredDelete event, and processEvents() does not deliver it at
// this level. Sending just that type, with a null receiver, deletes the waiting objects at once
// without handling other events.
void deleteClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Qt Test finds the slots by name: a slot ending in _data fills the table for the test of the same
// name, which then runs once per row with init() and cleanup() around it.
class TestShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void menuBar();
    void menuItems_data();
    void menuItems();

    void childFillsClientArea_data();
    void childFillsClientArea();
    void reopeningUnloadsOnce();
    void openingAnotherUnloadsInListOrder();
    void closedFrameUnloadsOnce();
    void loadingBehindKeepsTheOthers();
    void tillOpensMaximised();
    void titleNamesTheWindowOnce();
    void placeholdersCarryTheirNames_data();
    void placeholdersCarryTheirNames();

    void closingUnloadsChildrenFirst_data();
    void closingUnloadsChildrenFirst();

    void aboutBox();
    void helpOnF1_data();
    void helpOnF1();

private:
    // Held by pointer so that closingUnloadsChildrenFirst() can destroy the window in mid-test;
    // the reset() in cleanup() then has nothing left to do.
    std::unique_ptr<FrmMDI> m_mdi;
    // Holds the settings file and the manual written by helpOnF1(). It outlives the single tests,
    // so files made for one row are still there in the next.
    QTemporaryDir m_dir;
};

// Runs once, before the first main window. Settings are pointed at a file in the temporary folder
// first, so that the windows built later work with that file.
void TestShell::initTestCase()
{
    QVERIFY(m_dir.isValid());
    zazo::AppSettings::initialise(m_dir.filePath(u"zazo.ini"_s));
    registerRecorder(u"tstA"_s, {6000, 4000});
    registerRecorder(u"tstB"_s, {6000, 4000});
    // A twip is 1/1440 inch, or 15 to the pixel at 96 dpi. This design is therefore about 100 by
    // 67 pixels and the next one about 2667 by 2000, one on each side of a usual client area.
    registerRecorder(u"tstSmall"_s, {1500, 1000});
    registerRecorder(u"tstLarge"_s, {40000, 30000});
    // The shell is tested without a database: the till stands in as an empty window.
    zazo::registerChildWindow(u"frmZazo"_s, [] {
        // Registered under the name that mnuZazo opens, so the menu tests reach it. The design
        // comes to 1253 by 659 pixels at 96 dpi. Being a plain ChildWindow, it leaves nothing in
        // unloadLog.
        return new ChildWindow(u"frmZazo"_s, u"Zazo"_s, {18795, 9885});
    });
}

void TestShell::init()
{
    unloadLog.clear();
    m_mdi = std::make_unique<FrmMDI>();
    m_mdi->showMaximized();
    // Tests ask for the focus widget and the active subwindow, which need an active main window.
    // Activation arrives through events, so the next line runs the event loop until it has
    // happened or the wait times out.
    QApplication::setActiveWindow(m_mdi.get());
    QVERIFY(QTest::qWaitForWindowActive(m_mdi.get()));
}

// Qt Test calls this after a failed test as well. The main window goes first, so that deletions
// posted while it is destroyed are carried out in the same round.
void TestShell::cleanup()
{
    m_mdi.reset();
    deleteClosedWindows();
}

void TestShell::menuBar()
{
    // RecorderWindow asks instance() whether the main window is up, so the log means something
    // only if this is the window made in init().
    QCOMPARE(FrmMDI::instance(), m_mdi.get());
    QCOMPARE(m_mdi->objectName(), u"frmMDI"_s);

    QStringList names;
    QStringList captions;
    const QList<QAction *> menus = m_mdi->menuBar()->actions();
    for (const QAction *menu : menus) {
        names << menu->objectName();
        captions << menu->text();
        QVERIFY(menu->menu());
        // The menu must share its action's name because menuItems() looks the QMenu up by it.
        QCOMPARE(menu->menu()->objectName(), menu->objectName());
    }
    QCOMPARE(names, (QStringList{u"mnuUnos"_s, u"mnuPromet"_s, u"mnuIzvjestaj"_s, u"mnuPomoc"_s}));
    QCOMPARE(captions, (QStringList{u"&Unos i Azuriranje"_s, u"&Prometni podaci"_s,
                                    u"&Izvjestaji"_s, u"Pomoc"_s}));
}

// The three lists of a row run in parallel: the third entry of mnuUnos is mnuProdavac, its caption
// the third caption, and its null string means no shortcut. An empty key sequence turns into an
// empty string, which compares equal to a null one.
void TestShell::menuItems_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("shortcuts");

    QTest::newRow("mnuUnos") << u"mnuUnos"_s
                             << QStringList{u"mnuArtikli"_s, u"mnuAzuriranje"_s, u"mnuProdavac"_s,
                                            u"mnuUvoz"_s,    u"mnuOvlasti"_s,    u"mnuNapusti"_s}
                             << QStringList{u"&Artikli"_s,
                                            u"&Azuriranje Baze"_s,
                                            u"Podaci o &prodavcu..."_s,
                                            u"&Uvoz stare baze..."_s,
                                            u"&Ovlasti..."_s,
                                            u"&Zatvori Program"_s}
                             << QStringList{u"Ctrl+A"_s, u"Ctrl+B"_s, QString(),
                                            QString(),   QString(),   u"Ctrl+Z"_s};
    QTest::newRow("mnuPromet") << u"mnuPromet"_s << QStringList{u"mnuZazo"_s, u"mnuPorezni"_s}
                               << QStringList{u"&Zazo"_s, u"Porezni &Racun"_s}
                               << QStringList{u"Ctrl+K"_s, u"Ctrl+R"_s};
    QTest::newRow("mnuIzvjestaj") << u"mnuIzvjestaj"_s << QStringList{u"mnuPregled"_s}
                                  << QStringList{u"&Pregled Prometa"_s} << QStringList{u"Ctrl+P"_s};
    QTest::newRow("mnuPomoc") << u"mnuPomoc"_s << QStringList{u"mnuUputstvo"_s, u"mnuHelpAbout"_s}
                              << QStringList{u"&Uputstvo (F1)"_s, u"&Aplikacija Vendrel"_s}
                              << QStringList{QString(), QString()};
}

void TestShell::menuItems()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, names);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, shortcuts);

    const auto *found = m_mdi->findChild<QMenu *>(menu);
    QVERIFY(found);
    QStringList seenNames;
    QStringList seenCaptions;
    QStringList seenShortcuts;
    // actions() includes separators, so one added to a menu would appear here as an entry with an
    // empty name and fail the comparison.
    const QList<QAction *> items = found->actions();
    for (const QAction *item : items) {
        seenNames << item->objectName();
        seenCaptions << item->text();
        // The portable form reads "Ctrl+A" on each platform and in each language, which the native
        // form does not.
        seenShortcuts << item->shortcut().toString(QKeySequence::PortableText);
    }
    QCOMPARE(seenNames, names);
    QCOMPARE(seenCaptions, captions);
    QCOMPARE(seenShortcuts, shortcuts);
}

void TestShell::childFillsClientArea_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("smaller than the client area") << u"tstSmall"_s;
    QTest::newRow("larger than the client area") << u"tstLarge"_s;
    QTest::newRow("the till") << u"frmZazo"_s;
}

void TestShell::childFillsClientArea()
{
    QFETCH(QString, name);

    ChildWindow *window = m_mdi->openChildWindow(name);
    QVERIFY(window);
    QCOMPARE(window->objectName(), name);
    QVERIFY(window->isVisible());
    // The viewport is measured, not the area, because the area's own frame and scroll bars lie
    // outside the space a working window can cover.
    const QSize client = m_mdi->mdiArea()->viewport()->size();
    if (name == u"tstLarge") {
        // A design that is not readable at the client area's size keeps a readable size:
        // it starts at the top left, covers the client area and the client area scrolls.
        QCOMPARE(frameOf(window)->pos(), QPoint(0, 0));
        // Just exceeding the client area is checked, since its size depends on the screen the test
        // runs on.
        QVERIFY(frameOf(window)->width() > client.width());
        QVERIFY(frameOf(window)->height() > client.height());
        // The scroll bars may not be shown until the events posted by placing the window have been
        // handled.
        QCoreApplication::processEvents();
        QVERIFY(m_mdi->mdiArea()->horizontalScrollBar()->isVisible());
        QVERIFY(m_mdi->mdiArea()->verticalScrollBar()->isVisible());
    } else {
        QCOMPARE(frameOf(window)->geometry(), QRect(QPoint(0, 0), client));
    }
    QCOMPARE(m_mdi->childWindow(name), window);
    QCOMPARE(m_mdi->mdiArea()->activeSubWindow(), frameOf(window));
}

// Opening a name that is already open replaces its window. The old one unloads during the call,
// but its deletion waits for the event loop, so a QPointer follows it.
void TestShell::reopeningUnloadsOnce()
{
    QPointer<ChildWindow> first = m_mdi->openChildWindow(u"tstA"_s);
    QVERIFY(first);
    ChildWindow *second = m_mdi->openChildWindow(u"tstA"_s);
    QVERIFY(second);
    QVERIFY(second != first.data());
    QCOMPARE(unloadLog, QStringList{u"tstA"_s});
    QCOMPARE(m_mdi->childWindows(), QList<ChildWindow *>{second});
    // The old window's destructor runs here at the latest; comparing the log once more afterwards
    // shows that it does not unload a second time.
    deleteClosedWindows();
    QVERIFY2(!first, "the unloaded window is gone");
    QCOMPARE(unloadLog, QStringList{u"tstA"_s});
}

void TestShell::openingAnotherUnloadsInListOrder()
{
    m_mdi->loadChildWindow(u"tstA"_s);
    m_mdi->loadChildWindow(u"tstB"_s);
    QCOMPARE(m_mdi->childWindows().size(), 2);

    // Loading adds windows beside each other, while opening unloads those already there, first
    // loaded first. The list goes from tstA, tstB to tstSmall alone, and the log reads tstA, tstB.
    ChildWindow *small = m_mdi->openChildWindow(u"tstSmall"_s);
    QCOMPARE(unloadLog, (QStringList{u"tstA"_s, u"tstB"_s}));
    QCOMPARE(m_mdi->childWindows(), QList<ChildWindow *>{small});
    // An unloaded window can no longer be looked up, even before deleteClosedWindows() has run.
    QCOMPARE(m_mdi->childWindow(u"tstA"_s), nullptr);
}

void TestShell::closedFrameUnloadsOnce()
{
    ChildWindow *window = m_mdi->openChildWindow(u"tstA"_s);
    QVERIFY(frameOf(window)->close());
    QCOMPARE(unloadLog, QStringList{u"tstA"_s});
    QVERIFY(m_mdi->childWindows().isEmpty());

    // Opening unloads whatever is still listed. tstA left the list when its frame closed, so the
    // log must not gain a second tstA.
    m_mdi->openChildWindow(u"tstB"_s);
    QCOMPARE(unloadLog, QStringList{u"tstA"_s});

    // A window closing itself takes its frame along.
    ChildWindow *b = m_mdi->childWindow(u"tstB"_s);
    b->close();
    QCOMPARE(unloadLog, (QStringList{u"tstA"_s, u"tstB"_s}));
    QVERIFY(m_mdi->mdiArea()->subWindowList().isEmpty());
}

void TestShell::loadingBehindKeepsTheOthers()
{
    ChildWindow *front = m_mdi->openChildWindow(u"tstA"_s);
    ChildWindow *behind = m_mdi->loadChildWindow(u"tstB"_s);
    QVERIFY(behind);
    QVERIFY(unloadLog.isEmpty());
    QCOMPARE(m_mdi->mdiArea()->activeSubWindow(), frameOf(front));
    // Loading a name that is already loaded hands back the same window, whereas openChildWindow()
    // would build a new one.
    QCOMPARE(m_mdi->loadChildWindow(u"tstB"_s), behind);
    QCOMPARE(m_mdi->childWindows(), (QList<ChildWindow *>{front, behind}));
}

void TestShell::tillOpensMaximised()
{
    QAction *mnuZazo = m_mdi->findChild<QAction *>(u"mnuZazo"_s);
    QVERIFY(mnuZazo);
    mnuZazo->trigger();
    // A QPointer, because the second trigger replaces this window and may delete it.
    QPointer<ChildWindow> till = m_mdi->childWindow(u"frmZazo"_s);
    QVERIFY(till);
    QVERIFY(frameOf(till)->isMaximized());

    mnuZazo->trigger();
    ChildWindow *fresh = m_mdi->childWindow(u"frmZazo"_s);
    QVERIFY(fresh);
    QVERIFY(fresh != till.data());
    // The old till may be deleted already or be unloaded and waiting for deletion; both are
    // accepted.
    QVERIFY(!till || till->isUnloaded());
    QVERIFY(frameOf(fresh)->isMaximized());
    QCOMPARE(m_mdi->childWindows().size(), 1);
}

// The main window's title names the program once and then the working window.
void TestShell::titleNamesTheWindowOnce()
{
    QCOMPARE(m_mdi->windowTitle(), u"Zazo"_s);
    m_mdi->findChild<QAction *>(u"mnuZazo"_s)->trigger();
    // The title follows the active window through events, so it is polled. The till's caption
    // equals the program's name, and both parts must still appear.
    QTRY_COMPARE(m_mdi->windowTitle(), u"Zazo — Zazo"_s);
    m_mdi->openChildWindow(u"tstA"_s);
    QTRY_COMPARE(m_mdi->windowTitle(), u"Zazo — tstA"_s);
    // Qt itself works a maximised subwindow's title into that of the main window, so this is where
    // tstA could be named twice.
    frameOf(m_mdi->childWindow(u"tstA"_s))->showMaximized();
    QTRY_COMPARE(m_mdi->windowTitle(), u"Zazo — tstA"_s);
    m_mdi->unloadChildWindows();
    deleteClosedWindows();
    QTRY_COMPARE(m_mdi->windowTitle(), u"Zazo"_s);
}

void TestShell::placeholdersCarryTheirNames_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");

    QTest::newRow("articles") << u"mnuArtikli"_s << u"frmArtikli"_s << u"Artikli"_s;
    QTest::newRow("maintenance") << u"mnuAzuriranje"_s << u"frmAzuriranje"_s
                                 << u"Azuriranje baze"_s;
    QTest::newRow("till") << u"mnuZazo"_s << u"frmZazo"_s << u"Zazo"_s;
    QTest::newRow("reports") << u"mnuPregled"_s << u"frmIzvjestaj"_s << u"Izvjestaj"_s;
}

void TestShell::placeholdersCarryTheirNames()
{
    QFETCH(QString, item);
    QFETCH(QString, name);
    QFETCH(QString, caption);

    // A recorder is opened first so that the log shows the menu item unloading it, just as
    // openChildWindow() does.
    m_mdi->openChildWindow(u"tstA"_s);
    m_mdi->findChild<QAction *>(item)->trigger();
    QCOMPARE(unloadLog, QStringList{u"tstA"_s});
    ChildWindow *window = m_mdi->childWindow(name);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), caption);
    QCOMPARE(m_mdi->childWindows(), QList<ChildWindow *>{window});
}

void TestShell::closingUnloadsChildrenFirst_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("Zatvori Program") << true;
    QTest::newRow("close box") << false;
}

void TestShell::closingUnloadsChildrenFirst()
{
    QFETCH(bool, byMenu);

    // Both are loaded, not opened, since opening the second would unload the first before the main
    // window closes.
    m_mdi->loadChildWindow(u"tstA"_s);
    m_mdi->loadChildWindow(u"tstB"_s);
    if (byMenu)
        m_mdi->findChild<QAction *>(u"mnuNapusti"_s)->trigger();
    else
        QVERIFY(m_mdi->close());

    QVERIFY(!m_mdi->isVisible());
    // Plain names prove that both windows unloaded while the main window was still visible;
    // otherwise the recorder would have added its suffix.
    QCOMPARE(unloadLog, (QStringList{u"tstA"_s, u"tstB"_s}));
    // Destroying the main window must not unload its children again, hence the same comparison
    // twice.
    m_mdi.reset();
    QCOMPARE(unloadLog, (QStringList{u"tstA"_s, u"tstB"_s}));
}

void TestShell::aboutBox()
{
    QStringList texts;
    QString title;
    QString titleFont;
    QWidget *owner = nullptr;
    // trigger() returns only when the box has closed, so this has to be queued first and runs in
    // the box's own event loop. Capturing locals by reference works because they outlive that
    // loop.
    QTimer::singleShot(0, m_mdi.get(), [&] {
        auto *about = qobject_cast<zazo::FrmAbout *>(QApplication::activeModalWidget());
        if (!about)
            return;
        owner = about->parentWidget();
        title = about->windowTitle();
        for (const char *name : {"lblTitle", "lblVersion", "lblDescript", "lblUputstvo"}) {
            const auto *label = about->findChild<QLabel *>(QLatin1StringView(name));
            // A missing label adds an empty string, so the other texts keep their places and the
            // comparison shows which one is absent.
            texts << (label ? label->text() : QString());
        }
        const auto *lblTitle = about->findChild<QLabel *>(u"lblTitle"_s);
        // family() gives the family asked for, not the one the system substitutes, so this holds
        // on machines without Tahoma.
        titleFont =
            lblTitle->font().family() + u' ' + QString::number(lblTitle->font().pointSize());
        about->findChild<QPushButton *>(u"cmdOK"_s)->click();
    });
    m_mdi->findChild<QAction *>(u"mnuHelpAbout"_s)->trigger();

    QCOMPARE(owner, m_mdi.get());
    QCOMPARE(title, u"Aplikacija za POS sisteme"_s);
    QCOMPARE(texts, (QStringList{
                        u"Program za POS kase u trgovinama"_s, u"Verzija programa 1.5"_s,
                        u"Aplikacija za POS sisteme namijenjena je svima koji se bave usluznom "
                        u"djelatnoscu i prodajom."_s,
                        u"Pritiskom na tipku F1 na tastaturi otvarate Uputstvo (Help meni) "
                        u"koje vas vodi korak po korak ili koristite Uputstvo u HTML formatu."_s}));
    QCOMPARE(titleFont, u"Tahoma 12"_s);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestShell::helpOnF1_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("window");  // the working window open, if any
    QTest::addColumn<QString>("section"); // where the manual opens
    QTest::newRow("contents over an empty main window") << true << QString() << u"sadrzaj"_s;
    QTest::newRow("the till's section") << true << u"frmZazo"_s << u"prodaja"_s;
    QTest::newRow("manual missing") << false << u"frmZazo"_s << QString();
}

void TestShell::helpOnF1()
{
    QFETCH(bool, exists);
    QFETCH(QString, window);
    QFETCH(QString, section);

    const QString help = m_dir.filePath(u"uputstvo.html"_s);
    // The folder is shared by the rows, so the manual written by an earlier one must go before the
    // row that expects none.
    QFile::remove(help);
    if (exists) {
        QFile file(help);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The ids are the sections the rows expect as the fragment of the opened address. The file
        // is closed at the end of this block, so its content is on disk before the browser reads
        // it.
        file.write("<html><body><h1 id=\"sadrzaj\">Sadrzaj</h1>"
                   "<h2 id=\"prodaja\">Prodaja na kasi</h2></body></html>");
    }
    zazo::AppSettings::store().setValue(u"files/help"_s, help);
    if (!window.isEmpty())
        QVERIFY(m_mdi->openChildWindow(window));

    QStringList messages;
    // Only the row without a manual brings up a message box; in the others this finds no modal
    // message box and leaves the list empty.
    QTimer::singleShot(0, m_mdi.get(), [&messages] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            messages << box->text();
            box->accept();
        }
    });
    // The key goes where a user's would, to the focused widget, or to the main window if nothing
    // has the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_mdi.get(),
                    Qt::Key_F1);

    auto *manual = m_mdi->findChild<QWidget *>(u"frmUputstvo"_s);
    if (!exists) {
        QVERIFY(!manual);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith(u"Uputstvo nije pronađeno:\n"_s + help),
                 qPrintable(messages[0]));
        return;
    }
    QVERIFY(manual);
    QVERIFY(manual->isVisible());
    auto *browser = manual->findChild<QTextBrowser *>(u"txtUputstvo"_s);
    // The source is one address made of file and section, such as uputstvo.html#prodaja.
    // toLocalFile() leaves the section out, so the two are compared apart.
    QCOMPARE(browser->source().toLocalFile(), help);
    QCOMPARE(browser->source().fragment(), section);
    QVERIFY(browser->toPlainText().contains(u"Prodaja na kasi"_s));

    // Escape closes the manual, from wherever its focus stands.
    QApplication::setActiveWindow(manual);
    QVERIFY(QTest::qWaitForWindowActive(manual));
    // Closing may delete the manual or just hide it. The QPointer turns null in the first case, so
    // the check below does not touch a dead window.
    QPointer<QWidget> open(manual);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : manual,
                    Qt::Key_Escape);
    QTRY_VERIFY(!open || !open->isVisible());
}

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
