/*
 * Shows a laid-out report in a window of its own, where it can be paged, zoomed, printed and
 * exported. The preview gets either a whole page model or a ReportJob, which it starts and whose
 * finished pages takePages moves into m_model until jobFinished lets the job go. An empty m_job is
 * what isComplete() reports, and the print and export buttons are enabled only then. PreviewPage
 * paints from the preview's model and current page, so paging and zooming change those and ask for
 * a repaint. PDF writing and printing run as BackgroundWork behind a window-modal progress dialog
 * and read m_model meanwhile; CSV is written directly.
 */
#include "reports/reportpreview.h"

#include "app/filedialogs.h"
#include "app/messages.h"
#include "app/toolkit.h"
#include "data/failure.h"
#include "reports/reportexport.h"
#include "reports/reportjob.h"
#include "reports/reportpainter.h"

#include <QAction>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>

namespace zazo {

// The sheet of paper in the preview, drawn from the page model when it is shown.
class PreviewPage : public QWidget
{
public:
    // The preview is still being built when it passes itself in, so nothing may be read through
    // the pointer here. The automatic background is off because paintEvent fills the whole widget
    // itself.
    explicit PreviewPage(const ReportPreview *preview, QWidget *parent)
        : QWidget(parent)
        , m_preview(preview)
    {
        setObjectName(QStringLiteral("previewPage"));
        setAutoFillBackground(false);
    }

protected:
    // The widget's size is handed over as the size of the sheet, so no zoom factor is needed here:
    // setZoom resizes the widget and the drawing scales with it. Model and page are asked of the
    // preview at each paint; a model without pages leaves a plain white sheet.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (m_preview->model().pageCount() > 0)
            reports::paintItems(painter,
                                m_pages.items(m_preview->model(), m_preview->currentPage()),
                                QSizeF(size()));
    }

private:
    const ReportPreview *m_preview;
    reports::PageItemsCache m_pages;
};

namespace {

// A long report's reading and layout free many small blocks, most of them on the job's
// threads; the C library keeps freed memory for later unless asked to give it back.
void giveBackFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// A long report's threads free blocks of every size in arenas of their own. The C library raises
// its threshold for blocks mapped on their own as large ones are freed, and with it the free room
// it keeps at the end of an arena, which a trim gives back for the main arena only: one preview
// in a few held several megabytes more, also once closed. Fixed, both stay at a megabyte: a
// report's batches of rows still reuse their arenas' room.
void fixFreedMemoryThresholds()
{
#ifdef __GLIBC__
    // The static applies the settings once per process, at the first preview that follows a job.
    // mallopt returns 1 on success, so the second threshold is set only when the first was
    // accepted.
    static const bool fixed = [] {
        constexpr int megabyte = 1024 * 1024;
        return mallopt(M_MMAP_THRESHOLD, megabyte) == 1 && mallopt(M_TRIM_THRESHOLD, megabyte) == 1;
    }();
    Q_UNUSED(fixed);
#endif
}

// Seven steps in from 1.0 would give about 4.77 and are held at 4.0. One step out from there gives
// 3.2, not the 3.81 of the sixth step, because m_zoom keeps the clamped value.
constexpr double zoomStep = 1.25;
constexpr double minimumZoom = 0.25;
constexpr double maximumZoom = 4.0;

} // namespace

ReportPreview::ReportPreview(reports::PageModel model, QWidget *parent)
    : ReportPreview(std::move(model), parent, true)
{}

// The shared constructor runs first with an empty model, so the widgets that the handlers use
// exist before the job is stored. The signals are connected before start(), so that no progress
// and no early end of the job is missed.
ReportPreview::ReportPreview(std::unique_ptr<reports::ReportJob> job, QWidget *parent)
    : ReportPreview(reports::PageModel(), parent, false)
{
    m_job = std::move(job);
    fixFreedMemoryThresholds();
    setWindowTitle(m_job->caption());
    connect(m_job.get(), &reports::ReportJob::progressed, this, [this](int done, int total) {
        // The maximum goes first: QProgressBar ignores a value above its maximum, so 1500 of 3000
        // would be dropped while the range still ends at 1000.
        m_progress->setMaximum(total);
        m_progress->setValue(done);
        takePages();
    });
    connect(m_job.get(), &reports::ReportJob::finished, this, &ReportPreview::jobFinished);
    m_job->start();
}

// The job goes first, then the model is emptied by hand: members are destroyed only after this
// body, so without these two steps the trim would run while their memory is still in use.
ReportPreview::~ReportPreview()
{
    m_job.reset();
    m_model = {};
    giveBackFreedMemory();
}

