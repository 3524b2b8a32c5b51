#pragma once

#include "fiscal/fiscalsettings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// The till's side of a fiscal processor: one interface, and an adapter behind it for each
// kind of processor. The till builds the document, the processor signs it and answers with
// the fiscal block to print; the till never computes the fiscal tax itself.
namespace zazo::fiscal {

// What became of one call. Only Issued lets a fiscal receipt be printed.
struct Outcome
{
    enum class Kind {
        Issued,    // the processor answered and signed (or, for the PIN, accepted)
        Refused,   // the processor answered no: `field` and `code` say why
        NotIssued, // the processor was not reached: nothing was sent
        Unknown,   // sent, but the answer was lost: ask for it, never send it again
    };
    Kind kind = Kind::NotIssued;
    QByteArray answer; // the processor's body, verbatim
    QString field;     // refused: the field named, e.g. "items[0].labels[0]"
    QString code;      // refused: the processor's code, e.g. "2310"; the PIN's answer
    QString detail;    // what went wrong, for the technical line of a message
};

// One tax label of the processor's current rates.
struct TaxLabel
{
    QString label;
    double rate = 0;
    QString category;
};

struct ProcessorStatus
{
    bool reachable = false;
    QList<TaxLabel> labels;
    QStringList statusCodes; // gsc: the codes in force now
    QString detail;
    QByteArray answer;

    // The secure element waits for its PIN.
    bool pinRequired() const;
    // The label of a VAT rate, empty when the processor has none for it.
    QString labelFor(double rate) const;
};

// The codes of the TaxCore family that the till acts on.
namespace Code {
inline const QString pinAccepted = QStringLiteral("0100");
inline const QString pinRequired = QStringLiteral("1500");
inline const QString wrongPin = QStringLiteral("2100");
inline const QString secureElementLocked = QStringLiteral("2210");
inline const QString invalidLabels = QStringLiteral("2310");
} // namespace Code

class Port
{
public:
    virtual ~Port() = default;

    // Whether the processor is there at all.
    virtual bool probe() = 0;
    virtual ProcessorStatus status() = 0;
    // Sends one document under its RequestId; the request is stored before this is called.
    virtual Outcome fiscalize(const QByteArray &request, const QString &requestId) = 0;
    // The processor's answer to an earlier fiscalize with this RequestId: Issued with it,
    // NotIssued when the processor never received that request, Unknown when it could not
    // be asked.
    virtual Outcome lookUp(const QString &requestId) = 0;
    // Unlocks the secure element: Issued when the PIN was accepted, Refused with the
    // processor's code otherwise.
    virtual Outcome unlock(const QString &pin) = 0;
};

// The adapter of the settings' mode; nothing for mode none.
std::unique_ptr<Port> portFor(const FiscalSettings &settings);

} // namespace zazo::fiscal
