#pragma once

#include "till/keypad.h"

namespace zazo {

// The operator keypad: digits and the letter A, typed onto the end of the till's operator
// code, which it leaves as it was when it opens.
class FrmTast : public Keypad
{
    Q_OBJECT

public:
    explicit FrmTast(QLineEdit *txtOperater, QWidget *parent = nullptr);
};

} // namespace zazo
