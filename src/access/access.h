#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The back office's access: the manager's PIN and the operators that "Ovlasti" keeps.
// Without a PIN every window opens as it always has.
namespace zazo::access {

// The PIN is kept only as PBKDF2-SHA256 of it under a random salt, with the iteration
// count beside them (zazo_manager_pin), never in the settings and never in clear.
inline constexpr int pinIterations = 100000;

bool pinSet(const QSqlDatabase &db);
// What is wrong with a new PIN typed twice, in Bosnian; empty when it may be set.
QString pinProblem(const QString &pin, const QString &repeated);
// Replaces the PIN; an empty one takes it away. Throws Failure.
void setPin(const QSqlDatabase &db, const QString &pin);
bool pinMatches(const QSqlDatabase &db, const QString &pin);

// Five wrong PINs in a row lock the prompt for a minute, on this till.
class PinLock
{
public:
    static constexpr int allowedRefusals = 5;
    static constexpr int lockSeconds = 60;

    // Tests stand the clock where they need it instead of waiting.
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);

    // The seconds the prompt stays locked; nothing when it is open.
    static std::optional<int> secondsLeft();
    // A wrong PIN: returns which refusal in a row it is; the fifth locks the prompt.
    static int refuse();
    static void accept();
};

// Whether a settings key (access/storno, access/closing) asks for the manager.
bool managerRequired(const QString &settingsKey);

// Wiping many articles' values asks first where the shop protects its data: a PIN is set,
// or access/confirmWipe is on (a new shop's setup turns it on).
bool wipesAsk(const QSqlDatabase &db);

struct Operator
{
    QString code;
    QString name;
    bool manager = false;

    bool operator==(const Operator &) const = default;
};

// The operators "Ovlasti" keeps (zazo_operator), in the order of their codes.
std::vector<Operator> operators(const QSqlDatabase &db);
// Replaces the list. Throws Failure (a code given twice is FailureCode::DuplicateKey).
void saveOperators(const QSqlDatabase &db, const std::vector<Operator> &operators);
// The operator signing in with the code: from "Ovlasti" while it keeps any, else from the
// catalogue's "K" row. Nothing for an unknown code. Throws Failure.
std::optional<Operator> signingIn(const QSqlDatabase &db, const QString &typedCode);
// Moves the catalogue's "K" rows into "Ovlasti" as cashiers (codes it keeps already stay
// as they are) and deletes them from the catalogue, so no operator's code shows in a
// lookup, a list or a report. Returns how many moved.
int moveCatalogueOperators(const QSqlDatabase &db);

// The tables, in the schema's step that made the journal.
void createTables(const QSqlDatabase &db);

} // namespace zazo::access
