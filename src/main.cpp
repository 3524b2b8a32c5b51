#include "app/frmmdi.h"
#include "app/messages.h"
#include "data/connection.h"
#include "data/demodata.h"
#include "data/failure.h"
#include "data/settings.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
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
    parser.addOptions({configOption, databaseOption, demoOption});
    parser.process(app);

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
        zazo::reportError(nullptr, failure);
        return 1;
    }

    zazo::FrmMDI mainWindow;
    mainWindow.showMaximized();
    return QApplication::exec();
}