// Both public constructors pass through here; complete says whether the model is whole, since
// m_job is not set yet at this point. The caption is read from m_model because the parameter has
// been moved from. m_scroll is declared before m_view in the class and so exists when PreviewPage
// takes it as its parent.
ReportPreview::ReportPreview(reports::PageModel model, QWidget *parent, bool complete)
    : QWidget(parent, Qt::Window)
    , m_model(std::move(model))
    , m_scroll(new QScrollArea(this))
    , m_view(new PreviewPage(this, m_scroll))
    , m_pageLabel(new QLabel(this))
    , m_progress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("ReportPreview"));
    // close() also deletes the window, so a preview must be created with new and not be used once
    // it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_model.caption);
    setWindowIcon(programIcon());

    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("tbPreview"));
    // The action is returned for the buttons that are disabled or hidden later. An empty key
    // sequence means no shortcut.
    auto addAction = [&](const QString &name, const QString &text, const QKeySequence &key,
                         auto handler) {
        QAction *action = toolbar->addAction(text);
        action->setObjectName(name);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    m_printAction = addAction(QStringLiteral("actPrint"), QStringLiteral("Štampaj..."),
                              QKeySequence::Print, [this] { print(); });
    m_pdfAction = addAction(QStringLiteral("actSavePdf"), QStringLiteral("Spremi kao PDF..."),
                            QKeySequence::Save, [this] { savePdf(); });
    // A short caption: the toolbar has room for the report's progress bar beside it.
    m_csvAction = addAction(QStringLiteral("actSaveCsv"), QStringLiteral("CSV..."), QKeySequence(),
                            [this] { saveCsv(); });
    m_csvAction->setToolTip(
        QStringLiteral("Izvezi redove izvještaja kao CSV za tabele (LibreOffice, Excel)"));
    toolbar->addSeparator();
    addAction(QStringLiteral("actFirstPage"), QStringLiteral("|<"), QKeySequence(Qt::Key_Home),
              [this] { showPage(0); });
    addAction(QStringLiteral("actPreviousPage"), QStringLiteral("<"), QKeySequence(),
              [this] { showPage(m_page - 1); });
    toolbar->addWidget(m_pageLabel);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    addAction(QStringLiteral("actNextPage"), QStringLiteral(">"), QKeySequence(),
              [this] { showPage(m_page + 1); });
    addAction(QStringLiteral("actLastPage"), QStringLiteral(">|"), QKeySequence(Qt::Key_End),
              [this] { showPage(m_model.pageCount() - 1); });
    toolbar->addSeparator();
    addAction(QStringLiteral("actZoomOut"), QStringLiteral("Umanji"), QKeySequence::ZoomOut,
              [this] { setZoom(m_zoom / zoomStep); });
    addAction(QStringLiteral("actZoomIn"), QStringLiteral("Uvećaj"), QKeySequence::ZoomIn,
              [this] { setZoom(m_zoom * zoomStep); });
    addAction(QStringLiteral("actFitWidth"), QStringLiteral("Po širini"), QKeySequence(),
              [this] { fitWidth(); });
    addAction(QStringLiteral("actFitPage"), QStringLiteral("Cijela strana"), QKeySequence(),
              [this] { fitPage(); });
    toolbar->addSeparator();
    addAction(QStringLiteral("actClose"), QStringLiteral("Zatvori"), QKeySequence(Qt::Key_Escape),
              [this] { close(); });
    toolbar->addSeparator();
    m_progress->setObjectName(QStringLiteral("prgReport"));
    // This range holds until the job first reports a total of its own.
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_progress->setMaximumWidth(twipsToPixelsX(2400, this));
    m_progressAction = toolbar->addWidget(m_progress);
    // A widget in a toolbar is shown and hidden through the action that addWidget returned, so
    // that action is kept.
    m_progressAction->setVisible(!complete);
    // The handler uses m_job unchecked: the button is hidden for a complete report, and
    // jobFinished hides it when it lets the job go.
    m_cancel = addAction(QStringLiteral("actCancelReport"), QStringLiteral("Prekini"),
                         QKeySequence(), [this] {
                             // Nothing of a stopped report stays: the preview goes with it.
                             m_job->cancel();
                             close();
                         });
    m_cancel->setVisible(!complete);
    m_printAction->setEnabled(complete);
    m_pdfAction->setEnabled(complete);
    m_csvAction->setEnabled(complete);

    m_scroll->setObjectName(QStringLiteral("scrollPage"));
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_view);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(m_scroll);

    // A twip is 1/1440 of an inch, so the window asks for an inch more than the sheet's width and
    // an inch more than half its height.
    resize(twipsToPixelsX(reports::pageWidthTwips + 1440, this),
           twipsToPixelsY(reports::pageHeightTwips / 2 + 1440, this));
    setZoom(1.0);
    updatePageLabel();
}

