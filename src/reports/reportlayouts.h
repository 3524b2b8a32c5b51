#pragma once

#include "reports/reportengine.h"

// The report layouts, one file each: those shown from the report window and the tax
// invoice. Layouts with a date range in their heading read the texts of DatOd and DatDo
// from the caller at report start; the tax invoice reads the buyer's fields.
namespace zazo::reports {

Report reportSpisak();
Report reportArtikal(CallerTexts caller);
Report reportZalihe();
Report reportDokument(CallerTexts caller);
Report reportDokument1(CallerTexts caller);
Report reportKomplet(CallerTexts caller);
Report reportInventura(CallerTexts caller);
Report activeReport1(CallerTexts caller);
Report reportPorezni(CallerTexts caller);

// The range a report covers, under its title: the start date right-aligned before a short
// rule and the end date after it. At report start the two labels take the texts of the
// report window's DatOd and DatDo, exactly as typed.
struct DateRangeHeading
{
    QString fromLabel;
    int fromX;
    int fromWidth;
    QString toLabel;
    int toX;
    int toWidth;
    int top;
    int ruleLeft;
    int ruleRight;
    int ruleY;
};
void addDateRange(Report &report, Section &header, const DateRangeHeading &range,
                  CallerTexts caller);

} // namespace zazo::reports
