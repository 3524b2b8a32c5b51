#include "app/frmmdi.h"

#include "app/childwindow.h"
#include "app/filedialogs.h"
#include "app/frmabout.h"
#include "app/frmnovaprodavnica.h"
#include "app/frmovlasti.h"
#include "app/frmprodavac.h"
#include "app/frmuputstvo.h"
#include "app/managergate.h"
#include "app/messages.h"
#include "app/toolkit.h"
#include "app/windowregistry.h"
#include "data/connection.h"
#include "data/failure.h"
#include "data/mdbimport.h"
#include "data/settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QIcon>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

namespace zazo {

namespace {

FrmMDI *theMainWindow = nullptr;

QMenu *addMenu(QMenuBar *bar, const QString &caption, const char *name)
{
    QMenu *menu = bar->addMenu(caption);
    menu->setObjectName(QLatin1StringView(name));
    menu->menuAction()->setObjectName(QLatin1StringView(name));
    return menu;
}

QAction *addItem(QMenu *menu, const QString &caption, const char *name,
                 const QKeySequence &shortcut = {})
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QLatin1StringView(name));
    item->setShortcut(shortcut);
    return item;
}

} // namespace

FrmMDI::FrmMDI(QWidget *parent)
    : QMainWindow(parent)
    , m_mdiArea(new QMdiArea(this))
{
    theMainWindow = this;
    setObjectName(QStringLiteral("frmMDI"));
    setWindowTitle(applicationTitle());
    setWindowIcon(programIcon());
    resizeInTwips(this, 10095, 5955);

    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    m_mdiArea->setBackground(palette().color(QPalette::ToolTipBase));
    // A window whose design does not fit the screen at a readable size scrolls.
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);

    buildMenu();
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &FrmMDI::showTitle);
    // The line stands from the start, so a working window keeps its room when it speaks.
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    help->setContext(Qt::ApplicationShortcut);
    connect(help, &QShortcut::activated, this, &FrmMDI::showHelp);
    // A modal dialog (a lookup, a keypad, a file chooser) holds the shortcut off; F1 pressed
    // there reaches this filter instead.
    qApp->installEventFilter(this);
}

FrmMDI::~FrmMDI()
{
    // A main window deleted without being closed still unloads its children first, while
    // they are whole.
    unloadChildWindows();
    if (theMainWindow == this)
        theMainWindow = nullptr;
}

FrmMDI *FrmMDI::instance()
{
    return theMainWindow;
}

// The shortcuts are the ones the cashiers know, Ctrl+Z and Ctrl+A among them. A focused
// text box keeps its own editing keys (undo, select all) as Qt's text controls claim them
// before any shortcut; everywhere else the menu takes them.
void FrmMDI::buildMenu()
{
    QMenuBar *bar = menuBar();

    QMenu *mnuUnos = addMenu(bar, QStringLiteral("&Unos i Azuriranje"), "mnuUnos");
    connect(addItem(mnuUnos, QStringLiteral("&Artikli"), "mnuArtikli",
                    QKeySequence(Qt::CTRL | Qt::Key_A)),
            &QAction::triggered, this, &FrmMDI::mnuArtikli_Click);
    connect(addItem(mnuUnos, QStringLiteral("&Azuriranje Baze"), "mnuAzuriranje",
                    QKeySequence(Qt::CTRL | Qt::Key_B)),
            &QAction::triggered, this, &FrmMDI::mnuAzuriranje_Click);
    connect(addItem(mnuUnos, QStringLiteral("Podaci o &prodavcu..."), "mnuProdavac"),
            &QAction::triggered, this, &FrmMDI::mnuProdavac_Click);
    connect(addItem(mnuUnos, QStringLiteral("&Uvoz stare baze..."), "mnuUvoz"), &QAction::triggered,
            this, &FrmMDI::mnuUvoz_Click);
    connect(addItem(mnuUnos, QStringLiteral("&Ovlasti..."), "mnuOvlasti"), &QAction::triggered,
            this, &FrmMDI::mnuOvlasti_Click);
    connect(addItem(mnuUnos, QStringLiteral("&Zatvori Program"), "mnuNapusti",
                    QKeySequence(Qt::CTRL | Qt::Key_Z)),
            &QAction::triggered, this, &FrmMDI::mnuNapusti_Click);

    QMenu *mnuPromet = addMenu(bar, QStringLiteral("&Prometni podaci"), "mnuPromet");
    connect(
        addItem(mnuPromet, QStringLiteral("&Zazo"), "mnuZazo", QKeySequence(Qt::CTRL | Qt::Key_K)),
        &QAction::triggered, this, &FrmMDI::mnuZazo_Click);
    connect(addItem(mnuPromet, QStringLiteral("Porezni &Racun"), "mnuPorezni",
                    QKeySequence(Qt::CTRL | Qt::Key_R)),
            &QAction::triggered, this, &FrmMDI::mnuPorezni_Click);

    QMenu *mnuIzvjestaj = addMenu(bar, QStringLiteral("&Izvjestaji"), "mnuIzvjestaj");
    connect(addItem(mnuIzvjestaj, QStringLiteral("&Pregled Prometa"), "mnuPregled",
                    QKeySequence(Qt::CTRL | Qt::Key_P)),
            &QAction::triggered, this, &FrmMDI::mnuPregled_Click);

    QMenu *mnuPomoc = addMenu(bar, QStringLiteral("Pomoc"), "mnuPomoc");
    connect(addItem(mnuPomoc, QStringLiteral("&Uputstvo (F1)"), "mnuUputstvo"), &QAction::triggered,
            this, &FrmMDI::showHelp);
    connect(addItem(mnuPomoc, QStringLiteral("&Aplikacija Vendrel"), "mnuHelpAbout"),
            &QAction::triggered, this, &FrmMDI::mnuHelpAbout_Click);
}

