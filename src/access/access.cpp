/*
 * Keeps the manager PIN and the list of till operators in two database tables, and decides which
 * actions need them. A PIN is stored as a salted PBKDF2 digest and checked by deriving the digest
 * again from the typed text. Refused attempts are counted in process memory, apart from the
 * database: the checks here neither consult nor update the lock, so the caller asks for the
 * seconds left, checks the PIN, then reports a refusal or an acceptance. Operators come from their
 * own table once it has a row, and until then from a lookup in the till code.
 */
#include "access/access.h"

#include "data/articlekey.h"
#include "data/dialect.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "data/settings.h"
#include "data/transactionguard.h"
#include "journal/journal.h"
#include "till/receiptstore.h"

#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace zazo::access {

namespace {

constexpr int saltBytes = 16;
constexpr int digestBytes = 32;

QByteArray pinDigest(const QString &pin, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(), salt,
                                              iterations, digestBytes);
}

// Compares without stopping at the first difference, so the time taken tells nothing.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // Digests of unequal length differ at once; the loop below indexes both arrays by the size of
    // the first, so it relies on this check.
    if (a.size() != b.size())
        return false;
    char difference = 0;
    // XOR leaves a bit set wherever two bytes differ and OR keeps it to the end: 0x41 against 0x43
    // gives 0x02, which later equal bytes cannot clear.
    for (qsizetype i = 0; i < a.size(); ++i)
        difference = char(difference | (a[i] ^ b[i]));
    return difference == 0;
}

// Holds the clock the lock reads, replaceable through setClock. The default is in UTC, so a change
// of local time does not stretch or shorten a lock.
PinLock::Clock &clockSlot()
{
    static PinLock::Clock clock = [] { return QDateTime::currentDateTimeUtc(); };
    return clock;
}

// The refusals counted so far and the end of the lock; a null time means that no lock is running.
struct LockState
{
    int refusals = 0;
    QDateTime lockedUntil;
};

LockState &lockState()
{
    static LockState state;
    return state;
}

} // namespace

void createTables(const QSqlDatabase &db)
{
    runStatement(db, u"CREATE TABLE IF NOT EXISTS zazo_manager_pin (algorithm TEXT NOT NULL, "
                     u"iterations INTEGER NOT NULL, salt TEXT NOT NULL, digest TEXT NOT NULL)"_s);
    runStatement(db, u"CREATE TABLE IF NOT EXISTS zazo_operator (code TEXT NOT NULL, code_key "
                     u"TEXT NOT NULL UNIQUE, name TEXT NOT NULL, manager INTEGER NOT NULL)"_s);
}

bool pinSet(const QSqlDatabase &db)
{
    return RecordSet::openKept(db, u"SELECT digest FROM zazo_manager_pin LIMIT 1"_s).recordCount() >
           0;
}

QString pinProblem(const QString &pin, const QString &repeated)
{
    if (pin.size() < 4 || pin.size() > 12)
        return u"PIN mora imati od 4 do 12 cifara."_s;
    if (pin != repeated)
        return u"PIN-ovi se ne slažu. Upišite isti PIN dva puta."_s;
    return {};
}

// Replaces the stored PIN, so the table holds at most one row; an empty PIN only deletes it, which
// leaves none set. Deletion and insertion share one transaction.
void setPin(const QSqlDatabase &db, const QString &pin)
{
    TransactionGuard transaction(db);
    execute(db, u"DELETE FROM zazo_manager_pin"_s);
    if (!pin.isEmpty()) {
        QByteArray salt(saltBytes, '\0');
        // The generator fills whole 32-bit words, here 16 / 4 = 4 of them, so saltBytes has to
        // stay a multiple of four for the entire salt to be random.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()),
                                              saltBytes / int(sizeof(quint32)));
        execute(db,
                u"INSERT INTO zazo_manager_pin (algorithm, iterations, salt, digest) VALUES "
                u"('pbkdf2-sha256', ?, ?, ?)"_s,
                {pinIterations, QString::fromLatin1(salt.toHex()),
                 QString::fromLatin1(pinDigest(pin, salt, pinIterations).toHex())});
    }
    transaction.commit();
}

bool pinMatches(const QSqlDatabase &db, const QString &pin)
{
    const RecordSet stored =
        RecordSet::openKept(db, u"SELECT iterations, salt, digest FROM zazo_manager_pin LIMIT 1"_s);
    if (stored.recordCount() == 0)
        return false;
    const QByteArray salt = QByteArray::fromHex(stored.text(u"salt"_s).toLatin1());
    // The iteration count comes from the row, not from pinIterations, so a PIN stored under an
    // earlier count still matches after the constant changes.
    return sameBytes(pinDigest(pin, salt, stored.value(u"iterations"_s).toInt()),
                     QByteArray::fromHex(stored.text(u"digest"_s).toLatin1()));
}

void PinLock::setClock(Clock clock)
{
    clockSlot() = std::move(clock);
    lockState() = {};
}

