/*
 * Fills the maintenance window's code and name from the picked row, then makes its code field lose
 * the focus.
 */
#include "catalogue/frmsifart2.h"

#include "app/toolkit.h"

#include <QLineEdit>

namespace zazo {

FrmSifart2::FrmSifart2(QLineEdit *codeField, QLineEdit *nameField, QWidget *parent)
    : LookupDialog(QStringLiteral("FrmSifart2"), QStringLiteral("Artikli"), {4680, 3195}, parent)
    , m_codeField(codeField)
    , m_nameField(nameField)
{}

void FrmSifart2::pickRow(int row)
{
    showWhole(m_codeField, articles().code(row));
    showWhole(m_nameField, articles().name(row));
    hide();
    articles().clear();
    // A disabled field cannot take the focus, so it is enabled just for the pass.
    m_codeField->setEnabled(true);
    passFocusThrough(m_codeField, m_nameField);
    m_codeField->setEnabled(false);
}

} // namespace zazo
