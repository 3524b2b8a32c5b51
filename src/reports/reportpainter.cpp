/*
 * Paints laid-out report pages through QPainter, onto a paged device or into a PDF file. Positions
 * and sizes stay in twips throughout; paintItems sets one scale for the device, so the layout
 * holds at any resolution. printPages paints the wanted pages in turn and lets its progress
 * callback stop it between pages. A PDF is first written in full to a part file, and only a
 * complete one is renamed over the target. PdfExport splits this in two: start writes in the
 * background, conclude does the rename.
 */
#include "reports/reportpainter.h"

#include "data/failure.h"
#include "data/partfiles.h"
#include "data/settings.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zazo::reports {

namespace {

// Sizes are given in points; drawn in twips, one point is twenty.
QFont fontOf(const Element &element)
{
    QFont font(element.fontFamily);
    // Set in pixels because the painter's unit is a twip: 10 points become 200 units on every
    // device.
    font.setPixelSize(qRound(element.pointSize * 20.0));
    font.setBold(element.bold);
    return font;
}

// Used both to measure in fontFor and to draw in paintItems; with differing flags a label could
// wrap otherwise than it was measured.
int alignmentOf(const Element &element)
{
    const int horizontal = element.align == Align::Right    ? Qt::AlignRight
                           : element.align == Align::Centre ? Qt::AlignHCenter
                                                            : Qt::AlignLeft;
    return horizontal | Qt::AlignTop | Qt::TextWordWrap;
}

} // namespace

// Only labels shrink to fit; a field keeps its full size. Each round takes off about a twentieth,
// down to two thirds: 200 goes 190, 180, 171 and so on to 133. At that floor the font is returned
// even if the text still overflows.
QFont fontFor(const Element &element, const QRect &box, const QString &text)
{
    QFont font = fontOf(element);
    if (element.kind != ElementKind::Label)
        return font;
    const int flags = alignmentOf(element);
    const int smallest = font.pixelSize() * 2 / 3;
    for (;;) {
        const QRectF needed = QFontMetricsF(font).boundingRect(QRectF(box), flags, text);
        if ((needed.height() <= box.height() && needed.width() <= box.width()) ||
            font.pixelSize() <= smallest)
            return font;
        font.setPixelSize(std::max(smallest, font.pixelSize() * 19 / 20));
    }
}

QPageSize reportPaper()
{
    // Any other setting, an empty one included, gives A4.
    return AppSettings::reportPaper().compare(u"Letter", Qt::CaseInsensitive) == 0
               ? QPageSize(QPageSize::Letter)
               : QPageSize(QPageSize::A4);
}

void paintPage(QPainter &painter, const PageModel &model, int page, QSizeF deviceSize,
               QSizeF sheetTwips)
{
    paintItems(painter, model.items(page), deviceSize, sheetTwips);
}

void paintItems(QPainter &painter, const std::vector<PageItem> &items, QSizeF deviceSize,
                QSizeF sheetTwips)
{
    painter.save();
    painter.scale(deviceSize.width() / sheetTwips.width(),
                  deviceSize.height() / sheetTwips.height());
    // Comes after the scale, so the offset that centres the page across the sheet is in twips too.
    painter.translate((sheetTwips.width() - pageWidthTwips) / 2.0, 0.0);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 15)); // one pixel at 96 dpi
    painter.setBrush(Qt::NoBrush);
    for (const PageItem &item : items) {
        switch (item.element->kind) {
        case ElementKind::Label:
        case ElementKind::Field:
            if (item.text.isEmpty() || item.box.height() <= 0)
                break;
            painter.setFont(fontFor(*item.element, item.box, item.text));
            painter.drawText(item.box, alignmentOf(*item.element), item.text);
            break;
        case ElementKind::Line:
            painter.drawLine(item.rule);
            break;
        case ElementKind::Rectangle:
            painter.drawRect(item.box);
            break;
        }
    }
    painter.restore();
}

// Entries run from most to least recently used. The page number alone is no match: a page 1 laid
// out again has to be built anew. The reference returned is to the front entry, so don't keep it
// past the next call.
const std::vector<PageItem> &PageItemsCache::items(const PageModel &model, int page)
{
    const Page &source = model.pages.at(static_cast<size_t>(page));
    const auto cached = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &entry) {
        return entry.page == page && entry.source.isCopyOf(source);
    });
    if (cached != m_entries.end()) {
        // Moves the hit to the front and keeps the others in order: A, B, C with a hit on C
        // becomes C, A, B.
        std::rotate(m_entries.begin(), cached, cached + 1);
    } else {
        if (m_entries.size() == pagesKept)
            m_entries.pop_back();
        m_entries.push_front({page, source, model.items(page)});
    }
    return m_entries.front().items;
}

