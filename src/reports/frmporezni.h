#pragma once

#include "app/childwindow.h"
#include "till/salelines.h"

#include <QSqlDatabase>

class QLineEdit;

namespace zazo {

// The tax invoice window: a stored receipt, named by its document and receipt numbers,
// becomes a VAT invoice for a named buyer in the report preview, or is printed again as a
// copy on the receipt printer. The buyer's details go onto the invoice only; nothing in
// the database changes.
class FrmPorezni : public ChildWindow
{
    Q_OBJECT

public:
    explicit FrmPorezni(QWidget *parent = nullptr);

    // The seller row '1'; an unreadable row is reported and leaves every text empty.
    void readSellerDetails();
    // Whether txtBrDok and txtBrBlok name a stored receipt, each compared as text. When
    // they do not, says so and puts the focus on txtBrDok; a failing search is reported.
    bool checkDocumentReceipt();
    // The invoice of the receipt in the report preview.
    void makeInvoice();
    // The copy of the receipt on the receipt printer.
    void printParagon();

    void cmdPDV_Click();
    void cmdStampa_Click();

    const printout::SellerDetails &sellerDetails() const { return m_seller; }

private:
    void createControls();
    // The till's last finished receipt: its document and the receipt before its next one.
    void proposeTillReceipt();
    QString controlText(const QString &name) const;

    QSqlDatabase m_db;
    printout::SellerDetails m_seller;
    QLineEdit *m_txtBrDok = nullptr;
    QLineEdit *m_txtBrBlok = nullptr;
    QLineEdit *m_txtNaziv = nullptr;
    QLineEdit *m_txtGrad = nullptr;
    QLineEdit *m_txtAdresa = nullptr;
    QLineEdit *m_txtPDVBroj = nullptr;
};

} // namespace zazo
