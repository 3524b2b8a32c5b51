#pragma once

#include <QString>

class QSettings;

namespace zazo {

struct ConnectionSettings
{
    QString driver; // "QSQLITE" or "QPSQL"
    QString name;   // SQLite file, or the PostgreSQL database name
    QString host;
    int port = 0; // 0: the driver's default
    QString user;
    // PostgreSQL's TLS, passed to libpq: sslmode (disable, allow, prefer, require,
    // verify-ca, verify-full) and sslrootcert, the file of the authorities the server's
    // certificate must come from. Empty: libpq's own defaults.
    QString sslMode;
    QString sslRootCert;
    // A PostgreSQL server that does not answer: seconds until a connection attempt is given
    // up (database/connectTimeout) and until a statement of the windows is (database/
    // statementTimeout). A dropped network is noticed within the latter as well.
    int connectTimeout = 5;
    int statementTimeout = 5;
};

// The installation's settings, one INI file. Paths and devices that a till in a shop
// must be able to change live here; nothing secret does (PostgreSQL takes its password
// from libpq's own password or service file).
class AppSettings
{
public:
    // Chooses the INI file: the given path, else $ZAZO_CONFIG, else zazo.ini in the
    // user's configuration folder.
    static void initialise(const QString &iniPath = {});
    static QString iniPath();
    static QSettings &store();

    static ConnectionSettings connection();
    static void setConnection(const ConnectionSettings &connection);

    static QString receiptFile();
    static QString closingFile();
    static QString labelFile();
    static QString printerPort();
    static QString iconFile();
    static QString helpFile();
    // "A4" (the default) or "Letter": the paper of printed and PDF reports.
    static QString reportPaper();
};

} // namespace zazo
