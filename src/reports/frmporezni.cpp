/*
 * Takes a document and a receipt number, checks that they name a stored receipt, and turns it into
 * either an invoice preview or a printed copy. Both paths read the receipt again from the database
 * by the text in the two number fields. The invoice layout is handed controlText to fetch field
 * texts by object name, while the copy uses m_seller, which the constructor reads. In fiscal mode
 * the copy is first issued through a Fiscalizer, then printed, then marked as printed, in that
 * order.
 */
#include "reports/frmporezni.h"

#include "app/frmmdi.h"
#include "app/messages.h"
#include "app/toolkit.h"
#include "data/connection.h"
#include "data/failure.h"
#include "data/receiptprinter.h"
#include "data/recordset.h"
#include "fiscal/fiscalizer.h"
#include "fiscal/receiptqr.h"
#include "reports/receiptcopy.h"
#include "reports/reportlayouts.h"
#include "reports/reportpreview.h"
#include "reports/reportqueries.h"
#include "till/pinpad.h"
#include "till/receiptstore.h"
#include "till/tillsession.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zazo {

namespace {

const QString terval = QStringLiteral("TERVAL");

QLabel *label(QWidget *parent, const QString &name, const QString &caption, int left, int top)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(name);
    placeInTwips(l, left, top, 2400, 285);
    return l;
}

// Enter moves on as Tab does, so the tab order set at the end of createControls is also the order
// in which Enter walks the fields.
QLineEdit *textBox(QWidget *parent, const QString &name, int left, int top, int width)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    placeInTwips(field, left, top, width, 375);
    enterActsAsTab(field);
    return field;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption, int top)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Enter on a focused button presses it, so the whole window works from the keyboard.
    b->setAutoDefault(true);
    placeInTwips(b, 5940, top, 2280, 615);
    return b;
}

} // namespace

FrmPorezni::FrmPorezni(QWidget *parent)
    : ChildWindow(QStringLiteral("FrmPorezni"), QStringLiteral("Porezni Racun"), {14430, 8595},
                  parent)
{
    // The fields must exist before proposeTillReceipt fills them, and m_db must be set before the
    // numbers and the seller are read through it.
    createControls();
    m_db = prepareConnection();
    proposeTillReceipt();
    readSellerDetails();
}

