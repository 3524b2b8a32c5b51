/*
 * Reads and writes the program's settings through one QSettings object that the whole process
 * shares. The object is made on first use, or earlier by an explicit choice of file, and later
 * calls go through it. Getters look their key up anew on each call and supply the default
 * themselves, so a default is never written to the file.
 */
#include "data/settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace zazo {

namespace {

// Held inside a function, the slot is constructed at the first call, whichever code makes it. It
// is returned by reference so that callers can fill or replace it.
std::unique_ptr<QSettings> &storeSlot()
{
    static std::unique_ptr<QSettings> slot;
    return slot;
}

QString defaultIniPath()
{
    const QString fromEnvironment = qEnvironmentVariable("ZAZO_CONFIG");
    // A variable set to nothing counts as unset.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("zazo.ini"));
}

QString defaultDatabaseFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("zazo.db"));
}

// The fallback stands in for a missing key only; an entry that is present but empty comes back
// empty.
QString text(const char *key, const QString &fallback)
{
    return AppSettings::store().value(QLatin1StringView(key), fallback).toString();
}

// A number of seconds above zero; anything else leaves the default, as no wait may be
// without end.
int seconds(const char *key, int fallback)
{
    // With a fallback of 5, " 10 " gives 10, while "0", "-3", "2.5" and a missing key give 5.
    bool ok = false;
    const int value = text(key, {}).trimmed().toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

// A second call destroys the previous QSettings, so a reference taken from store() before it must
// not be used afterwards.
void AppSettings::initialise(const QString &iniPath)
{
    const QString path = iniPath.isEmpty() ? defaultIniPath() : iniPath;
    storeSlot() = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

QString AppSettings::iniPath()
{
    return store().fileName();
}

QSettings &AppSettings::store()
{
    if (!storeSlot())
        initialise();
    return *storeSlot();
}

ConnectionSettings AppSettings::connection()
{
    ConnectionSettings c;
    c.driver = text("database/driver", QStringLiteral("QSQLITE"));
    // The default depends on the driver, which must therefore be read first.
    c.name = text("database/name",
                  c.driver == u"QSQLITE" ? defaultDatabaseFile() : QStringLiteral("zazo"));
    c.host = text("database/host", {});
    // Text that is no number becomes 0 as well.
    c.port = store().value(QStringLiteral("database/port"), 0).toInt();
    c.user = text("database/user", {});
    c.sslMode = text("database/sslmode", {});
    c.sslRootCert = text("database/sslrootcert", {});
    // The fallback passed in is the member's own initial value from ConnectionSettings.
    c.connectTimeout = seconds("database/connectTimeout", c.connectTimeout);
    c.statementTimeout = seconds("database/statementTimeout", c.statementTimeout);
    return c;
}

// The two timeouts are not written, so the file keeps whatever it has for them.
void AppSettings::setConnection(const ConnectionSettings &connection)
{
    QSettings &s = store();
    s.setValue(QStringLiteral("database/driver"), connection.driver);
    s.setValue(QStringLiteral("database/name"), connection.name);
    s.setValue(QStringLiteral("database/host"), connection.host);
    s.setValue(QStringLiteral("database/port"), connection.port);
    s.setValue(QStringLiteral("database/user"), connection.user);
    for (const auto &[key, value] :
         {std::pair{QStringLiteral("database/sslmode"), connection.sslMode},
          std::pair{QStringLiteral("database/sslrootcert"), connection.sslRootCert}}) {
        // Removing the key clears an earlier choice; a skipped write would leave the old value in
        // force.
        if (value.isEmpty())
            s.remove(key);
        else
            s.setValue(key, value);
    }
}

// The name is returned as written, without being resolved against a folder here.
QString AppSettings::receiptFile()
{
    return text("files/receipt", QStringLiteral("TEST_PARAGON.TXT"));
}

QString AppSettings::closingFile()
{
    return text("files/closing", QStringLiteral("TEST_ZAKLJUCAK.TXT"));
}

QString AppSettings::labelFile()
{
    return text("files/label", QStringLiteral("TEST_NALJEPNICA.TXT"));
}

QString AppSettings::printerPort()
{
#ifdef Q_OS_WIN
    return text("printer/port", QStringLiteral("LPT1"));
#else
    return text("printer/port", QStringLiteral("/dev/usb/lp0"));
#endif
}

// Empty when no icon is configured.
QString AppSettings::iconFile()
{
    return text("files/icon", {});
}

QString AppSettings::helpFile()
{
    return text("files/help", QStringLiteral("uputstvo.html"));
}

QString AppSettings::reportPaper()
{
    return text("reports/paper", QStringLiteral("A4"));
}

} // namespace zazo
