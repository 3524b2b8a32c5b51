#pragma once

#include "till/keypad.h"

#include <optional>

namespace zazo {

// A masked keypad for a secret number (the fiscal secure element's PIN): the digits go
// into a box of its own that shows dots, never into a box of the till, and the number is
// handed to the caller only.
class PinPad : public Keypad
{
    Q_OBJECT

public:
    // The number typed and confirmed with "Nastavak"; nothing when the cashier gives up
    // ("Odustani" or closing the keypad) or types none.
    static std::optional<QString> ask(QWidget *parent, const QString &caption);

private:
    PinPad(QWidget *parent, const QString &caption);
};

} // namespace zazo
