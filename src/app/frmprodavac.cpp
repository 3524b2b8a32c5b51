/*
 * Edits the seller's details of an existing shop. The constructor builds the dialog around a
 * SellerFields widget and fills it from shop::readSeller; cmdSnimi_Click takes the values back
 * out, checks them and hands them to shop::saveSeller. The dialog closes as accepted only when
 * that save returns without a Failure.
 */
#include "app/frmprodavac.h"

#include "app/frmuputstvo.h"
#include "app/messages.h"
#include "app/sellerfields.h"
#include "app/shopsetup.h"
#include "app/toolkit.h"
#include "data/connection.h"
#include "data/failure.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace zazo {

FrmProdavac::FrmProdavac(QWidget *parent)
    : QDialog(parent)
    , m_fields(new SellerFields(this))
{
    setObjectName(QStringLiteral("frmProdavac"));
    setWindowTitle(QStringLiteral("Podaci o prodavcu"));
    setWindowIcon(programIcon());
    // The main window's F1 does not reach a modal dialog.
    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { showHelpFor(this); });

    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(QStringLiteral("Ovi podaci štampaju se na svakom računu, zaključku "
                                           "dana i poreznom računu."),
                            this);
    note->setObjectName(QStringLiteral("lblNapomena"));
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addWidget(m_fields);

    auto *buttons = new QHBoxLayout;
    auto *cmdSnimi = new QPushButton(QStringLiteral("&Snimi"), this);
    cmdSnimi->setObjectName(QStringLiteral("cmdSnimi"));
    cmdSnimi->setDefault(true);
    auto *cmdOdustani = new QPushButton(QStringLiteral("&Odustani"), this);
    cmdOdustani->setObjectName(QStringLiteral("cmdOdustani"));
    buttons->addStretch();
    buttons->addWidget(cmdSnimi);
    buttons->addWidget(cmdOdustani);
    layout->addLayout(buttons);
    connect(cmdSnimi, &QPushButton::clicked, this, &FrmProdavac::cmdSnimi_Click);
    connect(cmdOdustani, &QPushButton::clicked, this, &QDialog::reject);
    sizeToContents(this, 60);

    // A Failure while reading is reported and goes no further, so the dialog still opens, but
    // without the stored details in its fields.
    try {
        m_fields->setSeller(shop::readSeller(prepareConnection()));
    } catch (const Failure &failure) {
        reportError(this, failure);
    }
}

void FrmProdavac::cmdSnimi_Click()
{
    // This is the same check the new shop's dialog uses. Only the seller is passed; the operator's
    // code and name and the category captions stay empty, as this dialog has no fields for them.
    const QString problem = shop::checkFirstDetails({m_fields->seller(), {}, {}, {}});
    if (!problem.isEmpty()) {
        showMessage(this, problem, windowTitle());
        // The cursor goes to the name whatever the problem text says.
        m_fields->nameField()->setFocus();
        return;
    }
    try {
        shop::saveSeller(prepareConnection(), m_fields->seller());
        // Inside the try block and after the save, so a Failure skips it and the dialog stays open
        // with the typed text.
        accept();
    } catch (const Failure &failure) {
        reportError(this, failure);
    }
}

} // namespace zazo
