#include "till/pinpad.h"

#include "app/toolkit.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace zazo {

namespace {

// The box is made before the keypad, which types into it, and joins it right after.
QLineEdit *maskedBox()
{
    auto *box = new QLineEdit;
    box->setObjectName(u"txtPin"_s);
    box->setEchoMode(QLineEdit::Password);
    box->setReadOnly(true);
    return box;
}

} // namespace

PinPad::PinPad(QWidget *parent, const QString &caption)
    : Keypad(u"frmPin"_s, caption, {5715, 3900}, maskedBox(), parent)
{
    target()->setParent(this);
    placeInTwips(target(), 150, 150, 5415, 600);
    addDigitKeys({QPoint{165, 1005},
                  {1275, 1005},
                  {2385, 1005},
                  {3540, 1005},
                  {4620, 1005},
                  {180, 1920},
                  {1335, 1890},
                  {2385, 1890},
                  {3555, 1890},
                  {4620, 1890}});
    addClearAndContinue({150, 2820, 1700, 810}, {1950, 2820, 1700, 810});
    addKey(u"Command16"_s, u"Odustani"_s, {3750, 2820, 1815, 810}, [this] {
        target()->clear();
        reject();
    });
}

std::optional<QString> PinPad::ask(QWidget *parent, const QString &caption)
{
    PinPad pad(parent, caption);
    pad.exec();
    const QString typed = pad.target()->text();
    // The number leaves no copy behind in the closed keypad.
    pad.target()->clear();
    if (typed.isEmpty())
        return std::nullopt;
    return typed;
}

} // namespace zazo
