#pragma once

#include <QString>

#include <optional>

namespace zazo::till {

// The change as the till's change box shows it: the paid amount less the receipt total in
// "###0.00", right-aligned in seven characters; negative while too little was paid. Both
// texts read as the screen writes numbers (decimal comma, thousands points). Nothing while
// either does not read as a number, as a lone comma or minus sign typed on the way does not.
std::optional<QString> changeText(const QString &paid, const QString &total);

} // namespace zazo::till
