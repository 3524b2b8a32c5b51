#pragma once

#include "till/keypad.h"

#include <optional>

namespace zazo {

// The manager's PIN on the screen: a masked box, the digits, "Prazni", "Potvrdi" and
// "Odustani". The keyboard's digits, Backspace and Enter work in the box as well; Escape
// gives up. Nothing typed is ever shown.
class PinPad : public Keypad
{
    Q_OBJECT

public:
    PinPad(QWidget *parent, const QString &caption);

    // The PIN typed and confirmed; nothing when the pad was given up.
    static std::optional<QString> ask(QWidget *parent, const QString &caption);

protected:
    // Centred on the window that asks, not beside its own box.
    void showEvent(QShowEvent *event) override;
};

} // namespace zazo
