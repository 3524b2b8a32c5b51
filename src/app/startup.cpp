/*
 * Opens the shop's database at start-up and keeps asking the user what to do until it opens or the
 * user quits. openShopDatabase loops: it opens or creates the database, then gives keys to
 * articles that lack them, and a Failure from either step goes to askAbout, whose Choice steers
 * the next pass. The connection passed in is changed along the way, so the caller ends up with the
 * database that was really opened.
 */
#include "app/startup.h"

#include "app/filedialogs.h"
#include "app/messages.h"
#include "data/backgroundwork.h"
#include "data/connection.h"
#include "data/databasefile.h"
#include "data/failure.h"
#include "data/outsidekeys.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

namespace zazo {

namespace {

enum class Choice { OtherFile, NewShop, TryAgain, Quit };

// The server named as the user knows it from the settings: its address and port, the
// database and the user.
QString serverText(const ConnectionSettings &connection)
{
    // With no host, port 5432, database "zazo" and user "kasa" the text reads: Server baze
    // podataka localhost:5432 (baza „zazo“, korisnik „kasa“).
    QString server = connection.host.isEmpty() ? QStringLiteral("localhost") : connection.host;
    if (connection.port > 0)
        server += u':' + QString::number(connection.port);
    QString text = u"Server baze podataka " + server + u" (baza „" + connection.name + u"“";
    if (!connection.user.isEmpty())
        text += u", korisnik „" + connection.user + u"“";
    return text + u')';
}

QString failureText(const Failure &failure, const ConnectionSettings &connection)
{
    // A missing or foreign database has a text of its own even on a server; what is left for a
    // server is taken as no answer or a refused connection.
    const qint32 code = failure.code();
    if (connection.driver == u"QSQLITE" || code == FailureCode::FileNotFound ||
        code == FailureCode::UnrecognizedDatabase)
        return databaseFailureText(failure);
    return serverText(connection) +
           u" nije odgovorio ili je odbio vezu. Provjerite da li server radi i da li je mreža "
           u"do njega u redu, pa pokušajte ponovo.\n\nTehnički podaci: " +
           failure.description();
}

QPushButton *addQuit(QMessageBox &box)
{
    QPushButton *quit = box.addButton(QStringLiteral("Izađi"), QMessageBox::RejectRole);
    quit->setObjectName(QStringLiteral("cmdIzlaz"));
    // Esc and the window's close button then count as "Izađi", so every way out of the box is an
    // answer.
    box.setEscapeButton(quit);
    return quit;
}

// The buttons follow from the failure: a missing file offers another file, a new shop and quit; a
// missing database on a server a new shop and quit; a server that does not answer a retry and
// quit. A pointer left null means the button was not offered.
Choice askAbout(const Failure &failure, const ConnectionSettings &connection)
{
    const bool missing = failure.code() == FailureCode::FileNotFound;
    const bool file = connection.driver == u"QSQLITE";
    const bool serverAway =
        !file && !missing && failure.code() != FailureCode::UnrecognizedDatabase;
    QString text = failureText(failure, connection);
    if (missing)
        text += file ? QStringLiteral("\n\nIzaberite drugu datoteku, napravite novu prodavnicu u "
                                      "ovoj datoteci ili izađite iz programa.")
                     : QStringLiteral("\n\nNapravite novu prodavnicu u ovoj bazi ili izađite "
                                      "iz programa.");
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::NoButton);
    box.setObjectName(QStringLiteral("msgBaza"));
    QPushButton *other = nullptr;
    if (file) {
        other = box.addButton(QStringLiteral("Izaberi drugu datoteku..."), QMessageBox::AcceptRole);
        other->setObjectName(QStringLiteral("cmdDrugaBaza"));
    }
    QPushButton *newShop = nullptr;
    if (missing) {
        newShop = box.addButton(QStringLiteral("Napravi novu prodavnicu"), QMessageBox::AcceptRole);
        newShop->setObjectName(QStringLiteral("cmdNovaProdavnica"));
    }
    QPushButton *again = nullptr;
    if (serverAway) {
        again = box.addButton(QStringLiteral("Pokušaj ponovo"), QMessageBox::AcceptRole);
        again->setObjectName(QStringLiteral("cmdPokusajPonovo"));
    }
    QPushButton *quit = addQuit(box);
    // A new shop is not made the default even when it is offered, so a hasty Enter cannot create a
    // database.
    box.setDefaultButton(other ? other : again ? again : quit);
    box.exec();
    if (other && box.clickedButton() == other)
        return Choice::OtherFile;
    if (newShop && box.clickedButton() == newShop)
        return Choice::NewShop;
    if (again && box.clickedButton() == again)
        return Choice::TryAgain;
    return Choice::Quit;
}

// Articles written from outside the program get their keys before the till opens: one
// batch while the window waits, more on a worker with the progress shown and a button that
// stops it, leaving the rest to the look-ups that miss and to the next start. Throws
// Failure, codes that differ only in case among them too, with nothing written.
void writeOutsideKeysShowingProgress()
{
    const QSqlDatabase db = prepareConnection();
    // Counted first, so a start with nothing to write shows no window.
    const int missing = articlesWithoutKeys(db);
    if (missing == 0)
        return;
    if (missing <= outsideKeysBatch) {
        writeOutsideKeys(db, [](int) { return true; });
        return;
    }
    BackgroundWork work;
    QProgressDialog dialog(
        QStringLiteral("Upisuju se ključevi artikala upisanih izvan programa..."),
        QStringLiteral("Odustani"), 0, missing);
    dialog.setObjectName(QStringLiteral("dlgKljucevi"));
    dialog.setWindowTitle(applicationTitle());
    dialog.setWindowModality(Qt::ApplicationModal);
    // Without these two the dialog would reset and hide itself on reaching the maximum; here the
    // worker's finished signal ends the wait.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    // The button does not end the wait itself: the worker's callback sees the cancellation,
    // returns false, and the wait ends once the worker has finished.
    QObject::connect(&dialog, &QProgressDialog::canceled, &work, &BackgroundWork::cancel);
    QObject::connect(&work, &BackgroundWork::progressed, &dialog, &QProgressDialog::setValue);
    QEventLoop waiting;
    // Connected before start(), so the end of a short run is not missed.
    QObject::connect(&work, &BackgroundWork::finished, &waiting, &QEventLoop::quit);
    dialog.show();
    work.start([db, missing](BackgroundWork &self) {
        // A Qt database connection may be used only in the thread that made it, so the worker gets
        // its own.
        const ThreadConnection connection(db);
        writeOutsideKeys(connection.database(), [&self, missing](int keyed) {
            self.progress(keyed, missing);
            return !self.isCancelled();
        });
    });
    waiting.exec();
    // Thrown again in this thread, where openShopDatabase can catch it and ask the user.
    if (const std::optional<Failure> failure = work.failure())
        throw *failure;
}

} // namespace

