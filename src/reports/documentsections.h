#pragma once

#include "reports/reportengine.h"

// Sections shared by the two turnover-by-document layouts.
namespace zazo::reports::documentsections {

void addHeadings(Report &report, int pageHeaderHeight, CallerTexts caller);
// The document footer line of group GHBrdok; gives back its document number field.
Element &addDocumentFooter(Report &report, int height);
void addTotals(Report &report);

} // namespace zazo::reports::documentsections