void FrmPorezni::createControls()
{
    auto *receiptFrame = new QGroupBox(QStringLiteral("Podaci o racunu"), this);
    receiptFrame->setObjectName(QStringLiteral("FramePorezni"));
    placeInTwips(receiptFrame, 360, 360, 5340, 2640);
    label(receiptFrame, QStringLiteral("lblBrDok"), QStringLiteral("Broj dokumenta"), 240, 420);
    m_txtBrDok = textBox(receiptFrame, QStringLiteral("txtBrDok"), 240, 720, 2400);
    label(receiptFrame, QStringLiteral("lblBrBlok"), QStringLiteral("Broj racuna / bloka"), 240,
          1380);
    m_txtBrBlok = textBox(receiptFrame, QStringLiteral("txtBrBlok"), 240, 1680, 2400);
    for (QLineEdit *number : {m_txtBrDok, m_txtBrBlok})
        number->setAlignment(Qt::AlignCenter);

    QPushButton *cmdPDV = button(this, QStringLiteral("cmdPDV"), QStringLiteral("PDV Racun"), 840);
    QPushButton *cmdStampa =
        button(this, QStringLiteral("cmdStampa"), QStringLiteral("Paragon blok"), 1920);

    auto *buyerFrame = new QGroupBox(QStringLiteral("Podaci o kupcu"), this);
    buyerFrame->setObjectName(QStringLiteral("FrameKupac"));
    placeInTwips(buyerFrame, 8460, 360, 5610, 4560);
    const int fieldWidth = 5130;
    label(buyerFrame, QStringLiteral("lblNazKupca"), QStringLiteral("Naziv kupca"), 240, 420);
    m_txtNaziv = textBox(buyerFrame, QStringLiteral("txtNaziv"), 240, 720, fieldWidth);
    label(buyerFrame, QStringLiteral("lblGrad"), QStringLiteral("Grad"), 240, 1380);
    m_txtGrad = textBox(buyerFrame, QStringLiteral("txtGrad"), 240, 1680, fieldWidth);
    label(buyerFrame, QStringLiteral("lblAdresaKupca"), QStringLiteral("Adresa"), 240, 2340);
    m_txtAdresa = textBox(buyerFrame, QStringLiteral("txtAdresa"), 240, 2640, fieldWidth);
    label(buyerFrame, QStringLiteral("lblPDVBroj"), QStringLiteral("ID / PDV broj"), 240, 3300);
    m_txtPDVBroj = textBox(buyerFrame, QStringLiteral("txtPDVBroj"), 240, 3600, 2400);
    m_txtPDVBroj->setMaxLength(13);

    for (QLineEdit *digits : {m_txtBrDok, m_txtBrBlok, m_txtPDVBroj})
        acceptOnlyCharacters(digits, QStringLiteral("0123456789"), [this] {
            beep();
            showMessage(this, QStringLiteral("U ovo polje dozvoljen je unos samo brojeva"), terval);
        });

    // The receipt, then the buyer, then the two ways out.
    QWidget *order[] = {m_txtBrDok,  m_txtBrBlok,  m_txtNaziv, m_txtGrad,
                        m_txtAdresa, m_txtPDVBroj, cmdPDV,     cmdStampa};
    // Each pass links a widget to its predecessor, so the eight widgets get seven links, the first
    // from txtBrDok to txtBrBlok and the last from cmdPDV to cmdStampa.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(cmdPDV, &QPushButton::clicked, this, &FrmPorezni::cmdPDV_Click);
    connect(cmdStampa, &QPushButton::clicked, this, &FrmPorezni::cmdStampa_Click);
}

// The till's numbers as it computes them when it opens: its open document and the
// receipt it would print next, so the receipt before that one is proposed. The till has
// always opened again behind this window when the numbers are taken, and still does.
void FrmPorezni::proposeTillReceipt()
{
    if (FrmMDI *mdi = FrmMDI::instance())
        mdi->loadChildWindow(QStringLiteral("frmZazo"));
    till::Session till(m_db);
    till.findNumbers();
    m_txtBrDok->setText(QString::number(till.numbers().document));
    // The till's number is the one it would print next: if that is 58, the field gets 57. The
    // document number above is taken unchanged.
    m_txtBrBlok->setText(QString::number(till.numbers().receipt - 1));
}

void FrmPorezni::readSellerDetails()
{
    try {
        m_seller = till::readSeller(m_db);
    } catch (const Failure &failure) {
        // This method can be called again; after a failure the details of an earlier read do not
        // stay behind.
        m_seller = {};
        reportError(this, failure);
    }
}

bool FrmPorezni::checkDocumentReceipt()
{
    bool found = false;
    try {
        found = RecordSet::open(
                    m_db, reports::queries::receiptCheck(),
                    reports::queries::receiptParameters(m_txtBrDok->text(), m_txtBrBlok->text()))
                    .recordCount() > 0;
    } catch (const Failure &failure) {
        // A database that cannot be read is no missing receipt: the cashier learns why.
        reportError(this, failure);
        m_txtBrDok->setFocus();
        // Returning here keeps the not-found message below from following the error report.
        return false;
    }
    if (!found) {
        showMessage(this, QStringLiteral("Dokument i racun koji trazite ne nalazi se u Bazi"),
                    terval);
        m_txtBrDok->setFocus();
    }
    return found;
}

