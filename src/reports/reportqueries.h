#pragma once

#include <QDate>
#include <QString>

// The query texts of the turnover, stock and inventory reports. Both dates of a range are
// written by the program (never typed text) and the range is inclusive at both ends.
// Computed columns repeat the expressions they build on, so both engines run the same text.
namespace zazo::reports::queries {

QString paymentMethodTurnover(const QDate &from, const QDate &to);
QString operatorTurnover(const QDate &from, const QDate &to);
QString dailyTurnover(const QDate &from, const QDate &to);
QString receiptTurnover(const QDate &from, const QDate &to);
QString articleTurnover(const QDate &from, const QDate &to);
QString stock();
QString inventory();
QString articleList();

} // namespace zazo::reports::queries
