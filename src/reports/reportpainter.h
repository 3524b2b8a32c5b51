#pragma once

#include "data/backgroundwork.h"
#include "data/partfiles.h"
#include "reports/reportengine.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QFont;
class QPainter;
class QPagedPaintDevice;
class QPageSize;

namespace zazo::reports {

// The paper that printouts and PDF files use: A4, or US letter with the setting
// reports/paper=Letter.
QPageSize reportPaper();

// The font a text box is drawn in. A label's fixed caption that does not fit its box is
// drawn smaller, down to two thirds of its size, so that a heading is not cut off.
QFont fontFor(const Element &element, const QRect &box, const QString &text);

// Draws one page of a laid-out report with the painter's device covering the whole sheet,
// a sheet of the given size in twips (the layout's own letter size by default). On another
// paper the page keeps its scale, centred across and from the top.
void paintPage(QPainter &painter, const PageModel &model, int page, QSizeF deviceSize,
               QSizeF sheetTwips = QSizeF(pageWidthTwips, pageHeightTwips));

// Draws items of a page (PageModel::items) as paintPage does.
void paintItems(QPainter &painter, const std::vector<PageItem> &items, QSizeF deviceSize,
                QSizeF sheetTwips = QSizeF(pageWidthTwips, pageHeightTwips));

// The items of the few pages a window painted last: a window that paints its page again
// (scrolled, zoomed, uncovered) does not read the page again, and a long report stays in
// its compact pages. An entry holds its page, so a page laid out again is read afresh.
class PageItemsCache
{
public:
    static constexpr size_t pagesKept = 4;

    const std::vector<PageItem> &items(const PageModel &model, int page);

private:
    struct Entry
    {
        int page;
        Page source;
        std::vector<PageItem> items;
    };
    std::deque<Entry> m_entries; // the last painted first
};

// Told after each page: pages painted of all to paint. Returning false stops the painting.
using PaintProgress = std::function<bool(int painted, int total)>;

// Prints every page on a paged device (a printer or a PDF writer) on reportPaper(), no
// margins of its own: the layout carries them. first and last (from 0) limit the pages; -1
// for last means to the end. Returns false when progress stopped it. Throws Failure when
// the device cannot be started.
bool printPages(QPagedPaintDevice &device, const PageModel &model, int first = 0, int last = -1,
                const PaintProgress &progress = {});

// Writes the report as a PDF file at path, which holds the whole file or, when writing fails
// or progress stops it, what it held before. Throws Failure when the file cannot be written.
void writePdf(const QString &path, const PageModel &model);

// A PDF file written off the window's thread. The pages go to a temporary file beside the
// target; conclude() puts it in place once the work has finished, unless it was cancelled,
// so that a cancelled or failed export leaves no file behind.
class PdfExport : public BackgroundWork
{
    Q_OBJECT

public:
    // The model must stay as it is until the export has finished.
    PdfExport(QString path, const PageModel &model, QObject *parent = nullptr);
    ~PdfExport() override;

    void start();
    // On the window's thread, after finished(): true when the file is in place. Throws the
    // failure that ended the export.
    bool conclude();

private:
    QString m_path;
    std::unique_ptr<partfiles::PartFile> m_part; // removed unless the export is concluded
    const PageModel &m_model;
};

} // namespace zazo::reports
