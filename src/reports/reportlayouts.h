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

} // namespace zazo::reports
