#include "data/databasefile.h"

#include "data/failure.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <optional>

namespace zazo {

namespace {

// The length is given explicitly so that the closing zero byte, which is part of the 16-byte mark,
// is compared too.
constexpr QByteArrayView sqliteHeader("SQLite format 3\0", 16);

// Byte 18 of an SQLite file is 2 when the database keeps a write-ahead log.
bool usesWriteAheadLog(const QByteArray &header)
{
    // The size is tested first because a file may end right after the mark and have no byte 18.
    return header.size() > 18 && header.at(18) == 2;
}

class ReadOnlyHandle
{
public:
    explicit ReadOnlyHandle(const QByteArray &uri, int openFlags = 0)
    {
        m_status = sqlite3_open_v2(uri.constData(), &m_handle,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | openFlags, nullptr);
        if (m_status == SQLITE_OK)
            sqlite3_busy_timeout(m_handle, 5000);
    }
    ~ReadOnlyHandle() { sqlite3_close(m_handle); }
    ReadOnlyHandle(const ReadOnlyHandle &) = delete;
    ReadOnlyHandle &operator=(const ReadOnlyHandle &) = delete;

    bool isOpen() const { return m_status == SQLITE_OK; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_handle)); }

    // The first bytes of the file, read through the engine's own file handle: a descriptor
    // of our own, once closed, would drop every lock this process holds on the file, and
    // another till would then take the log of a connection still writing for its own.
    // Nullopt when the engine cannot read them.
    std::optional<QByteArray> header() const
    {
        sqlite3_file *file = nullptr;
        if (sqlite3_file_control(m_handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
            !file || !file->pMethods)
            return std::nullopt;
        sqlite3_int64 size = 0;
        if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
            return std::nullopt;
        QByteArray bytes(int(std::min<sqlite3_int64>(size, 100)), Qt::Uninitialized);
        if (!bytes.isEmpty() &&
            file->pMethods->xRead(file, bytes.data(), int(bytes.size()), 0) != SQLITE_OK)
            return std::nullopt;
        return bytes;
    }

    // The first column of every row, or nullopt when the statement fails.
    std::optional<QStringList> column(const char *sql) const
    {
        sqlite3_stmt *statement = nullptr;
        // A failed prepare leaves the statement null, so there is nothing to finalize on this way
        // out.
        if (sqlite3_prepare_v2(m_handle, sql, -1, &statement, nullptr) != SQLITE_OK)
            return std::nullopt;
        QStringList values;
        int status = SQLITE_ROW;
        // The text belongs to SQLite and is valid only until the next step, so each value is
        // copied into a QString at once.
        while ((status = sqlite3_step(statement)) == SQLITE_ROW)
            values << QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        // Anything but DONE means the rows broke off early, for example on a lock that outlasted
        // the timeout; the partial list is dropped.
        if (status != SQLITE_DONE)
            return std::nullopt;
        return values;
    }

private:
    sqlite3 *m_handle = nullptr;
    int m_status = SQLITE_ERROR;
};

QByteArray readOnlyUri(const QString &path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?mode=ro";
}

DatabaseFileCheck inspectTables(const QString &path, const QByteArray &header)
{
    QByteArray uri = readOnlyUri(path);
    // Without a log beside it the file holds everything, and reading it as unchangeable
    // keeps SQLite from making the log's side files next to another program's database.
    if (usesWriteAheadLog(header) && !QFileInfo::exists(path + u"-wal"))
        uri += "&immutable=1";
    const ReadOnlyHandle handle(uri);
    if (!handle.isOpen())
        return {DatabaseFileKind::Unreadable, handle.error()};
    const std::optional<QStringList> tables =
        handle.column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    if (!tables)
        return {DatabaseFileKind::Foreign, handle.error()};
    if (!tables->contains(QStringLiteral("zazo_schema"), Qt::CaseInsensitive)) {
        if (tables->isEmpty())
            return {DatabaseFileKind::Foreign,
                    QStringLiteral("SQLite baza bez ijedne tabele i bez verzije sheme Zazo")};
        return {DatabaseFileKind::Foreign, u"SQLite baza bez verzije sheme Zazo; tabele: " +
                                               tables->join(QStringLiteral(", "))};
    }
    const std::optional<QStringList> versions = handle.column("SELECT version FROM zazo_schema");
    if (!versions)
        return {DatabaseFileKind::Foreign, handle.error()};
    const int version = versions->isEmpty() ? 0 : versions->constFirst().toInt();
    if (version <= 0)
        return {DatabaseFileKind::Foreign, QStringLiteral("tabela zazo_schema bez verzije")};
    if (version > Schema::currentVersion)
        return {DatabaseFileKind::Newer, u"verzija sheme " + QString::number(version) +
                                             u", ovaj program zna do verzije " +
                                             QString::number(Schema::currentVersion)};
    return {DatabaseFileKind::Ours, {}};
}

} // namespace

