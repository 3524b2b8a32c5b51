/*
 * Guards an action with a numeric PIN kept in the database. managerAllows settles first whether a
 * PIN is set, then whether the lock is running, then asks for the PIN and journals the outcome.
 * The lock lives in access::PinLock and not in a window, so refusals in different windows add up.
 */
#include "app/managergate.h"

#include "access/access.h"
#include "app/messages.h"
#include "data/connection.h"
#include "data/failure.h"
#include "journal/journal.h"
#include "till/pinpad.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

using namespace Qt::StringLiterals;

namespace zazo {

namespace {

const QString title = u"Ovlasti"_s;

QString lockedText(int seconds)
{
    return u"Previše pogrešnih PIN-ova. Pokušajte ponovo za "_s + QString::number(seconds) + u" s.";
}

} // namespace

bool managerAllows(QWidget *parent, const QString &what)
{
    const QSqlDatabase db = prepareConnection();
    try {
        if (!access::pinSet(db))
            return true;
    } catch (const Failure &) {
        // A database that cannot be read has no PIN to ask for: the window opens as it
        // always has and reports the failure its own way.
        return true;
    }
    try {
        // Checked before the keypad opens, so nothing can be typed or counted while the lock runs.
        if (const std::optional<int> left = access::PinLock::secondsLeft()) {
            showMessage(parent, lockedText(*left), title);
            return false;
        }
        // Closing the keypad without a PIN returns nothing: no refusal is counted and none is
        // journaled.
        const std::optional<QString> pin = PinPad::ask(parent, u"PIN menadžera"_s);
        if (!pin)
            return false;
        if (access::pinMatches(db, *pin)) {
            access::PinLock::accept();
            journal::recordManagerSignIn(db, what);
            return true;
        }
        const int refusal = access::PinLock::refuse();
        journal::recordPinRefused(db, what, refusal);
        showMessage(parent,
                    refusal >= access::PinLock::allowedRefusals
                        ? lockedText(access::PinLock::lockSeconds)
                        : u"Pogrešan PIN."_s,
                    title);
    } catch (const Failure &failure) {
        // A failure from here on is shown and the answer is no, since a PIN is known to be set.
        reportError(parent, failure);
    }
    return false;
}

QLineEdit *pinField(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1StringView(name));
    box->setEchoMode(QLineEdit::Password);
    // Up to twelve digits; the empty text passes too.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,12}"_s), box));
    return box;
}

} // namespace zazo
