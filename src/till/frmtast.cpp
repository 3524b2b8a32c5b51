/*
 * Sets up the operator keypad from the shared Keypad base, placing its keys in twips; the keys
 * type straight into the operator box.
 */
#include "till/frmtast.h"

using namespace Qt::StringLiterals;

namespace zazo {

// The z key ends at 2865 + 810 = 3675, below the usual height of 3090, so the window grows to 3990
// when that key is wanted.
FrmTast::FrmTast(QLineEdit *txtOperater, QWidget *parent, bool closingLetter)
    : Keypad(u"frmTast"_s, u"Šifra operatera"_s, {6030, closingLetter ? 3990 : 3090}, txtOperater,
             parent)
{
    addDigitKeys({QPoint{240, 120},
                  {1350, 120},
                  {2460, 120},
                  {3615, 120},
                  {4695, 120},
                  {255, 1035},
                  {1410, 1005},
                  {2460, 1005},
                  {3630, 1005},
                  {4695, 1005}});
    addKey(u"Command13"_s, u"A"_s, {240, 1935, 975, 810}, [this] { append(u"A"_s); });
    addClearAndContinue({1365, 1935, 2010, 810}, {3585, 1950, 2070, 810});
    if (closingLetter)
        addKey(u"Command16"_s, u"z"_s, {240, 2865, 975, 810}, [this] { append(u"z"_s); });
}

} // namespace zazo
