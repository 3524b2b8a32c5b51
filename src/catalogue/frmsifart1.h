#pragma once

#include "catalogue/lookupdialog.h"

class QLabel;
class QLineEdit;

namespace zazo {

// The article lookup of the till. A pick writes the code into the till's code field and
// the name into its name label, then moves the focus from the code field to the quantity
// field, so that the till looks the article up as when the code is typed. Enter picks the
// article when the list holds exactly one. The till shows it modally with exec() and
// destroys it once exec() returns.
class FrmSifart1 : public LookupDialog
{
    Q_OBJECT

public:
    FrmSifart1(QLineEdit *codeField, QLabel *nameLabel, QWidget *quantityField, QWidget *parent);

private:
    void pickRow(int row) override;
    bool quickPick(int key);

    QLineEdit *m_codeField;
    QLabel *m_nameLabel;
    QWidget *m_quantityField;
};

} // namespace zazo
