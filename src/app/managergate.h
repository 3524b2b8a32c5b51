#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace zazo {

// The manager's PIN asked before a back-office window opens (or storno mode, or the day's
// closing when the settings ask for it). True when it may go on: no PIN is set, or the PIN
// typed is right. Each refusal is journaled, and five in a row lock the prompt for a
// minute; a manager's sign-in is journaled too. `what` names what was opened, as the
// journal keeps it.
bool managerAllows(QWidget *parent, const QString &what);

// A box for a new PIN: digits only, masked.
QLineEdit *pinField(QWidget *parent, const char *name);

} // namespace zazo
