#pragma once

#include "till/keypad.h"

namespace zazo {

// The operator keypad: digits and the letter A, typed onto the end of the till's operator
// code, which it leaves as it was when it opens. While the till waits for the day closing to
// be confirmed, a row with the letter z is added, so that a touch screen alone can confirm.
class FrmTast : public Keypad
{
    Q_OBJECT

public:
    explicit FrmTast(QLineEdit *txtOperater, QWidget *parent = nullptr, bool closingLetter = false);
};

} // namespace zazo