// Repaints only for certain pages in view. With 3 pages before the call, new ones repaint index 2,
// the last until then, but not index 1, where just the label changes. A true result from the job
// repaints the first page even when the count stays the same; an unchanged count ends the call
// without a signal.
void ReportPreview::takePages()
{
    const int before = m_model.pageCount();
    if (m_job->takePages(m_model) && m_page == 0)
        m_view->update();
    if (m_model.pageCount() == before)
        return;
    if (before == 0 || m_page == before - 1)
        m_view->update();
    updatePageLabel();
    Q_EMIT pagesArrived();
}

void ReportPreview::jobFinished()
{
    // Pages finished since the last progress signal are collected before the outcome is looked at.
    takePages();
    if (const std::optional<Failure> failure = m_job->failure()) {
        QWidget *caller = parentWidget() ? parentWidget() : this;
        // The preview is hidden before the message appears, which belongs to the parent window if
        // there is one. close() deletes through the event loop, so the rest of this slot still
        // runs on a live object.
        hide();
        reportError(caller, *failure);
        close();
        return;
    }
    // A job that ended without a failure but incomplete leaves the print and export buttons
    // disabled, and completed() is not emitted.
    if (!m_job->isComplete())
        return;
    // The job's own signal is still being delivered: it goes once that is done.
    m_job.release()->deleteLater();
    m_progressAction->setVisible(false);
    m_progress->hide();
    m_cancel->setVisible(false);
    m_printAction->setEnabled(true);
    m_pdfAction->setEnabled(true);
    m_csvAction->setEnabled(true);
    // With m_job released, isComplete() is now true and the label loses its plus sign.
    updatePageLabel();
    giveBackFreedMemory();
    Q_EMIT completed();
}

// Callers pass page numbers unchecked, since they are clamped here: with 5 pages, 5 becomes 4, and
// with none, -1 becomes 0. The view returns to the top of the sheet even when the page stays the
// same.
void ReportPreview::showPage(int page)
{
    const int last = std::max(0, m_model.pageCount() - 1);
    m_page = std::clamp(page, 0, last);
    m_scroll->verticalScrollBar()->setValue(0);
    m_view->update();
    updatePageLabel();
}

void ReportPreview::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, minimumZoom, maximumZoom);
    m_view->resize(qRound(twipsToPixelsX(reports::pageWidthTwips, this) * m_zoom),
                   qRound(twipsToPixelsY(reports::pageHeightTwips, this) * m_zoom));
    m_view->update();
}

// Two pixels less than the viewport keep the sheet just inside it. The fit is computed once:
// resizing the window later leaves the zoom as it is. The limits in setZoom still apply, so a very
// narrow window may not hold the whole width.
void ReportPreview::fitWidth()
{
    const int available = m_scroll->viewport()->width() - 2;
    setZoom(static_cast<double>(available) / twipsToPixelsX(reports::pageWidthTwips, this));
}

// The smaller ratio wins so that both sides fit: 0.9 by width and 0.5 by height give 0.5.
void ReportPreview::fitPage()
{
    const double byWidth = static_cast<double>(m_scroll->viewport()->width() - 2) /
                           twipsToPixelsX(reports::pageWidthTwips, this);
    const double byHeight = static_cast<double>(m_scroll->viewport()->height() - 2) /
                            twipsToPixelsY(reports::pageHeightTwips, this);
    setZoom(std::min(byWidth, byHeight));
}

// m_page counts from 0 and the label from 1: index 1 of 7 pages so far reads "Strana 2 od 7+". An
// empty model reads 0 of 0.
void ReportPreview::updatePageLabel()
{
    // While the report is still being laid out, more pages are to come.
    m_pageLabel->setText(QStringLiteral(" Strana %1 od %2%3 ")
                             .arg(m_model.pageCount() > 0 ? m_page + 1 : 0)
                             .arg(m_model.pageCount())
                             .arg(isComplete() ? QString() : QStringLiteral("+")));
}

