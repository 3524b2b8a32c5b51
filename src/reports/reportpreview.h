#pragma once

#include "reports/reportengine.h"

#include <QWidget>

class QLabel;
class QScrollArea;

namespace zazo {

class PreviewPage;

// The preview window of a report: one page at a time at the chosen zoom, paging, printing
// and saving as PDF. Only the page in view is painted, so long reports open at once.
class ReportPreview : public QWidget
{
    Q_OBJECT

public:
    ReportPreview(reports::PageModel model, QWidget *parent = nullptr);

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

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitWidth();
    void fitPage();
    void updatePageLabel();
    QString askExportFile(const QString &title, const char *dialogName, const QString &filter,
                          const QString &suffix);

    reports::PageModel m_model;
    int m_page = 0;
    double m_zoom = 1.0;
    QScrollArea *m_scroll;
    PreviewPage *m_view;
    QLabel *m_pageLabel;
};

} // namespace zazo