std::optional<bool> openShopDatabase(ConnectionSettings &connection, bool mayCreate,
                                     bool keepChoice)
{
    // The name as it came in, to tell at the end whether the user chose another file.
    const QString configured = connection.name;
    bool create = mayCreate;
    for (;;) {
        try {
            bool created = false;
            if (create)
                created = Connection::create(connection, Connection::mainName,
                                             OutsideKeys::LeaveToStartUp);
            else
                Connection::open(connection, Connection::mainName, OutsideKeys::LeaveToStartUp);
            try {
                writeOutsideKeysShowingProgress();
            } catch (const Failure &) {
                // The database did open, so it is closed again before the next pass opens the main
                // connection anew. The rethrow lands in the outer catch, and the user gets the
                // same box as for a failed open.
                Connection::close();
                throw;
            }
            // Reached only once the database is open and the keys step has passed, so a file that
            // failed is not stored in the settings.
            if (keepChoice && connection.name != configured)
                AppSettings::setConnection(connection);
            return created;
        } catch (const Failure &failure) {
            switch (askAbout(failure, connection)) {
            case Choice::NewShop:
                // Stays set for later passes, so a retry still creates; only choosing another file
                // clears it.
                create = true;
                break;
            case Choice::TryAgain:
                break;
            case Choice::OtherFile: {
                const QString chosen =
                    chooseFileToOpen(nullptr, QStringLiteral("Izaberite bazu prodavnice"),
                                     QFileInfo(connection.name).absolutePath(),
                                     QStringLiteral("Zazo baza (*.db);;Sve datoteke (*)"));
                // Cancelling the file dialog changes nothing: the same database is tried again,
                // and the box returns if it still fails.
                if (!chosen.isEmpty()) {
                    connection.name = chosen;
                    // A file picked by the user is to be opened as it is, not made.
                    create = false;
                }
                break;
            }
            case Choice::Quit:
                return std::nullopt;
            }
        }
    }
}

int refuseCommandLineDatabase(const QString &refusal)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), refusal, QMessageBox::NoButton);
    box.setObjectName(QStringLiteral("msgBaza"));
    addQuit(box);
    box.exec();
    return 1;
}

} // namespace zazo
