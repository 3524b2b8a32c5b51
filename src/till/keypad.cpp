#include "till/keypad.h"

#include "app/toolkit.h"

#include <QLineEdit>
#include <QPushButton>

#include <utility>

using namespace Qt::StringLiterals;

namespace zazo {

Keypad::Keypad(const QString &name, const QString &caption, QSize designSizeTwips,
               QLineEdit *target, QWidget *parent)
    : QDialog(parent)
    , m_target(target)
{
    setObjectName(name);
    setWindowTitle(caption);
    setWindowIcon(programIcon());
    QFont keyFont(u"Arial"_s);
    keyFont.setPointSizeF(9.75);
    keyFont.setBold(true);
    setFont(keyFont);
    // The keys are as large as the till's buttons around the box.
    new DesignSurface(this, designSizeTwips, DesignSurface::Fit::Owner);
}

// The keypad stands beside the box it types into, so that the cashier sees what the keys
// type, and inside the screen, so that every key can be touched.
void Keypad::showEvent(QShowEvent *event)
{
    placeBeside(this, m_target);
    QDialog::showEvent(event);
}

void Keypad::addDigitKeys(const std::array<QPoint, 10> &placesTwips)
{
    for (int digit = 0; digit < 10; ++digit) {
        const QString text = QString::number(digit);
        const QPoint at = placesTwips[static_cast<size_t>(digit)];
        addKey(u"Command"_s + QString::number(digit + 1), text, QRect(at, QSize(975, 810)),
               [this, text] { append(text); });
    }
}

QPushButton *Keypad::addKey(const QString &name, const QString &caption, const QRect &placeTwips,
                            std::function<void()> action)
{
    auto *key = new QPushButton(caption, this);
    key->setObjectName(name);
    placeInTwips(key, placeTwips.left(), placeTwips.top(), placeTwips.width(), placeTwips.height());
    connect(key, &QPushButton::clicked, this, std::move(action));
    return key;
}

void Keypad::addClearAndContinue(const QRect &clearPlaceTwips, const QRect &continuePlaceTwips)
{
    addKey(u"Command14"_s, u"Prazni"_s, clearPlaceTwips, [this] { m_target->clear(); });
    addKey(u"Command15"_s, u"Nastavak"_s, continuePlaceTwips, [this] { hide(); });
}

// The keys type past the box's own key filter, as a program writing into it does.
void Keypad::append(const QString &text)
{
    m_target->setText(m_target->text() + text);
}

} // namespace zazo
