#pragma once

#include "app/childwindow.h"

#include <QSqlDatabase>

class QPushButton;

namespace zazo {

// Stock counter maintenance: the sold quantities recomputed from the receipt lines, the
// counted stock and the stock taken in set to zero.
class FrmAzuriranje : public ChildWindow
{
    Q_OBJECT

public:
    explicit FrmAzuriranje(QWidget *parent = nullptr);

private:
    void cmdPromet_Click();
    void cmdInventura_Click();
    void cmdZaduzenje_Click();
    void run(void (*operation)(const QSqlDatabase &));

    QSqlDatabase m_db;
    QPushButton *m_cmdPromet = nullptr;
};

} // namespace zazo
