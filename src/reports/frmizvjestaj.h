#pragma once

#include "app/childwindow.h"
#include "reports/reportcatalogue.h"

#include <QDate>
#include <QSqlDatabase>

#include <vector>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zazo {

// The report window: a date range, seven turnover, stock and inventory reports, and the
// article list used as a count sheet. Each choice opens its layout in a preview window.
class FrmIzvjestaj : public ChildWindow
{
    Q_OBJECT

public:
    explicit FrmIzvjestaj(QWidget *parent = nullptr);

private:
    void buildControls();
    void unselectRangeOptions();
    void cmdIzvjestaj_Click();
    void cmdSpisak_Click();
    void cmdCisti_Click();
    void runReport();
    // Lays the report out off the window's thread and opens its preview at once.
    void showReport(const reports::CatalogueEntry &entry, const QDate &from, const QDate &to);

    QSqlDatabase m_db;
    QLineEdit *m_datOd = nullptr;
    QLineEdit *m_datDo = nullptr;
    QButtonGroup *m_options = nullptr;
    // The option of each report of the catalogue that has one.
    std::vector<std::pair<QRadioButton *, const reports::CatalogueEntry *>> m_reports;
};

} // namespace zazo
