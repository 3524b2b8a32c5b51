/*
 * Runs three bulk updates of the article counters from buttons and reports their failures. The two
 * zeroings ask through zeroingConfirmed and then work directly on the window's thread and
 * connection. The recompute starts a worker thread with a connection of its own; the worker
 * touches no widget but queues calls to showRecomputeProgress and recomputeFinished on the
 * window's thread. Cancelling goes the other way, through an atomic flag that the progress dialog
 * or the destructor sets and the worker reads after each piece.
 */
#include "maintenance/frmazuriranje.h"

#include "access/access.h"
#include "app/messages.h"
#include "app/toolkit.h"
#include "data/connection.h"
#include "data/failure.h"
#include "maintenance/stockcounters.h"

#include <QGroupBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>

namespace zazo {

namespace {

QFont arial(double points, bool bold = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption, int left, int top)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFont(arial(9.75));
    placeInTwips(b, left, top, 1200, 660);
    return b;
}

} // namespace

FrmAzuriranje::FrmAzuriranje(QWidget *parent)
    : ChildWindow(QStringLiteral("frmAzuriranje"), QStringLiteral("Azuriranje baze"), {10635, 8235},
                  parent)
    , m_db(prepareConnection())
{
    auto *frame = new QGroupBox(QStringLiteral("Azuriranje baze"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFont(arial(12, true));
    frame->setStyleSheet(QStringLiteral("QGroupBox::title { color: palette(highlight); }"));
    placeInTwips(frame, 4890, 795, 5505, 4275);
    m_cmdPromet =
        button(frame, QStringLiteral("cmdPromet"), QStringLiteral("Azuriranje prometa"), 225, 1665);
    auto *cmdInventura = button(frame, QStringLiteral("cmdInventura"),
                                QStringLiteral("Nuliranje Inventure"), 2235, 1665);
    auto *cmdZaduzenje = button(frame, QStringLiteral("cmdZaduzenje"),
                                QStringLiteral("Nuliranje zaduzenja"), 4065, 1635);
    auto *cmdZatvori =
        button(this, QStringLiteral("cmdZatvori"), QStringLiteral("&Zatvori"), 7215, 5355);

    connect(m_cmdPromet, &QPushButton::clicked, this, &FrmAzuriranje::cmdPromet_Click);
    connect(cmdInventura, &QPushButton::clicked, this, &FrmAzuriranje::cmdInventura_Click);
    connect(cmdZaduzenje, &QPushButton::clicked, this, &FrmAzuriranje::cmdZaduzenje_Click);
    connect(cmdZatvori, &QPushButton::clicked, this, &FrmAzuriranje::close);
}

FrmAzuriranje::~FrmAzuriranje()
{
    if (!m_recompute)
        return;
    // The worker reads the flag only between pieces, so wait() can block until the current piece
    // ends. The worker has to end first: its lambdas use this, and destroying a running QThread
    // aborts the program.
    m_cancelled->store(true);
    m_recompute->wait();
}

bool FrmAzuriranje::isRecomputing() const
{
    // The pointer is cleared in recomputeFinished, so this stays true until that queued call has
    // run, even if the thread has already ended.
    return m_recompute != nullptr;
}

// The recompute runs once per opening of the window, failed or not. It reads every line
// of the shop, so it runs on a thread of its own over its own connection while the window
// shows how far it is; "Odustani" rolls it back and leaves the quantities as they were.
void FrmAzuriranje::cmdPromet_Click()
{
    m_cmdPromet->hide();
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    m_progress = new QProgressDialog(QStringLiteral("Azuriranje prometa..."),
                                     QStringLiteral("Odustani"), 0, 100, this);
    m_progress->setObjectName(QStringLiteral("prgPromet"));
    m_progress->setWindowTitle(QStringLiteral("Azuriranje baze"));
    m_progress->setWindowModality(Qt::WindowModal);
    // The last piece reports 1.0, shown as 100, before the transaction commits. With auto-close
    // and auto-reset on, the dialog would vanish at that point while the worker is still busy.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setValue(0);
    m_progress->show();
    connect(m_progress, &QProgressDialog::canceled, this,
            [cancelled = m_cancelled] { cancelled->store(true); });
    // settingsOf(m_db) is evaluated here, on the window's thread. The worker gets only the
    // settings, since a Qt database connection may be used only in the thread that created it.
    m_recompute.reset(QThread::create([this, settings = settingsOf(m_db), cancelled = m_cancelled] {
        const QString name = QStringLiteral("zazo_recompute");
        std::optional<Failure> failure;
        try {
            Connection::open(settings, name);
            stock::recomputeSold(
                QSqlDatabase::database(name, false), [this, cancelled](double done) {
                    QMetaObject::invokeMethod(
                        this, [this, done] { showRecomputeProgress(done); }, Qt::QueuedConnection);
                    // False makes recomputeSold return without committing. That is no Failure, so
                    // a cancelled run ends without a message. A cancel after the last piece's call
                    // comes too late and the result is stored.
                    return !cancelled->load();
                });
        } catch (const Failure &caught) {
            failure = caught;
        }
        Connection::close(name);
        QMetaObject::invokeMethod(
            this, [this, failure] { recomputeFinished(failure); }, Qt::QueuedConnection);
    }));
    m_recompute->start();
}

void FrmAzuriranje::showRecomputeProgress(double done)
{
    // 5000 articles make pieces of 2000, 2000 and 1000, so done is 1/3, 2/3 and 1 and the bar
    // shows 33, 66 and 100; the cast drops the fraction.
    if (m_progress)
        m_progress->setValue(static_cast<int>(done * 100.0));
}

void FrmAzuriranje::recomputeFinished(const std::optional<Failure> &failure)
{
    // This call was queued from inside the worker, which may not have returned yet; the QThread
    // may be deleted only once it has.
    m_recompute->wait();
    m_recompute.reset();
    delete m_progress;
    m_progress = nullptr;
    if (failure)
        reportError(this, *failure);
}

void FrmAzuriranje::cmdInventura_Click()
{
    if (zeroingConfirmed(QStringLiteral("Inventura"), QStringLiteral("Nuliranje Inventure"),
                         QStringLiteral("inventura")))
        run(stock::zeroCounted);
}

void FrmAzuriranje::cmdZaduzenje_Click()
{
    if (zeroingConfirmed(QStringLiteral("Zaduzenje"), QStringLiteral("Nuliranje zaduzenja"),
                         QStringLiteral("zaduženje")))
        run(stock::zeroIntake);
}

// Where the shop protects its data, a zeroing asks first and says how many articles it
// changes; No is the answer an Enter gives.
bool FrmAzuriranje::zeroingConfirmed(const QString &column, const QString &title,
                                     const QString &what)
{
    try {
        if (!access::wipesAsk(m_db))
            return true;
        // Values that are null or already 0 are not counted: for 5, 0 and null the question says
        // 1.
        const int articles = stock::articlesToZero(m_db, column);
        return askYesNo(this,
                        title + u": " + what + u" postaje 0 kod " + QString::number(articles) +
                            u" artikala. Stare vrijednosti ostaju zapisane u dnevniku.\n\n"
                            u"Nastaviti?",
                        title);
    } catch (const Failure &failure) {
        // Without a count there is no consent: the caller gets false and zeroes nothing.
        reportError(this, failure);
        return false;
    }
}

void FrmAzuriranje::run(void (*operation)(const QSqlDatabase &))
{
    try {
        operation(m_db);
    } catch (const Failure &failure) {
        reportError(this, failure);
    }
}

} // namespace zazo
