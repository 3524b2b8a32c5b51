#pragma once

#include "reports/reportengine.h"

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QProgressBar;
class QScrollArea;

namespace zazo::reports {
class ReportJob;
}

namespace zazo {

class PreviewPage;

// The preview window of a report: one page at a time at the chosen zoom, paging, printing
// and saving as PDF. Only the page in view is painted, so long reports open at once.
class ReportPreview : public QWidget
{
    Q_OBJECT

public:
    ReportPreview(reports::PageModel model, QWidget *parent = nullptr);
    // Follows a report being laid out: page 1 is shown as soon as it is finished and the
    // page count grows as the rest comes, with a progress bar and a button that stops the
    // report and closes the preview. Printing and PDF wait for the last page. A failure of
    // the report goes to the error reporter and closes the preview.
    ReportPreview(std::unique_ptr<reports::ReportJob> job, QWidget *parent = nullptr);
    ~ReportPreview() override;

    bool isComplete() const { return !m_job; }

    const reports::PageModel &model() const { return m_model; }
    int currentPage() const { return m_page; }
    double zoom() const { return m_zoom; }

    void showPage(int page);
    void setZoom(double zoom);
    // Asks for a file name (offered from the title and dates) and writes the report there
    // as PDF, or its lines as CSV.
    void savePdf();
    void saveCsv();
    void print();

Q_SIGNALS:
    // A page more has arrived; the first time, page 1 is in view.
    void pagesArrived();
    // The last page has arrived.
    void completed();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    ReportPreview(reports::PageModel model, QWidget *parent, bool complete);
    void takePages();
    void jobFinished();
    void fitWidth();
    void fitPage();
    void updatePageLabel();
    QString askExportFile(const QString &title, const char *dialogName, const QString &filter,
                          const QString &suffix);

    reports::PageModel m_model;
    std::unique_ptr<reports::ReportJob> m_job;
    int m_page = 0;
    double m_zoom = 1.0;
    QScrollArea *m_scroll;
    PreviewPage *m_view;
    QLabel *m_pageLabel;
    QProgressBar *m_progress;
    QAction *m_progressAction = nullptr;
    QAction *m_cancel = nullptr;
    QAction *m_printAction = nullptr;
    QAction *m_pdfAction = nullptr;
    QAction *m_csvAction = nullptr;
};

} // namespace zazo
