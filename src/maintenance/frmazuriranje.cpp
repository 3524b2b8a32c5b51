#include "maintenance/frmazuriranje.h"

#include "app/messages.h"
#include "app/toolkit.h"
#include "data/connection.h"
#include "data/failure.h"
#include "maintenance/stockcounters.h"

#include <QGroupBox>
#include <QPushButton>

namespace zazo {

namespace {

QFont arial(double points, bool bold = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption, int left, int top)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFont(arial(9.75));
    placeInTwips(b, left, top, 1200, 660);
    return b;
}

} // namespace

FrmAzuriranje::FrmAzuriranje(QWidget *parent)
    : ChildWindow(QStringLiteral("frmAzuriranje"), QStringLiteral("Azuriranje baze"), {10635, 8235},
                  parent)
    , m_db(prepareConnection())
{
    auto *frame = new QGroupBox(QStringLiteral("Azuriranje baze"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFont(arial(12, true));
    frame->setStyleSheet(QStringLiteral("QGroupBox::title { color: palette(highlight); }"));
    placeInTwips(frame, 4890, 795, 5505, 4275);
    m_cmdPromet =
        button(frame, QStringLiteral("cmdPromet"), QStringLiteral("Azuriranje prometa"), 225, 1665);
    auto *cmdInventura = button(frame, QStringLiteral("cmdInventura"),
                                QStringLiteral("Nuliranje Inventure"), 2235, 1665);
    auto *cmdZaduzenje = button(frame, QStringLiteral("cmdZaduzenje"),
                                QStringLiteral("Nuliranje zaduzenja"), 4065, 1635);
    auto *cmdZatvori =
        button(this, QStringLiteral("cmdZatvori"), QStringLiteral("&Zatvori"), 7215, 5355);

    connect(m_cmdPromet, &QPushButton::clicked, this, &FrmAzuriranje::cmdPromet_Click);
    connect(cmdInventura, &QPushButton::clicked, this, &FrmAzuriranje::cmdInventura_Click);
    connect(cmdZaduzenje, &QPushButton::clicked, this, &FrmAzuriranje::cmdZaduzenje_Click);
    connect(cmdZatvori, &QPushButton::clicked, this, &FrmAzuriranje::close);
}

// The recompute runs once per opening of the window, failed or not.
void FrmAzuriranje::cmdPromet_Click()
{
    m_cmdPromet->hide();
    run(stock::recomputeSold);
}

void FrmAzuriranje::cmdInventura_Click()
{
    run(stock::zeroCounted);
}

void FrmAzuriranje::cmdZaduzenje_Click()
{
    run(stock::zeroIntake);
}

void FrmAzuriranje::run(void (*operation)(const QSqlDatabase &))
{
    try {
        operation(m_db);
    } catch (const Failure &failure) {
        reportError(this, failure);
    }
}

} // namespace zazo