std::optional<QStringList> readOnlyColumn(const QByteArray &uri, const char *sql, int openFlags)
{
    const ReadOnlyHandle handle(uri, openFlags);
    if (!handle.isOpen())
        return std::nullopt;
    return handle.column(sql);
}

DatabaseFileCheck inspectDatabaseFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {DatabaseFileKind::Missing, {}};
    if (!info.isFile())
        return {DatabaseFileKind::Foreign, QStringLiteral("to je fascikla, a ne datoteka")};
    // Another connection of this process may have the file open, so it is read only through
    // the engine, which keeps one set of locks per file for the whole process.
    std::optional<QByteArray> header;
    {
        const ReadOnlyHandle handle(readOnlyUri(path));
        if (!handle.isOpen())
            return {DatabaseFileKind::Unreadable, handle.error()};
        header = handle.header();
        if (!header)
            return {DatabaseFileKind::Unreadable, handle.error()};
    }
    if (header->isEmpty())
        return {DatabaseFileKind::Foreign, QStringLiteral("prazna datoteka")};
    if (!header->startsWith(sqliteHeader))
        return {DatabaseFileKind::Foreign, QStringLiteral("datoteka nije SQLite baza podataka")};
    return inspectTables(path, *header);
}

QString reasonCannotCreate(const QString &path)
{
    // The nearest folder that exists is where the new folders and the file would go.
    // QDir::cdUp refuses to step into a folder that does not exist, so the walk goes by
    // the paths' text.
    QString nearest = QFileInfo(path).absolutePath();
    while (!QFileInfo(nearest).isDir()) {
        const QString parent = QFileInfo(nearest).absolutePath();
        if (parent == nearest || QFileInfo::exists(nearest))
            return u"fascikla ne postoji: " + QFileInfo(path).absolutePath();
        nearest = parent;
    }
    const QDir folder(nearest);
    QFile probe(folder.filePath(QStringLiteral(".zazo-proba-pisanja")));
    if (probe.exists())
        return {};
    if (!probe.open(QIODevice::WriteOnly))
        return u"u fasciklu " + folder.absolutePath() + u" se ne može pisati (" +
               probe.errorString() + u')';
    probe.close();
    probe.remove();
    return {};
}

QString refusalText(const QString &path, const DatabaseFileCheck &check)
{
    const QString file = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    switch (check.kind) {
    case DatabaseFileKind::Ours:
        // commandLineRefusal relies on this empty text to mean that the database may be opened.
        return {};
    case DatabaseFileKind::Missing:
        return u"Baza podataka nije pronađena:\n" + file;
    case DatabaseFileKind::Foreign:
        return u"Datoteka " + file +
               u" nije baza programa Zazo. Program je ne otvara i ne mijenja.\n\n"
               u"Tehnički podaci: " +
               check.detail;
    case DatabaseFileKind::Newer:
        return u"Bazu " + file +
               u" je napravila novija verzija programa Zazo. Otvorite je tom verzijom.\n\n"
               u"Tehnički podaci: " +
               check.detail;
    case DatabaseFileKind::Unreadable:
        return u"Datoteka " + file + u" se ne može pročitati.\n\nTehnički podaci: " + check.detail;
    }
    return {};
}

QString commandLineRefusal(const QString &path, bool mayCreate)
{
    const DatabaseFileCheck check = inspectDatabaseFile(path);
    // An existing file is judged the same with or without mayCreate, just as openShop does.
    if (check.kind != DatabaseFileKind::Missing)
        return refusalText(path, check);
    if (!mayCreate)
        return refusalText(path, check) +
               u"\nNavedite postojeću bazu, ili dodajte --new-shop da se na tom mjestu napravi "
               u"nova prodavnica.";
    // A pass here is no promise: the folder can change before openShop runs, which makes the test
    // again.
    const QString reason = reasonCannotCreate(path);
    return reason.isEmpty() ? QString() : cannotCreateText(path, reason);
}

QString cannotCreateText(const QString &path, const QString &reason)
{
    return u"Nova prodavnica ne može se napraviti kao " +
           QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) +
           u".\n\nTehnički podaci: " + reason;
}

QString databaseFailureText(const Failure &failure)
{
    switch (failure.code()) {
    case FailureCode::FileNotFound:
    case FailureCode::UnrecognizedDatabase:
    case FailureCode::PermissionDenied:
    case FailureCode::ReadOnlyDatabase:
        return failure.description();
    default:
        return u"Baza podataka se ne može otvoriti.\n\nTehnički podaci: " + failure.description();
    }
}

} // namespace zazo
