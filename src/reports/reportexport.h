#pragma once

#include "reports/reportengine.h"

#include <QByteArray>
#include <QString>

// A laid-out report as files for elsewhere: the name offered for them, and its printed
// lines as CSV for an accountant's spreadsheet. Widget-free; the preview window calls it.
namespace zazo::reports {

// The report's title and the dates of its heading, fit for a file name, without the
// extension: "Izvještaj po Artiklima 01.12.2026-20.12.2026". The title is the report
// header's text (the biggest text of the page header for a report without one), else the
// window caption.
QString exportBaseName(const PageModel &model);

// Every line the printout shows, in its order, one CSV row for each row of texts of a
// printed section: the report header and the page header once, then the groups, details
// and totals. Numbers keep the printout's two decimals with a decimal comma but no
// thousands points, dates read dd.MM.yyyy. UTF-8 with a byte order mark, fields separated
// by semicolons, lines by CR LF, so LibreOffice and Excel open it as a table.
QByteArray csvText(const PageModel &model);

// Writes csvText to the file. Throws Failure when it cannot be written.
void writeCsv(const QString &path, const PageModel &model);

} // namespace zazo::reports
