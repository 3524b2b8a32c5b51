#pragma once

#include <QDialog>

class QLineEdit;
class QTableWidget;

namespace zazo {

// "Ovlasti": the manager's PIN, and the operators (code, name, cashier or manager) the till
// signs in, kept apart from the catalogue. While it keeps none, the catalogue's "K" rows
// sign in as they always have.
class FrmOvlasti : public QDialog
{
    Q_OBJECT

public:
    explicit FrmOvlasti(QWidget *parent = nullptr);

private Q_SLOTS:
    void cmdPin_Click();
    void cmdDodaj_Click();
    void cmdUkloni_Click();
    void cmdPrenesi_Click();
    void cmdSnimi_Click();

private:
    void fillGrid();
    void addRow(const QString &code, const QString &name, bool manager);

    QLineEdit *m_txtPin;
    QLineEdit *m_txtPinPonovo;
    QTableWidget *m_grdOperateri;
};

} // namespace zazo
