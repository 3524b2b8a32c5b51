#pragma once

#include "catalogue/lookupdialog.h"

class QLineEdit;

namespace zazo {

// The article lookup of article maintenance: a pick writes the code and the name into the
// maintenance window's fields and leaves its code field, which loads the article there.
class FrmSifart2 : public LookupDialog
{
    Q_OBJECT

public:
    FrmSifart2(QLineEdit *codeField, QLineEdit *nameField, QWidget *parent);

private:
    void pickRow(int row) override;

    QLineEdit *m_codeField;
    QLineEdit *m_nameField;
};

} // namespace zazo
