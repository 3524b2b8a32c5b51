#pragma once

#include <QDialog>

#include <array>

class QLineEdit;

namespace zazo {

class SellerFields;

// The first-run window of a new shop: the seller's details, the first operator and the
// captions of the till's category buttons, saved together. "Kasnije" leaves the shop
// empty; everything here can be entered later in "Podaci o prodavcu" and "Artikli".
class FrmNovaProdavnica : public QDialog
{
    Q_OBJECT

public:
    explicit FrmNovaProdavnica(QWidget *parent = nullptr);

private Q_SLOTS:
    void cmdSnimi_Click();

private:
    SellerFields *m_seller;
    QLineEdit *m_operatorCode;
    QLineEdit *m_operatorName;
    QLineEdit *m_txtPin;
    QLineEdit *m_txtPinPonovo;
    std::array<QLineEdit *, 10> m_categories{};
};

} // namespace zazo
