#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <functional>

class QLineEdit;
class QPushButton;

namespace zazo {

// What the till's two on-screen keypads share: a small modal window of keys placed in
// twips that type straight into one of the till's boxes, "Prazni" to empty it and
// "Nastavak" to hide the keypad, which ends its modal showing.
class Keypad : public QDialog
{
    Q_OBJECT

protected:
    Keypad(const QString &name, const QString &caption, QSize designSizeTwips, QLineEdit *target,
           QWidget *parent);

    // The keys "0" to "9" as Command1 to Command10 at their places, each appending its digit.
    void addDigitKeys(const std::array<QPoint, 10> &placesTwips);
    QPushButton *addKey(const QString &name, const QString &caption, const QRect &placeTwips,
                        std::function<void()> action);
    // "Prazni" (Command14) empties the box, "Nastavak" (Command15) hides the keypad.
    void addClearAndContinue(const QRect &clearPlaceTwips, const QRect &continuePlaceTwips);

    void append(const QString &text);
    QLineEdit *target() const { return m_target; }

    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_target;
};

} // namespace zazo
