#pragma once

#include "till/salelines.h"

#include <QWidget>

class QLineEdit;

namespace zazo {

// The seller's details as the receipts and the tax invoice print them, one box each:
// `txtNaziv`, `txtMjesto`, `txtAdresa`, `txtPDVBroj`, `txtNemaPDV`.
class SellerFields : public QWidget
{
    Q_OBJECT

public:
    explicit SellerFields(QWidget *parent = nullptr);

    void setSeller(const printout::SellerDetails &seller);
    printout::SellerDetails seller() const;
    QLineEdit *nameField() const { return m_name; }

private:
    QLineEdit *m_name;
    QLineEdit *m_town;
    QLineEdit *m_address;
    QLineEdit *m_vatNumber;
    QLineEdit *m_vatNote;
};

} // namespace zazo
