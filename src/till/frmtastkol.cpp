/*
 * Sets up the quantity keypad on the shared Keypad base and adds a comma key that works once. The
 * flag behind that key lives as long as the keypad, so a newly built one allows a comma again.
 */
#include "till/frmtastkol.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace zazo {

FrmTastkol::FrmTastkol(QLineEdit *txtKolicina, QWidget *parent)
    : Keypad(u"frmTastkol"_s, u"Količina"_s, {5715, 3090}, txtKolicina, parent)
{
    addDigitKeys({QPoint{165, 195},
                  {1275, 195},
                  {2385, 195},
                  {3540, 195},
                  {4620, 195},
                  {180, 1110},
                  {1335, 1080},
                  {2385, 1080},
                  {3555, 1080},
                  {4620, 1080}});
    QPushButton *comma =
        addKey(u"Command11"_s, u", "_s, {150, 2010, 975, 810}, [this] { Command11_Click(); });
    QFont commaFont = comma->font();
    commaFont.setPointSizeF(24);
    comma->setFont(commaFont);
    addClearAndContinue({1350, 2010, 1980, 810}, {3540, 1995, 2055, 810});

    target()->clear();
    m_commaFlag.clear();
}

void FrmTastkol::Command11_Click()
{
    // The flag is tested, not the text, so a comma removed from the box still counts as used.
    if (!m_commaFlag.isEmpty())
        return;
    append(u","_s);
    m_commaFlag = u"1"_s;
}

} // namespace zazo