ChildWindow *FrmMDI::openChildWindow(const QString &windowName)
{
    unloadChildWindows();
    ChildWindow *window = placeChildWindow(windowName);
    if (window)
        m_mdiArea->setActiveSubWindow(frameOf(window));
    return window;
}

ChildWindow *FrmMDI::loadChildWindow(const QString &windowName)
{
    if (ChildWindow *loaded = childWindow(windowName))
        return loaded;
    QMdiSubWindow *active = m_mdiArea->activeSubWindow();
    ChildWindow *window = placeChildWindow(windowName);
    if (window && active)
        m_mdiArea->setActiveSubWindow(active);
    return window;
}

ChildWindow *FrmMDI::placeChildWindow(const QString &windowName)
{
    ChildWindow *window = createChildWindow(windowName);
    if (!window)
        return nullptr;
    const Qt::WindowFlags flags =
        window->isBorderless() ? Qt::FramelessWindowHint : Qt::WindowFlags();
    QMdiSubWindow *frame = m_mdiArea->addSubWindow(window, flags);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowIcon(window->windowIcon());
    // Whatever its design size, a child starts at the top left and fills the client area.
    frame->setGeometry(QRect(QPoint(0, 0), m_mdiArea->viewport()->size()));
    frame->show();
    return window;
}

QMdiSubWindow *FrmMDI::frameOf(const ChildWindow *window) const
{
    return qobject_cast<QMdiSubWindow *>(window->parentWidget());
}

ChildWindow *FrmMDI::childWindow(const QString &windowName) const
{
    const QList<ChildWindow *> loaded = childWindows();
    for (ChildWindow *window : loaded) {
        if (window->objectName() == windowName)
            return window;
    }
    return nullptr;
}

QList<ChildWindow *> FrmMDI::childWindows() const
{
    QList<ChildWindow *> loaded;
    const QList<QMdiSubWindow *> frames = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *frame : frames) {
        auto *window = qobject_cast<ChildWindow *>(frame->widget());
        if (window && !window->isUnloaded())
            loaded.append(window);
    }
    return loaded;
}

void FrmMDI::unloadChildWindows()
{
    const QList<ChildWindow *> loaded = childWindows();
    for (ChildWindow *window : loaded)
        window->close();
}

void FrmMDI::showFillingScreen()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    showMaximized();
}

void FrmMDI::showHelp()
{
    // The working window's section, also when the focus is on its frame or the menu; a
    // window of its own (a report preview) answers for itself.
    QWidget *from = QApplication::focusWidget();
    const QMdiSubWindow *active = m_mdiArea->activeSubWindow();
    const bool inMainWindow = !from || from->window() == this;
    if (active && inMainWindow && !(from && active->widget()->isAncestorOf(from)))
        from = active->widget();
    showHelpFor(from ? from : this);
}

bool FrmMDI::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_F1)
        return QMainWindow::eventFilter(watched, event);
    QWidget *modal = QApplication::activeModalWidget();
    QWidget *focus = QApplication::focusWidget();
    QWidget *from = focus && modal && modal->isAncestorOf(focus) ? focus : modal;
    // The key passes the focused control, then each of its parents: it is answered once.
    if (!modal || watched != from)
        return QMainWindow::eventFilter(watched, event);
    showHelpFor(from);
    return true;
}

// The title names the program once, then the working window: "Zazo — Artikli". The client
// area would write "Zazo - [Artikli]" over it while a child is maximised.
void FrmMDI::showTitle()
{
    QString title = applicationTitle();
    const QMdiSubWindow *current = m_mdiArea->currentSubWindow();
    if (current && current->widget() && !current->widget()->windowTitle().isEmpty())
        title += u" — " + current->widget()->windowTitle();
    if (windowTitle() != title)
        setWindowTitle(title);
}

void FrmMDI::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange)
        showTitle();
}