std::optional<int> PinLock::secondsLeft()
{
    LockState &state = lockState();
    if (state.lockedUntil.isNull())
        return std::nullopt;
    const qint64 left = clockSlot()().secsTo(state.lockedUntil);
    // An expired lock clears the refusal count as well, so the next wrong PIN counts as the first
    // again.
    if (left <= 0) {
        state = {};
        return std::nullopt;
    }
    return int(left);
}

int PinLock::refuse()
{
    LockState &state = lockState();
    const int refusal = ++state.refusals;
    // From the allowedRefusals-th refusal on, each further one restarts the lock at its full
    // length.
    if (refusal >= allowedRefusals)
        state.lockedUntil = clockSlot()().addSecs(lockSeconds);
    return refusal;
}

void PinLock::accept()
{
    lockState() = {};
}

bool managerRequired(const QString &settingsKey)
{
    return AppSettings::store().value(settingsKey).toString() == u"manager";
}

// A wipe asks when the setting is on or, whatever the setting says, when a manager PIN exists.
bool wipesAsk(const QSqlDatabase &db)
{
    return AppSettings::store().value(u"access/confirmWipe"_s, false).toBool() || pinSet(db);
}

std::vector<Operator> operators(const QSqlDatabase &db)
{
    std::vector<Operator> found;
    for (RecordSet rows = RecordSet::open(
             db, u"SELECT code, name, manager FROM zazo_operator ORDER BY code_key"_s);
         !rows.eof(); rows.moveNext())
        found.push_back(
            {rows.text(u"code"_s), rows.text(u"name"_s), rows.value(u"manager"_s).toInt() == 1});
    return found;
}

void saveOperators(const QSqlDatabase &db, const std::vector<Operator> &list)
{
    TransactionGuard transaction(db);
    execute(db, u"DELETE FROM zazo_operator"_s);
    for (const Operator &entry : list)
        execute(db,
                u"INSERT INTO zazo_operator (code, code_key, name, manager) VALUES (?, ?, ?, ?)"_s,
                {entry.code, codeKey(entry.code), entry.name, entry.manager ? 1 : 0});
    transaction.commit();
}

// Looks the code up by its key and tells an unknown code from an empty operator table in a single
// query.
std::optional<Operator> signingIn(const QSqlDatabase &db, const QString &typedCode)
{
    // The one-row subquery on the left of the join guarantees a result row even when no operator
    // matches; AnyKept is null only if the table is empty.
    const RecordSet kept = RecordSet::openKept(
        db,
        u"SELECT code, name, manager, (SELECT 1 FROM zazo_operator LIMIT 1) AS AnyKept "
        u"FROM (SELECT 1 AS one) o LEFT JOIN zazo_operator ON code_key = ?"_s,
        {codeKey(typedCode)});
    if (kept.isNull(u"AnyKept"_s)) {
        // With no operators kept, the till's own lookup decides, and whoever it finds signs in
        // without manager rights.
        if (const std::optional<QString> name = till::operatorName(db, typedCode))
            return Operator{typedCode, *name, false};
        return std::nullopt;
    }
    if (kept.isNull(u"code"_s))
        return std::nullopt;
    return Operator{kept.text(u"code"_s), kept.text(u"name"_s),
                    kept.value(u"manager"_s).toInt() == 1};
}

// Moves operators recorded as articles into the operator table and returns how many article rows
// were removed. The pattern needs at least one character after the k, so a key of "k" alone stays
// an article.
int moveCatalogueOperators(const QSqlDatabase &db)
{
    TransactionGuard transaction(db);
    // An operator's row carries no price and was never sold; an article whose code only
    // starts with K has a price.
    RecordSet rows = RecordSet::openTable(
        db, u"Artikal"_s,
        u"SELECT * FROM Artikal WHERE SifArtKljuc LIKE 'k_%' AND COALESCE(CijenaSaPDV, 0) = 0 "
        u"AND NOT EXISTS (SELECT 1 FROM Stavke s WHERE s.SifArt = Artikal.SifArt)"_s);
    int moved = 0;
    for (; !rows.eof(); rows.moveNext()) {
        // Drops the leading letter: article "K7" becomes operator "7".
        const QString code = rows.text(u"SifArt"_s).mid(1);
        const QString name = rows.value(u"NazArt"_s).toString();
        // The journal needs the article's state as it was, so it is read before the row is
        // deleted.
        const QByteArray before = journal::articleState(db, rows.text(u"SifArt"_s));
        // A code already in the operator table keeps its present name and rights; its article row
        // is still deleted and counted.
        if (RecordSet::open(db, u"SELECT 1 FROM zazo_operator WHERE code_key = ?"_s,
                            {codeKey(code)})
                .recordCount() == 0)
            execute(db,
                    u"INSERT INTO zazo_operator (code, code_key, name, manager) VALUES (?, ?, ?, "
                    u"0)"_s,
                    {code, codeKey(code), name});
        rows.deleteCurrent();
        journal::recordArticle(db, journal::kind::articleDeleted, before, {});
        ++moved;
    }
    transaction.commit();
    return moved;
}

} // namespace zazo::access
