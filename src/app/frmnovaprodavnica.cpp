/*
 * Collects a new shop's first data in one modal dialog and saves it: the seller, one operator, up
 * to ten category captions and an optional manager's PIN. The constructor builds the fields and
 * wires the two buttons; the database connection is asked for only on saving. cmdSnimi_Click
 * gathers the fields into one shop::FirstDetails, has the details checked and then the PIN, and
 * writes only when neither check returns a problem text. A problem or a Failure leaves the dialog
 * open with what was typed. Building and saving share m_categories, which is indexed by digit and
 * not by place on the screen.
 */
#include "app/frmnovaprodavnica.h"

#include "access/access.h"
#include "app/frmuputstvo.h"
#include "app/managergate.h"
#include "app/messages.h"
#include "app/sellerfields.h"
#include "app/shopsetup.h"
#include "app/toolkit.h"
#include "data/connection.h"
#include "data/failure.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace zazo {

namespace {

// The label belongs to the parent from the start, so Qt deletes it with that widget; the layout
// only places it. Word wrap lets a long sentence take more lines instead of forcing the window
// wider.
QLabel *addNote(QWidget *parent, QBoxLayout *layout, const char *name, const QString &text)
{
    auto *note = new QLabel(text, parent);
    note->setObjectName(QLatin1StringView(name));
    note->setWordWrap(true);
    layout->addWidget(note);
    return note;
}

// The box comes back without a layout. The caller must give it one before adding fields, as the
// constructor does for all three groups.
QGroupBox *addGroup(QWidget *parent, QBoxLayout *layout, const char *name, const QString &title)
{
    auto *group = new QGroupBox(title, parent);
    group->setObjectName(QLatin1StringView(name));
    layout->addWidget(group);
    return group;
}

} // namespace

// The fields named in the initialiser list are made before any group box exists, first as children
// of the dialog; adding them to a group's layout moves them into that box. Qt's default Tab order
// is the order of creation, so the two PIN fields would come before the categories, which are made
// later in the body. The setTabOrder calls further down correct that.
FrmNovaProdavnica::FrmNovaProdavnica(QWidget *parent)
    : QDialog(parent)
    , m_seller(new SellerFields(this))
    , m_operatorCode(new QLineEdit(this))
    , m_operatorName(new QLineEdit(this))
    , m_txtPin(pinField(this, "txtPin"))
    , m_txtPinPonovo(pinField(this, "txtPinPonovo"))
{
    // showHelpFor looks this object name up in the help topics table. A new name here needs the
    // same change there, or F1 loses this window's section.
    setObjectName(QStringLiteral("frmNovaProdavnica"));
    setWindowTitle(QStringLiteral("Nova prodavnica"));
    setWindowIcon(programIcon());
    // The main window's F1 does not reach a modal dialog.
    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { showHelpFor(this); });

    auto *layout = new QVBoxLayout(this);
    addNote(this, layout, "lblUvod",
            QStringLiteral("Baza nove prodavnice je napravljena. Upišite podatke o prodavcu, "
                           "prvog operatera i kategorije za ekran kase; sve se može i kasnije "
                           "promijeniti."));

    // Side by side, so that the window fits a low screen: who sells on the left, the
    // board's categories on the right.
    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    layout->addLayout(columns);

    QGroupBox *seller = addGroup(this, left, "fraProdavac", QStringLiteral("Podaci o prodavcu"));
    auto *sellerLayout = new QVBoxLayout(seller);
    m_seller->setParent(seller);
    sellerLayout->addWidget(m_seller);

    QGroupBox *cashier = addGroup(this, left, "fraOperater", QStringLiteral("Prvi operater"));
    auto *cashierLayout = new QVBoxLayout(cashier);
    auto *cashierForm = new QFormLayout;
    m_operatorCode->setObjectName(QStringLiteral("txtSifraOperatera"));
    m_operatorCode->setPlaceholderText(QStringLiteral("npr. 1"));
    m_operatorCode->setMaxLength(12);
    m_operatorName->setObjectName(QStringLiteral("txtImeOperatera"));
    m_operatorName->setPlaceholderText(QStringLiteral("ime koje se štampa na računu"));
    // The limit holds for pasted text as well as typed text, so a longer name cannot reach the
    // save.
    m_operatorName->setMaxLength(40);
    cashierForm->addRow(QStringLiteral("Ši&fra:"), m_operatorCode);
    cashierForm->addRow(QStringLiteral("&Ime:"), m_operatorName);
    // The manager's PIN may wait: without it the back office opens as it always did.
    m_txtPin->setToolTip(
        QStringLiteral("S PIN-om katalog, izvještaji, porezni račun, uvoz, podaci o prodavcu i "
                       "Ovlasti traže PIN menadžera. Može se postaviti i kasnije u Ovlastima."));
    m_txtPin->setPlaceholderText(QStringLiteral("nije obavezan, 4 do 12 cifara"));
    cashierForm->addRow(QStringLiteral("PIN menadžera:"), m_txtPin);
    cashierForm->addRow(QStringLiteral("Ponovite PIN:"), m_txtPinPonovo);
    cashierLayout->addLayout(cashierForm);
    addNote(cashier, cashierLayout, "lblOperaterNapomena",
            QStringLiteral("Na kasi operater upisuje svoju šifru. U katalogu artikala operater "
                           "je red sa šifrom K i šifra operatera (K1 za šifru 1)."));

    QGroupBox *board =
        addGroup(this, right, "fraKategorije", QStringLiteral("Kategorije na ekranu kase"));
    auto *boardLayout = new QVBoxLayout(board);
    auto *grid = new QGridLayout;
    // Two columns, 1 to 9 first and 0 last, as the digits stand on a keyboard; Tab goes
    // through them in that order, as they are made.
    for (int place = 0; place < int(m_categories.size()); ++place) {
        // Place 0 gives digit 1, place 8 gives digit 9, and place 9 gives (9 + 1) % 10 = 0.
        const int digit = (place + 1) % 10;
        auto *field = new QLineEdit(board);
        field->setObjectName(u"txtKategorija" + QString::number(digit));
        field->setMaxLength(40);
        // Stored under the digit, so cmdSnimi_Click can copy the captions without knowing the
        // order on the screen. The loop fills all ten entries, which the placeholder and Tab order
        // calls below rely on.
        m_categories[digit] = field;
        auto *label = new QLabel(QString::number(digit) + u':', board);
        label->setBuddy(field);
        // Each column of places takes two grid columns, one for labels and one for fields, with
        // five rows. Place 6, digit 7, lands in row 6 % 5 = 1, with its label in grid column 2 and
        // its field in column 3.
        grid->addWidget(label, place % 5, (place / 5) * 2);
        grid->addWidget(field, place % 5, (place / 5) * 2 + 1);
    }
    m_categories[1]->setPlaceholderText(QStringLiteral("npr. PIĆA"));
    m_categories[2]->setPlaceholderText(QStringLiteral("npr. PECIVO"));
    boardLayout->addLayout(grid);
    addNote(board, boardLayout, "lblKategorijeNapomena",
            QStringLiteral("Kategorija je red kataloga sa šifrom jedne cifre; artikli na "
                           "njenim dugmadima imaju šifru od cifre kategorije i mjesta 01–44 "
                           "(101 je prvo dugme kategorije 1). Prazna polja se preskaču."));

    // The PIN is typed last, after the board's categories.
    setTabOrder(m_categories[0], m_txtPin);
    // The call above puts the PIN after digit 0, the last category; this one puts the repeated PIN
    // after that. Each call places its second widget behind its first, so they must run in this
    // order.
    setTabOrder(m_txtPin, m_txtPinPonovo);

    left->addStretch();
    right->addStretch();
    auto *buttons = new QHBoxLayout;
    auto *cmdSnimi = new QPushButton(QStringLiteral("&Snimi"), this);
    cmdSnimi->setObjectName(QStringLiteral("cmdSnimi"));
    // As the default button it is also pressed by Enter in a text field, so Enter starts the
    // checks and the save.
    cmdSnimi->setDefault(true);
    auto *cmdKasnije = new QPushButton(QStringLiteral("&Kasnije"), this);
    cmdKasnije->setObjectName(QStringLiteral("cmdKasnije"));
    buttons->addStretch();
    buttons->addWidget(cmdSnimi);
    buttons->addWidget(cmdKasnije);
    layout->addLayout(buttons);
    connect(cmdSnimi, &QPushButton::clicked, this, &FrmNovaProdavnica::cmdSnimi_Click);
    connect(cmdKasnije, &QPushButton::clicked, this, &QDialog::reject);
    sizeToContents(this, 110);
}

