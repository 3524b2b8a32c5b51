#pragma once

#include "till/keypad.h"

namespace zazo {

// The quantity keypad: digits and one decimal comma, typed into the till's quantity box,
// which it empties when it opens. "Prazni" empties the box but does not give the comma
// back until the keypad is opened again.
class FrmTastkol : public Keypad
{
    Q_OBJECT

public:
    explicit FrmTastkol(QLineEdit *txtKolicina, QWidget *parent = nullptr);

private:
    void Command11_Click();

    QString m_commaFlag;
};

} // namespace zazo
