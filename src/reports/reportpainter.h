#pragma once

#include "reports/reportengine.h"

class QPainter;
class QPagedPaintDevice;
class QPageSize;

namespace zazo::reports {

// The paper that printouts and PDF files use: A4, or US letter with the setting
// reports/paper=Letter.
QPageSize reportPaper();

// Draws one page of a laid-out report with the painter's device covering the whole sheet,
// a sheet of the given size in twips (the layout's own letter size by default). On another
// paper the page keeps its scale, centred across and from the top.
void paintPage(QPainter &painter, const PageModel &model, int page, QSizeF deviceSize,
               QSizeF sheetTwips = QSizeF(pageWidthTwips, pageHeightTwips));

// Prints every page on a paged device (a printer or a PDF writer) on reportPaper(), no
// margins of its own: the layout carries them. first and last (from 0) limit the pages; -1 for last
// means to the end. Throws Failure when the device cannot be started.
void printPages(QPagedPaintDevice &device, const PageModel &model, int first = 0, int last = -1);

// Writes the report as a PDF file. Throws Failure when the file cannot be written.
void writePdf(const QString &path, const PageModel &model);

} // namespace zazo::reports
