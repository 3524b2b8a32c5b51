#include "app/frmmdi.h"
#include "app/messages.h"
#include "data/connection.h"
#include "data/demodata.h"
#include "data/failure.h"
#include "data/mdbimport.h"
#include "data/settings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

#include <cstring>
#include <memory>

namespace {

// An import runs without windows, so it needs no display (a shop's server, a script).
bool importRequested(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--import-mdb") == 0 ||
            std::strncmp(argv[i], "--import-mdb=", 13) == 0)
            return true;
    return false;
}

// Prints the summary on success; a failure's message goes to stderr.
int runImport(const QString &file, bool replace)
{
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

} // namespace

int main(int argc, char *argv[])
{
    const bool importing = importRequested(argc, argv);
    const std::unique_ptr<QCoreApplication> app =
        importing ? std::make_unique<QCoreApplication>(argc, argv)
                  : std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zazo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zazo"));
    QApplication::setOrganizationName(QStringLiteral("zazo"));
    QApplication::setApplicationVersion(QStringLiteral("1.5"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Zazo, the shop's till"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption configOption(
        QStringLiteral("config"), QStringLiteral("Settings file (INI)."), QStringLiteral("FILE"));
    const QCommandLineOption databaseOption(QStringLiteral("database"),
                                            QStringLiteral("SQLite database file to open."),
                                            QStringLiteral("PATH"));
    const QCommandLineOption demoOption(
        QStringLiteral("demo"),
        QStringLiteral("Fill a newly created database with a small demo shop."));
    const QCommandLineOption importOption(
        QStringLiteral("import-mdb"),
        QStringLiteral("Import the catalogue, sale lines and seller from the old program's "
                       "Access database FILE into the configured database, print a summary "
                       "and exit."),
        QStringLiteral("FILE"));
    const QCommandLineOption replaceOption(
        QStringLiteral("replace"),
        QStringLiteral("With --import-mdb: replace the data the database already holds, once "
                       "the whole import has succeeded."));
    parser.addOptions({configOption, databaseOption, demoOption, importOption, replaceOption});
    parser.process(*app);

    zazo::AppSettings::initialise(parser.value(configOption));
    zazo::ConnectionSettings connection = zazo::AppSettings::connection();
    if (parser.isSet(databaseOption)) {
        connection.driver = QStringLiteral("QSQLITE");
        connection.name = parser.value(databaseOption);
    }

    try {
        const bool created = zazo::Connection::open(connection);
        if (created && parser.isSet(demoOption))
            zazo::fillDemoShop(zazo::prepareConnection());
    } catch (const zazo::Failure &failure) {
        if (importing) {
            QTextStream(stderr) << failure.description() << '\n';
            return 1;
        }
        zazo::reportError(nullptr, failure);
        return 1;
    }
    if (importing)
        return runImport(parser.value(importOption), parser.isSet(replaceOption));

    zazo::FrmMDI mainWindow;
    mainWindow.showMaximized();
    return QApplication::exec();
}
