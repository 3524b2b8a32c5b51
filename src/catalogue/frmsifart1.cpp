/*
 * Hands an article from the lookup list to the till. A click arrives in pickRow, and Enter in
 * either filter arrives in quickPick; both write the code and the name, then pass the focus
 * through the code field to the quantity field.
 */
#include "catalogue/frmsifart1.h"

#include "app/toolkit.h"

#include <QLabel>
#include <QLineEdit>

namespace zazo {

FrmSifart1::FrmSifart1(QLineEdit *codeField, QLabel *nameLabel, QWidget *quantityField,
                       QWidget *parent)
    : LookupDialog(QStringLiteral("FrmSifart1"), QStringLiteral("Artikli"), {4995, 3765}, parent)
    , m_codeField(codeField)
    , m_nameLabel(nameLabel)
    , m_quantityField(quantityField)
{
    // Beside the till's receipt, where it covers no field the cashier needs.
    move(twipsToPixelsX(13290, this), twipsToPixelsY(1500, this));
    keepOnScreen(this);
    for (QLineEdit *filter : {codeFilter(), nameFilter()})
        onKeyDown(filter, this, [this](int key) { return quickPick(key); });
}

void FrmSifart1::pickRow(int row)
{
    showWhole(m_codeField, articles().code(row));
    m_nameLabel->setText(articles().name(row));
    hide();
    // "K" alone is no operator and no article.
    if (m_codeField->text() == u"K") {
        m_codeField->clear();
        m_nameLabel->clear();
    }
    // The list is cleared only now, because the code and the name are read from it above.
    articles().clear();
    passFocusThrough(m_codeField, m_quantityField);
    if (auto *quantity = qobject_cast<QLineEdit *>(m_quantityField))
        quantity->selectAll();
}

bool FrmSifart1::quickPick(int key)
{
    if (key != Qt::Key_Return)
        return false;
    // A single row counts as the match only if the list is complete, so that more rows still to
    // come are not overlooked.
    if (articles().rowCount() == 1 && articles().isComplete()) {
        showWhole(m_codeField, articles().code(0));
        m_nameLabel->setText(articles().name(0));
        articles().clear();
        close();
        passFocusThrough(m_codeField, m_quantityField);
    }
    return true;
}

} // namespace zazo
