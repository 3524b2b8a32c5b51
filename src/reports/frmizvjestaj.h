#pragma once

#include "app/childwindow.h"
#include "reports/reportengine.h"

#include <QSqlDatabase>

#include <optional>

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
    // The layout of the selected option with its query over the range.
    std::optional<std::pair<reports::Report, QString>> selectedReport(const QDate &from,
                                                                      const QDate &to);
    void showReport(reports::Report report, const QString &sql);
    QString controlText(const QString &name) const;

    QSqlDatabase m_db;
    QLineEdit *m_datOd = nullptr;
    QLineEdit *m_datDo = nullptr;
    QButtonGroup *m_options = nullptr;
    QRadioButton *m_optNacinPl = nullptr;
    QRadioButton *m_optOperater = nullptr;
    QRadioButton *m_optRacun = nullptr;
    QRadioButton *m_optDokument = nullptr;
    QRadioButton *m_optArtikal = nullptr;
    QRadioButton *m_optZalihe = nullptr;
    QRadioButton *m_optInventura = nullptr;
};

} // namespace zazo
