#include "till/keypad.h"

#include "app/toolkit.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <utility>

using namespace Qt::StringLiterals;

namespace zazo {

Keypad::Keypad(const QString &name, QSize designSizeTwips, QPoint screenPlaceTwips,
               QLineEdit *target, QWidget *parent)
    : QDialog(parent)
    , m_target(target)
{
    setObjectName(name);
    setWindowTitle(u"Form1"_s);
    setWindowIcon(programIcon());
    QFont keyFont(u"Arial"_s);
    keyFont.setPointSizeF(9.75);
    keyFont.setBold(true);
    setFont(keyFont);
    resizeInTwips(this, designSizeTwips.width(), designSizeTwips.height());
    moveOnScreen(screenPlaceTwips);
}

// The keypad stands where the till's layout expects it, pulled back inside a screen that is
// smaller than the one it was laid out for, so that every key can still be touched.
void Keypad::moveOnScreen(QPoint placeTwips)
{
    QPoint place(twipsToPixelsX(placeTwips.x(), this), twipsToPixelsY(placeTwips.y(), this));
    const QScreen *screen =
        parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        place.setX(qMax(area.left(), qMin(place.x(), area.right() + 1 - width())));
        place.setY(qMax(area.top(), qMin(place.y(), area.bottom() + 1 - height())));
    }
    move(place);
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
