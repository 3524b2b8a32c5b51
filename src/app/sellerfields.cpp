/*
 * Builds a form of five text boxes and converts between them and a SellerDetails. setSeller fills
 * the boxes and seller() reads them back as typed, with no trimming or checking; that is left to
 * the caller.
 */
#include "app/sellerfields.h"

#include <QFormLayout>
#include <QLineEdit>

namespace zazo {

namespace {

// Adds one labelled row and returns its box. The parent owns the box, and addRow makes it the
// label's buddy, so the letter after "&" in the label moves the focus to it. The object name lets
// the box be found from outside.
QLineEdit *addField(QWidget *parent, QFormLayout *layout, const QString &label, const char *name,
                    const QString &hint)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QLatin1StringView(name));
    field->setPlaceholderText(hint);
    layout->addRow(label, field);
    return field;
}

} // namespace

SellerFields::SellerFields(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QFormLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_name = addField(this, layout, QStringLiteral("&Naziv firme:"), "txtNaziv",
                      QStringLiteral("npr. Trgovina Zazo d.o.o."));
    m_town = addField(this, layout, QStringLiteral("&Mjesto:"), "txtMjesto",
                      QStringLiteral("npr. Sarajevo"));
    m_address = addField(this, layout, QStringLiteral("&Adresa:"), "txtAdresa",
                         QStringLiteral("npr. Ferhadija 1"));
    m_vatNumber = addField(this, layout, QStringLiteral("&PDV broj:"), "txtPDVBroj",
                           QStringLiteral("12 cifara, ako ste obveznik PDV-a"));
    m_vatNote = addField(this, layout, QStringLiteral("N&apomena o PDV-u:"), "txtNemaPDV",
                         QStringLiteral("npr. Obveznik PDV-a ili Nije obveznik PDV-a"));
}

void SellerFields::setSeller(const printout::SellerDetails &seller)
{
    m_name->setText(seller.name);
    m_town->setText(seller.town);
    m_address->setText(seller.address);
    m_vatNumber->setText(seller.vatNumber);
    m_vatNote->setText(seller.vatNote);
}

printout::SellerDetails SellerFields::seller() const
{
    // The values are given by position, so their order must follow the members of SellerDetails.
    // The first is the seller's code, fixed at "1" because the shop has a single seller row.
    return {QStringLiteral("1"), m_name->text(),      m_town->text(),
            m_address->text(),   m_vatNumber->text(), m_vatNote->text()};
}

} // namespace zazo