// All checks come before the first write. Each check returns a text, empty when there is nothing
// to object to, and the first text found is shown and ends the click.
void FrmNovaProdavnica::cmdSnimi_Click()
{
    shop::FirstDetails details;
    details.seller = m_seller->seller();
    details.operatorCode = m_operatorCode->text();
    details.operatorName = m_operatorName->text();
    for (int digit = 0; digit < int(m_categories.size()); ++digit)
        details.categories[digit] = m_categories[digit]->text();
    // One filled field is enough to ask for a PIN. If only one of the two has text, the pair still
    // goes to access::pinProblem instead of being dropped as if no PIN was wanted. With both
    // empty, setPin is not called at all.
    const bool withPin = !m_txtPin->text().isEmpty() || !m_txtPinPonovo->text().isEmpty();
    QString problem = shop::checkFirstDetails(details);
    if (problem.isEmpty() && withPin)
        problem = access::pinProblem(m_txtPin->text(), m_txtPinPonovo->text());
    if (!problem.isEmpty()) {
        showMessage(this, problem, windowTitle());
        return;
    }
    try {
        // The details go first and the PIN second. accept() lies beyond both, so the dialog closes
        // as accepted only when neither call has thrown.
        shop::saveFirstDetails(prepareConnection(), details);
        if (withPin)
            access::setPin(prepareConnection(), m_txtPin->text());
    } catch (const Failure &failure) {
        reportError(this, failure);
        return;
    }
    showMessage(this,
                QStringLiteral("Prodavnica je spremna. Artikle unosite u meniju Unos i "
                               "Azuriranje, Artikli (Ctrl+A); prodaja je u Prometni podaci, "
                               "Zazo (Ctrl+K). Tipka F1 otvara uputstvo."),
                windowTitle());
    accept();
}

} // namespace zazo
