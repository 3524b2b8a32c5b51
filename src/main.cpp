/*
 * Starts the program and decides how much of Qt it needs. The command line is parsed first; help,
 * version and errors end there, and a refused database ends before the settings are read.
 * Otherwise the application object is made, the settings are loaded, and a database named on the
 * command line replaces the configured one. A run without windows then opens the database, does
 * one task and returns its status; a run with windows opens or creates the shop and enters the
 * event loop.
 */
#include "app/commandline.h"
#include "app/frmmdi.h"
#include "app/messages.h"
#include "app/qttranslations.h"
#include "app/startup.h"
#include "data/connection.h"
#include "data/databasefile.h"
#include "data/demodata.h"
#include "data/failure.h"
#include "data/mdbimport.h"
#include "data/settings.h"
#include "journal/verify.h"

#include <QApplication>
#include <QTextStream>
#include <QTimer>

#include <memory>

namespace {

// Prints the summary on success; a failure's message goes to stderr.
int runImport(const QString &file, bool replace)
{
    // The temporary text streams flush when their statement ends, so the output is written before
    // the function returns.
    try {
        const zazo::ImportResult result =
            zazo::importAccessFile(file, zazo::prepareConnection(), replace);
        QTextStream(stdout) << result.summary();
        return 0;
    } catch (const zazo::Failure &failure) {
        QTextStream(stderr) << "Uvoz nije uspio, baza programa nije promijenjena: "
                            << failure.description() << '\n';
        return 1;
    }
}

// The verdict on stdout: status 0 when the journal and the lines are sound, 1 when not.
int runVerify()
{
    try {
        const zazo::journal::Verdict verdict = zazo::journal::verify(zazo::prepareConnection());
        QTextStream(stdout) << verdict.text << '\n';
        return verdict.sound ? 0 : 1;
    } catch (const zazo::Failure &failure) {
        QTextStream(stderr) << "Provjera nije uspjela: " << failure.description() << '\n';
        return 1;
    }
}

int runJournalExport(const zazo::CommandLine &line)
{
    try {
        const qint64 written = zazo::journal::exportJournal(zazo::prepareConnection(),
                                                            line.journalFile, line.from, line.to);
        QTextStream(stdout) << "Izvezeno zapisa dnevnika: " << written << '\n';
        return 0;
    } catch (const zazo::Failure &failure) {
        QTextStream(stderr) << "Izvoz dnevnika nije uspio: " << failure.description() << '\n';
        return 1;
    }
}

// Without windows: a shop's server or a script.
int openAndRun(const zazo::CommandLine &line, const zazo::ConnectionSettings &connection)
{
    try {
        // open() reports trouble by throwing, so the comma expression yields false, "nothing
        // created", once it succeeds.
        const bool created = line.mayCreate() ? zazo::Connection::create(connection)
                                              : (zazo::Connection::open(connection), false);
        // Demo goods go only into a database made just now; with an existing shop the option has
        // no effect.
        if (created && line.demo)
            zazo::fillDemoShop(zazo::prepareConnection());
    } catch (const zazo::Failure &failure) {
        QTextStream(stderr) << zazo::databaseFailureText(failure) << '\n';
        if (failure.code() == zazo::FailureCode::FileNotFound)
            QTextStream(stderr) << "Dodajte --new-shop da se na tom mjestu napravi nova "
                                   "prodavnica.\n";
        return 1;
    }
    // One task per run: a check comes before an export, and an import is what remains when neither
    // was asked for.
    if (line.verify)
        return runVerify();
    if (line.exportingJournal())
        return runJournalExport(line);
    return runImport(line.importFile, line.replace);
}

// Whether windows can be shown: on a terminal without one, a refusal is only written out.
bool displayAvailable()
{
#ifdef Q_OS_UNIX
    // QT_QPA_PLATFORM counts as well, because it selects Qt's platform plugin, and some of those
    // need no display server.
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    // The command line is read before Qt starts a window system: --help, --version and a
    // refused database answer on a terminal without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const zazo::CommandLine line = zazo::parseCommandLine(arguments);
    switch (line.action) {
    case zazo::CommandLine::Action::Help:
    case zazo::CommandLine::Action::Version:
        QTextStream(stdout) << line.output;
        return 0;
    case zazo::CommandLine::Action::Error:
        QTextStream(stderr) << line.output;
        return 1;
    case zazo::CommandLine::Action::Run:
        break;
    }
    // Done before an application object exists, because QApplication ends the process when it
    // cannot reach a display. The refusal goes to stderr in either case, and to a window only when
    // one can be shown and this is not an import.
    if (!line.database.isEmpty()) {
        const QString refusal = zazo::commandLineRefusal(line.database, line.mayCreate());
        if (!refusal.isEmpty()) {
            QTextStream(stderr) << refusal << '\n';
            if (line.importing() || !displayAvailable())
                return 1;
            // Qt allows one application object at a time. This branch always returns, so it never
            // meets the one made below.
            QApplication app(argc, argv);
            QCoreApplication::setApplicationName(QStringLiteral("Zazo"));
            zazo::installQtTranslations(app);
            return zazo::refuseCommandLineDatabase(refusal);
        }
    }

    // QCoreApplication needs no display, which lets a server or script run the tasks. Declared
    // before the main window, so it is destroyed after it.
    const std::unique_ptr<QCoreApplication> app =
        line.withoutWindows() ? std::make_unique<QCoreApplication>(argc, argv)
                              : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zazo"));
    QCoreApplication::setOrganizationName(QStringLiteral("zazo"));
    // ZAZO_VERSION has to be a macro for a string literal; QStringLiteral does not take a
    // variable.
    QCoreApplication::setApplicationVersion(QStringLiteral(ZAZO_VERSION));
    zazo::installQtTranslations(*app);

    zazo::AppSettings::initialise(line.config);
    zazo::ConnectionSettings connection = zazo::AppSettings::connection();
    // Only the driver and the name are replaced; the other connection settings stay as configured.
    if (!line.database.isEmpty()) {
        connection.driver = QStringLiteral("QSQLITE");
        connection.name = line.database;
    }
    if (line.withoutWindows())
        return openAndRun(line, connection);

    // Three results: no value when no database was opened, which ends the program, false for an
    // existing shop, true for a new one.
    const std::optional<bool> created =
        zazo::openShopDatabase(connection, line.mayCreate(), line.database.isEmpty());
    if (!created)
        return 1;
    if (*created && line.demo) {
        // Unlike in openAndRun, a failure here is shown and the program goes on to its main
        // window.
        try {
            zazo::fillDemoShop(zazo::prepareConnection());
        } catch (const zazo::Failure &failure) {
            zazo::reportError(nullptr, failure);
        }
    }

    zazo::FrmMDI mainWindow;
    mainWindow.showFillingScreen();
    // A zero timer fires once exec() runs the event loop, so the set-up starts with the main
    // window already there.
    if (*created && !line.demo)
        QTimer::singleShot(0, &mainWindow, &zazo::FrmMDI::setUpNewShop);
    return QApplication::exec();
}