void FrmPorezni::makeInvoice()
{
    if (!checkDocumentReceipt())
        return;
    // The layout gets its texts by control name, so after a field is renamed in createControls, a
    // request for the old name yields an empty text and no error.
    reports::Report report =
        reports::reportPorezni([this](const QString &name) { return controlText(name); });
    // A reference into the report, so the settings below reach it; they have to be in place before
    // run() is called.
    reports::DataControl &source = report.dataControl1();
    source.connection = m_db;
    source.source = reports::queries::invoice();
    source.parameters =
        reports::queries::receiptParameters(m_txtBrDok->text(), m_txtBrBlok->text());
    try {
        // run() finishes before the preview is constructed, so when it throws no preview appears
        // and the focus goes back to the document number.
        auto *preview = new ReportPreview(report.run(), this);
        preview->show();
    } catch (const Failure &) {
        showMessage(this, QStringLiteral("Nema tog dokumenta / racuna"));
        m_txtBrDok->setFocus();
    }
}

void FrmPorezni::printParagon()
{
    reports::ReceiptCopy copy;
    try {
        copy = reports::ReceiptCopy::read(m_db, m_txtBrDok->text(), m_txtBrBlok->text());
        copy.seller = m_seller;
        copy.timeOfDay = QTime::currentTime();
        // A trial run whose result is dropped: it throws for a receipt without items before a
        // fiscal copy is issued or anything is printed.
        copy.printedLines();
    } catch (const Failure &) {
        // A line whose article is gone has nothing to print for its name: no part of the
        // copy goes to the printer.
        showMessage(this, QStringLiteral("Nema tog dokumenta"), terval);
        return;
    }
    try {
        // In fiscal mode the copy is a fiscal Copy of the stored receipt, which says on it
        // that it is no fiscal receipt.
        const fiscal::FiscalSettings settings = fiscal::FiscalSettings::fromSettings();
        // Both stay empty when the mode is None; copy.fiscal and qrCode then stay empty too, and
        // the stored items are printed. They are declared outside the block because markPrinted
        // needs them after printing.
        std::optional<fiscal::Fiscalizer> fiscalizer;
        std::optional<fiscal::IssuedReceipt> issued;
        QList<LineReplacement> qrCode;
        if (settings.mode != fiscal::Mode::None) {
            fiscalizer.emplace(m_db, settings, fiscal::portFor(settings));
            // Set before copyOf, so that the PIN can be asked for while the copy is being issued.
            fiscalizer->setPinAsker(
                [this] { return PinPad::ask(this, QStringLiteral("PIN bezbjednosnog elementa")); });
            issued = fiscalizer->copyOf(copy.documentNumber, copy.receiptNumber);
            // Must come before verificationLine() below, which returns -1 while fiscal is empty.
            copy.fiscal = {issued->document.journalLines(), issued->document.verificationUrl};
            qrCode = {{copy.verificationLine(),
                       fiscal::qrPrinterBytes(issued->document.verificationUrl.toUtf8(),
                                              fiscal::qrOutputFromSettings())}};
        }
        // The lines are built again because copy.fiscal, when set, has changed them since the
        // trial run. The index in qrCode counts lines of this list.
        printOnReceiptPrinter(copy.printedLines(), CashDrawer::Keep, qrCode);
        // Reached only if printing did not throw; after a failed print the issued copy stays
        // unmarked.
        if (issued)
            fiscalizer->markPrinted(*issued);
    } catch (const Failure &failure) {
        if (fiscal::isFiscalFailure(failure))
            showMessage(this, failure.description(), terval);
        else
            reportError(this, failure);
    }
}

void FrmPorezni::cmdPDV_Click()
{
    makeInvoice();
}

void FrmPorezni::cmdStampa_Click()
{
    // printParagon makes no such check itself, unlike makeInvoice, so it is done here.
    if (checkDocumentReceipt())
        printParagon();
}

QString FrmPorezni::controlText(const QString &name) const
{
    // findChild descends through all children, so it also finds the fields inside the group boxes.
    // A name that matches no line edit gives an empty text.
    const auto *field = findChild<QLineEdit *>(name);
    return field ? field->text() : QString();
}

} // namespace zazo
