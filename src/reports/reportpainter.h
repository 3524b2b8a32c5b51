#pragma once

#include "reports/reportengine.h"

class QPainter;
class QPagedPaintDevice;

namespace zazo::reports {

// Draws one page of a laid-out report with the painter's device covering the whole sheet.
void paintPage(QPainter &painter, const PageModel &model, int page, QSizeF deviceSize);

// Prints every page on a paged device (a printer or a PDF writer), US letter, no margins of
// its own: the layout carries them. first and last (from 0) limit the pages; -1 for last
// means to the end. Throws Failure when the device cannot be started.
void printPages(QPagedPaintDevice &device, const PageModel &model, int first = 0, int last = -1);

// Writes the report as a PDF file. Throws Failure when the file cannot be written.
void writePdf(const QString &path, const PageModel &model);

} // namespace zazo::reports