// Page numbers count from zero, and a negative last means through the end. With 5 pages, first 1
// and last 9 paint pages 1 to 4, and progress counts 1 to 4 of 4. Returns false only when progress
// stopped it.
bool printPages(QPagedPaintDevice &device, const PageModel &model, int first, int last,
                const PaintProgress &progress)
{
    const QPageSize paper = reportPaper();
    // Must precede begin, which opens the first page with this layout.
    device.setPageLayout(QPageLayout(paper, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    const QSizeF sheet = paper.size(QPageSize::Inch) * 1440.0;
    QPainter painter;
    if (!painter.begin(&device))
        throw Failure(FailureCode::DeviceUnavailable, QStringLiteral("Device unavailable"));
    const QSizeF size(device.width(), device.height());
    const int start = std::max(0, first);
    const int end = last < 0 ? model.pageCount() - 1 : std::min(last, model.pageCount() - 1);
    for (int page = start; page <= end; ++page) {
        // The first page is already open after begin; a call for it too would leave a blank sheet
        // in front.
        if (page > start)
            device.newPage();
        paintPage(painter, model, page, size, sheet);
        if (progress && !progress(page - start + 1, end - start + 1)) {
            painter.end();
            return false;
        }
    }
    painter.end();
    return true;
}

namespace {

// Writes the pages into a file beside the target (partfiles.h), made by this export alone.
// Returns false when progress stopped it.
bool writePdfFile(partfiles::PartFile &part, const PageModel &model, const PaintProgress &progress)
{
    if (!part.isOpen() || !part.takeTargetMode())
        throw Failure(part.error() == EACCES || part.error() == EPERM || part.error() == EROFS
                          ? FailureCode::PermissionDenied
                          : FailureCode::PathNotFound,
                      QString::fromLocal8Bit(std::strerror(part.error())) + u": " + part.path());
    QFile file;
    // The handle remains the part file's, so closing this QFile must not close it.
    if (!file.open(part.handle(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        throw Failure(FailureCode::DeviceIo, file.errorString());
    bool complete = false;
    {
        QPdfWriter writer(&file);
        writer.setTitle(model.caption);
        writer.setCreator(QStringLiteral("Zazo"));
        writer.setResolution(1200);
        complete = printPages(writer, model, 0, -1, progress);
    }
    file.close();
    // Checked after close, since closing flushes what is still buffered and that can fail too.
    if (file.error() != QFileDevice::NoError)
        throw Failure(FailureCode::DeviceIo, file.errorString());
    return complete;
}

// Puts the finished temporary file in the target's place in one step.
void putInPlace(partfiles::PartFile &part)
{
    if (!part.renameOverTarget())
        throw Failure(FailureCode::PermissionDenied,
                      QString::fromLocal8Bit(std::strerror(part.error())) + u": " + part.path());
}

} // namespace

void writePdf(const QString &path, const PageModel &model)
{
    partfiles::PartFile part(path);
    // Without a progress callback nothing can stop it, so the result needs no check; a failure
    // throws before the rename.
    writePdfFile(part, model, {});
    putInPlace(part);
}

PdfExport::PdfExport(QString path, const PageModel &model, QObject *parent)
    : BackgroundWork(parent)
    , m_path(std::move(path))
    , m_part(std::make_unique<partfiles::PartFile>(m_path))
    , m_model(model)
{}

PdfExport::~PdfExport()
{
    // The running work uses m_part and m_model, so it has to end before the members are destroyed.
    cancel();
    wait();
}

void PdfExport::start()
{
    BackgroundWork::start([this](BackgroundWork &) {
        writePdfFile(*m_part, m_model, [this](int painted, int total) {
            progress(painted, total);
            // Asked after each page, so a cancel takes effect once the current page is painted.
            return !isCancelled();
        });
    });
}

// Call it once the work has ended. A failure is thrown even if the export was also cancelled, and
// a cancel that came after the last page still leaves the target as it was.
bool PdfExport::conclude()
{
    if (const std::optional<Failure> failure = this->failure())
        throw *failure;
    if (isCancelled())
        return false;
    putInPlace(*m_part);
    return true;
}

} // namespace zazo::reports
