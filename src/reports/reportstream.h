#pragma once

#include "reports/reportcatalogue.h"
#include "reports/reportengine.h"

#include <QDate>
#include <QSqlDatabase>

#include <functional>
#include <optional>

namespace zazo::reports {

// Told how far a report is: the layout so far and the share of its rows read (0 to 1).
// Returning false stops the report.
using ReportProgress = std::function<bool(const ReportLayout &layout, double done)>;

// How the rows are read: positions of the key's index per piece, articles looked up one by
// one before all names are read at once, and the rows of an SQLite catalogue per part when it
// is read in up to eight parts at once, over as many connections.
struct Reading
{
    int piecePositions = 2000;
    int singleLookups = 256;
    int splitRows = 20000;
    // For tests: called once the report's connection has made its first read, before the later
    // parts' connections make their own.
    std::function<void()> beforeLaterPartsRead = {};
};

// Reads a report's rows piece by piece in the order of the index of its first sort key,
// without a join per line (each article's name is looked up once), and lays them out as
// they come: the first page is finished after the first piece or two. The rows are read on
// a thread of their own meanwhile, over db: progress, called on the caller's thread whenever
// a page is finished and after every piece, leaves db alone. Gives the same pages as the
// report's one-text query laid out by Report::run. Returns nothing when progress stopped it.
// Throws Failure.
std::optional<PageModel> layOutReport(const QSqlDatabase &db, const CatalogueEntry &entry,
                                      const QDate &from, const QDate &to, CallerTexts caller,
                                      const ReportProgress &progress, Reading reading = {});

} // namespace zazo::reports
