#include "till/pinpad.h"

#include "app/toolkit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

using namespace Qt::StringLiterals;

namespace zazo {

namespace {

QLineEdit *maskedBox()
{
    auto *box = new QLineEdit;
    box->setObjectName(u"txtPin"_s);
    box->setEchoMode(QLineEdit::Password);
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,12}"_s), box));
    box->setAlignment(Qt::AlignCenter);
    return box;
}

} // namespace

PinPad::PinPad(QWidget *parent, const QString &caption)
    : Keypad(u"frmPin"_s, caption, {3450, 5250}, maskedBox(), parent)
{
    QLineEdit *box = target();
    box->setParent(this);
    placeInTwips(box, 120, 120, 3210, 600);
    // A 3 by 3 block of 1 to 9, and 0 under its middle.
    std::array<QPoint, 10> places;
    places[0] = {1237, 3420};
    for (int digit = 1; digit <= 9; ++digit)
        places[size_t(digit)] = {120 + ((digit - 1) % 3) * 1117, 840 + ((digit - 1) / 3) * 860};
    addDigitKeys(places);
    addKey(u"Command14"_s, u"Prazni"_s, {120, 3420, 975, 810}, [box] { box->clear(); });
    addKey(u"Command11"_s, u"←"_s, {2354, 3420, 975, 810}, [box] { box->backspace(); });
    QPushButton *confirm =
        addKey(u"cmdPotvrdi"_s, u"Potvrdi"_s, {120, 4320, 1545, 810}, [this] { accept(); });
    addKey(u"cmdOdustani"_s, u"Odustani"_s, {1785, 4320, 1545, 810}, [this] { reject(); });
    // Enter in the box confirms; the keys themselves take no Enter.
    confirm->setDefault(true);
    for (QPushButton *key : findChildren<QPushButton *>())
        key->setFocusPolicy(Qt::NoFocus);
    box->setFocus();
}

std::optional<QString> PinPad::ask(QWidget *parent, const QString &caption)
{
    PinPad pad(parent, caption);
    if (pad.exec() != QDialog::Accepted)
        return std::nullopt;
    return pad.target()->text();
}

void PinPad::showEvent(QShowEvent *event)
{
    if (const QWidget *owner = parentWidget())
        move(owner->window()->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

} // namespace zazo