// The toolbar's previous and next buttons have no shortcuts, so these two keys are handled here;
// showPage stops them at either end.
void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_PageDown) {
        showPage(m_page + 1);
        return;
    }
    if (event->key() == Qt::Key_PageUp) {
        showPage(m_page - 1);
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {

// The progress of long work on a report, window-modal, with a button that stops it.
QProgressDialog *workProgress(QWidget *window, const QString &name, const QString &text,
                              BackgroundWork *work)
{
    auto *dialog = new QProgressDialog(text, QStringLiteral("Prekini"), 0, 1, window);
    dialog->setObjectName(name);
    dialog->setWindowTitle(window->windowTitle());
    dialog->setWindowModality(Qt::WindowModal);
    // Left on, these two would reset and close the dialog as soon as the value reaches the
    // maximum; the caller's finished handler hides and deletes it instead.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    QObject::connect(dialog, &QProgressDialog::canceled, work, &BackgroundWork::cancel);
    QObject::connect(work, &BackgroundWork::progressed, dialog, [dialog](int done, int total) {
        dialog->setMaximum(total);
        dialog->setValue(done);
    });
    // open() returns at once, so the caller starts the work afterwards, with the signals already
    // connected.
    dialog->open();
    return dialog;
}

} // namespace

// Returns an empty string when the dialog is cancelled, which callers take as nothing to do. The
// default suffix is added to a name typed without one: "maj" becomes "maj.pdf" for the suffix pdf.
QString ReportPreview::askExportFile(const QString &title, const char *dialogName,
                                     const QString &filter, const QString &suffix)
{
    QFileDialog dialog(this, title);
    dialog.setObjectName(QLatin1StringView(dialogName));
    listFilesInBosnian(&dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(reports::exportBaseName(m_model) + u'.' + suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// The button for this is enabled only once the report is complete, when takePages no longer adds
// to m_model; PdfExport reads the model by reference while it runs.
void ReportPreview::savePdf()
{
    const QString file = askExportFile(QStringLiteral("Spremi kao PDF"), "dlgSavePdf",
                                       QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"));
    if (file.isEmpty())
        return;
    auto *pdf = new reports::PdfExport(file, m_model, this);
    QProgressDialog *progress = workProgress(this, QStringLiteral("dlgPdfProgress"),
                                             QStringLiteral("Spremanje PDF-a..."), pdf);
    connect(pdf, &BackgroundWork::finished, this, [this, pdf, progress] {
        // Closing the dialog would count as its cancel button.
        progress->hide();
        progress->deleteLater();
        // conclude() rethrows the export's failure, which must be caught here because an exception
        // may not leave a Qt slot.
        try {
            pdf->conclude();
        } catch (const Failure &failure) {
            reportError(this, failure);
        }
        pdf->deleteLater();
    });
    pdf->start();
}

// The file is written on the window's thread, so the window does not respond until writeCsv
// returns.
void ReportPreview::saveCsv()
{
    const QString file =
        askExportFile(QStringLiteral("Izvezi CSV"), "dlgSaveCsv",
                      QStringLiteral("CSV za tabele (*.csv)"), QStringLiteral("csv"));
    if (file.isEmpty())
        return;
    try {
        reports::writeCsv(file, m_model);
    } catch (const Failure &failure) {
        reportError(this, failure);
    }
}

void ReportPreview::print()
{
    // Shared because print() returns while the job is still painting: the copy held by the job's
    // function keeps the printer alive.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(m_model.caption);
    QPrintDialog dialog(printer.get(), this);
    dialog.setObjectName(QStringLiteral("dlgPrint"));
    // An empty model would otherwise give the range 1 to 0.
    dialog.setMinMax(1, std::max(1, m_model.pageCount()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const bool range = printer->printRange() == QPrinter::PageRange;
    // The dialog counts pages from 1 and printPages from 0: pages 2 to 4 become 1 and 3. Without a
    // range, 0 and -1 cover the whole report.
    const int first = range ? printer->fromPage() - 1 : 0;
    const int last = range ? printer->toPage() - 1 : -1;
    // Painting on a printer may happen off the window's thread, one thread at a time.
    auto *job = new BackgroundWork(this);
    QProgressDialog *progress =
        workProgress(this, QStringLiteral("dlgPrintProgress"), QStringLiteral("Štampanje..."), job);
    connect(job, &BackgroundWork::finished, this, [this, job, progress] {
        progress->hide();
        progress->deleteLater();
        if (const std::optional<Failure> failure = job->failure())
            reportError(this, *failure);
        job->deleteLater();
    });
    // The callback runs after each page, so a cancel takes effect at the next page boundary, where
    // returning false ends printPages.
    job->start([printer, model = &m_model, first, last](BackgroundWork &work) {
        reports::printPages(*printer, *model, first, last, [&](int painted, int total) {
            work.progress(painted, total);
            // A stopped print run is thrown away whole, not sent half.
            if (work.isCancelled())
                printer->abort();
            return !work.isCancelled();
        });
    });
}

} // namespace zazo
