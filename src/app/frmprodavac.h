#pragma once

#include <QDialog>

namespace zazo {

class SellerFields;

// "Podaci o prodavcu": the seller's name, town, address and VAT details that every
// receipt, closing report and tax invoice prints, kept in seller row '1'.
class FrmProdavac : public QDialog
{
    Q_OBJECT

public:
    explicit FrmProdavac(QWidget *parent = nullptr);

private Q_SLOTS:
    void cmdSnimi_Click();

private:
    SellerFields *m_fields;
};

} // namespace zazo
