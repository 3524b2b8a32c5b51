#pragma once

#include "data/dialect.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The query texts of the turnover, stock and inventory reports and of the tax invoice. Both
// dates of a range are written by the program (never typed text) and the range is inclusive
// at both ends. Computed columns repeat the expressions they build on, so both engines run
// the same text.
namespace zazo::reports {

// A report's query in parts, so that it can be read in one piece (the article's name joined
// to every line) or piece by piece along an index with the name looked up once per article.
struct ReportQuery
{
    // The table read, "Stavke" or "Artikal".
    QString table;
    // The select list over that table alone.
    QString columns;
    // Lines only: their article's name, NazArt, from the catalogue.
    bool articleName = false;
    // Lines only: the lines dated within the range.
    bool dated = false;
    // The column the rows are read by, piece after piece: the first sort key.
    QString pieceKey;
    // The sort keys, the piece key first.
    QString order;
    // Reports over documents whose pages print totals of groups of lines only: one row per
    // innermost group with every column the layout reads, the sums of the lines in their
    // columns and the latest date of the group's lines; its grouping and order. None for
    // the other reports.
    QString (*groupColumns)(Engine engine) = nullptr;
    QString groupBy;
    QString groupOrder;

    // A column that only adds up other columns of the same line, left to right, the way the
    // engine adds them: read piece by piece, the program adds the values as read rather than
    // the engine computing each of them twice.
    struct Sum
    {
        QString column;
        QStringList of;
    };
    QList<Sum> sums;

    // The whole query as one text.
    QString text(const QDate &from = {}, const QDate &to = {}) const;
};

namespace queries {

ReportQuery paymentMethodLines();
ReportQuery operatorLines();
ReportQuery dailyLines();
ReportQuery receiptLines();
ReportQuery articleLines();
ReportQuery stockRows();
ReportQuery inventoryRows();
ReportQuery articleListRows();

// The one-text forms of the queries above.
QString paymentMethodTurnover(const QDate &from, const QDate &to);
QString operatorTurnover(const QDate &from, const QDate &to);
QString dailyTurnover(const QDate &from, const QDate &to);
QString receiptTurnover(const QDate &from, const QDate &to);
QString articleTurnover(const QDate &from, const QDate &to);
QString stock();
QString inventory();
QString articleList();

// One stored receipt, named by its document and receipt numbers as typed, each compared as
// text ("07" names no receipt). The three queries take receiptParameters. Their lines come
// in line-number order, the order the till wrote them in.
QVariantList receiptParameters(const QString &document, const QString &receipt);
// Whether the receipt has a line at all.
QString receiptCheck();
// The tax invoice: each line with its article and the seller stored on the line, the VAT
// amounts at the rate stored on the line.
QString invoice();
// The receipt copy: each line with its article's name, unit and rate.
QString receiptCopy();

} // namespace queries

} // namespace zazo::reports
