#pragma once

#include "reports/reportengine.h"
#include "reports/reportqueries.h"

#include <QString>

#include <vector>

// The reports of the report window, one row each: a new report is its layout file and a
// row here. The window builds its options from the rows and shows the chosen one.
namespace zazo::reports {

struct CatalogueEntry
{
    // The option of the report window that asks for it; empty for the article list, which
    // has a button of its own.
    QString option;
    QString optionCaption;
    QString optionToolTip;
    // Whether a selection of the option survives the focus entering a date field.
    bool keptOnDateFocus = false;
    Report (*layout)(CallerTexts caller) = nullptr;
    ReportQuery (*query)() = nullptr;
};

// The options in their order on screen, then the article list.
const std::vector<CatalogueEntry> &reportCatalogue();
// The entry of a layout by its name (ReportSpisak, ActiveReport1, ...).
const CatalogueEntry &catalogueEntry(const QString &layoutName);

} // namespace zazo::reports
