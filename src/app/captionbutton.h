#pragma once

#include <QPushButton>

namespace zazo {

// A button whose caption wraps onto more lines when it does not fit on one, as the till's
// tall touch buttons ("Štampaj racuna", long article names) need.
class CaptionButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace zazo