void FrmMDI::closeEvent(QCloseEvent *event)
{
    unloadChildWindows();
    event->accept();
}

void FrmMDI::mnuArtikli_Click()
{
    if (managerAllows(this, QStringLiteral("frmArtikli")))
        openChildWindow(QStringLiteral("frmArtikli"));
}

void FrmMDI::mnuAzuriranje_Click()
{
    if (managerAllows(this, QStringLiteral("frmAzuriranje")))
        openChildWindow(QStringLiteral("frmAzuriranje"));
}

// Brings over a shop's old Access database. The working windows are unloaded first, as
// they hold numbers and rows read from the database that the import replaces. The file
// is read and written on a worker thread with a connection of its own, so the window
// stays responsive and shows the rows read; a cancel kills the reader and rolls the
// import back.
void FrmMDI::mnuUvoz_Click()
{
    const QString title = QStringLiteral("Uvoz stare baze");
    if (!managerAllows(this, QStringLiteral("mnuUvoz")))
        return;
    const QString file = chooseFileToOpen(this, title, QString(),
                                          QStringLiteral("Access baza (*.mdb);;Sve datoteke (*)"));
    if (file.isEmpty())
        return;
    unloadChildWindows();
    const QSqlDatabase db = prepareConnection();
    bool replace = false;
    try {
        const ImportTotals now = readTotals(db);
        replace = holdsTillData(now);
        if (replace &&
            QMessageBox::question(
                this, title,
                u"Baza programa vec ima podatke (artikala: " + QString::number(now.articles) +
                    u", stavki: " + QString::number(now.lines) + u", prodavaca: " +
                    QString::number(now.sellers) +
                    u").\nZamijeniti ih podacima stare baze? Stari podaci se brisu tek kad "
                    u"uvoz uspije.",
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
    } catch (const Failure &failure) {
        reportError(this, failure);
        return;
    }

    QProgressDialog progress(u"Citanje datoteke " + file, QStringLiteral("Prekini"), 0, 0, this);
    progress.setObjectName(QStringLiteral("prgUvoz"));
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    std::atomic_bool cancel = false;
    connect(&progress, &QProgressDialog::canceled, &progress, [&] {
        cancel = true;
        progress.setLabelText(QStringLiteral("Uvoz se prekida..."));
    });

    std::optional<ImportResult> result;
    std::optional<Failure> failure;
    const auto report = [&progress](const QString &table, qint64 rows) {
        QMetaObject::invokeMethod(
            &progress,
            [&progress, table, rows] {
                if (!progress.wasCanceled())
                    progress.setLabelText(u"Uvoz: tabela " + table + u", procitano redova: " +
                                          QString::number(rows));
            },
            Qt::QueuedConnection);
    };
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            const ThreadConnection connection(db);
            result = importAccessFile(file, connection.database(), replace, report, &cancel);
        } catch (const Failure &error) {
            failure = error;
        } catch (const Cancelled &) {
        }
    }));
    QEventLoop waiting;
    connect(worker.get(), &QThread::finished, &waiting, &QEventLoop::quit);
    worker->start();
    progress.show();
    waiting.exec();
    progress.hide();

    if (result) {
        showMessage(this, u"Uvoz zavrsen.\n\n" + result->summary(), title);
    } else if (failure) {
        // The description names the table, row and column at fault; the error table's
        // general text for the code would not.
        showMessage(
            this, u"Uvoz nije uspio, baza programa nije promijenjena.\n\n" + failure->description(),
            title);
    } else {
        showMessage(this, QStringLiteral("Uvoz je prekinut, baza programa nije promijenjena."),
                    title);
    }
}

void FrmMDI::mnuProdavac_Click()
{
    if (!managerAllows(this, QStringLiteral("frmProdavac")))
        return;
    FrmProdavac seller(this);
    seller.exec();
}

void FrmMDI::mnuOvlasti_Click()
{
    if (!managerAllows(this, QStringLiteral("frmOvlasti")))
        return;
    FrmOvlasti access(this);
    access.exec();
}

void FrmMDI::setUpNewShop()
{
    FrmNovaProdavnica setup(this);
    setup.exec();
}

void FrmMDI::mnuNapusti_Click()
{
    close();
}

void FrmMDI::mnuZazo_Click()
{
    if (ChildWindow *till = openChildWindow(QStringLiteral("frmZazo")))
        frameOf(till)->showMaximized();
}

void FrmMDI::mnuPorezni_Click()
{
    if (managerAllows(this, QStringLiteral("FrmPorezni")))
        openChildWindow(QStringLiteral("FrmPorezni"));
}

void FrmMDI::mnuPregled_Click()
{
    if (managerAllows(this, QStringLiteral("frmIzvjestaj")))
        openChildWindow(QStringLiteral("frmIzvjestaj"));
}

void FrmMDI::mnuHelpAbout_Click()
{
    FrmAbout about(this);
    about.exec();
}

} // namespace zazo
