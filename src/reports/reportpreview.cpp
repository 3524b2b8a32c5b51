#include "reports/reportpreview.h"

#include "app/messages.h"
#include "app/toolkit.h"
#include "data/failure.h"
#include "reports/reportexport.h"
#include "reports/reportpainter.h"

#include <QAction>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace zazo {

// The sheet of paper in the preview, drawn from the page model when it is shown.
class PreviewPage : public QWidget
{
public:
    explicit PreviewPage(const ReportPreview *preview, QWidget *parent)
        : QWidget(parent)
        , m_preview(preview)
    {
        setObjectName(QStringLiteral("previewPage"));
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (m_preview->model().pageCount() > 0)
            reports::paintPage(painter, m_preview->model(), m_preview->currentPage(),
                               QSizeF(size()));
    }

private:
    const ReportPreview *m_preview;
};

namespace {

constexpr double zoomStep = 1.25;
constexpr double minimumZoom = 0.25;
constexpr double maximumZoom = 4.0;

} // namespace

ReportPreview::ReportPreview(reports::PageModel model, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_model(std::move(model))
    , m_scroll(new QScrollArea(this))
    , m_view(new PreviewPage(this, m_scroll))
    , m_pageLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("ReportPreview"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_model.caption);
    setWindowIcon(programIcon());

    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("tbPreview"));
    auto addAction = [&](const QString &name, const QString &text, const QKeySequence &key,
                         auto handler) {
        QAction *action = toolbar->addAction(text);
        action->setObjectName(name);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    addAction(QStringLiteral("actPrint"), QStringLiteral("Štampaj..."), QKeySequence::Print,
              [this] { print(); });
    addAction(QStringLiteral("actSavePdf"), QStringLiteral("Spremi kao PDF..."), QKeySequence::Save,
              [this] { savePdf(); });
    addAction(QStringLiteral("actSaveCsv"), QStringLiteral("Izvezi CSV..."), QKeySequence(),
              [this] { saveCsv(); });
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

    m_scroll->setObjectName(QStringLiteral("scrollPage"));
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_view);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(m_scroll);

    resize(twipsToPixelsX(reports::pageWidthTwips + 1440, this),
           twipsToPixelsY(reports::pageHeightTwips / 2 + 1440, this));
    setZoom(1.0);
    updatePageLabel();
}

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

void ReportPreview::fitWidth()
{
    const int available = m_scroll->viewport()->width() - 2;
    setZoom(static_cast<double>(available) / twipsToPixelsX(reports::pageWidthTwips, this));
}

void ReportPreview::fitPage()
{
    const double byWidth = static_cast<double>(m_scroll->viewport()->width() - 2) /
                           twipsToPixelsX(reports::pageWidthTwips, this);
    const double byHeight = static_cast<double>(m_scroll->viewport()->height() - 2) /
                            twipsToPixelsY(reports::pageHeightTwips, this);
    setZoom(std::min(byWidth, byHeight));
}

void ReportPreview::updatePageLabel()
{
    m_pageLabel->setText(QStringLiteral(" Strana %1 od %2 ")
                             .arg(m_model.pageCount() > 0 ? m_page + 1 : 0)
                             .arg(m_model.pageCount()));
}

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

QString ReportPreview::askExportFile(const QString &title, const char *dialogName,
                                     const QString &filter, const QString &suffix)
{
    QFileDialog dialog(this, title);
    dialog.setObjectName(QLatin1StringView(dialogName));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(reports::exportBaseName(m_model) + u'.' + suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void ReportPreview::savePdf()
{
    const QString file = askExportFile(QStringLiteral("Spremi kao PDF"), "dlgSavePdf",
                                       QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"));
    if (file.isEmpty())
        return;
    try {
        reports::writePdf(file, m_model);
    } catch (const Failure &failure) {
        reportError(this, failure);
    }
}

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
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_model.caption);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("dlgPrint"));
    dialog.setMinMax(1, std::max(1, m_model.pageCount()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        const bool range = printer.printRange() == QPrinter::PageRange;
        reports::printPages(printer, m_model, range ? printer.fromPage() - 1 : 0,
                            range ? printer.toPage() - 1 : -1);
    } catch (const Failure &failure) {
        reportError(this, failure);
    }
}

} // namespace zazo
