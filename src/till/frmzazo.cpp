/*
 * Runs the cashier's till window: it builds the controls, turns their events into calls on
 * m_session and shows what comes back. A touched article fills the code box, is looked up, and is
 * written as a line; printing then stores the payment method, prints and moves on to the next
 * receipt. The widgets carry state between these steps: code, quantity and price are read back
 * from the window when a line is written, and an empty total label means there is nothing to pay.
 * Failures end in messages here, and a document closed by another till also moves this one to the
 * next document.
 */
#include "till/frmzazo.h"

#include "access/access.h"
#include "app/captionbutton.h"
#include "app/managergate.h"
#include "app/messages.h"
#include "app/toolkit.h"
#include "catalogue/frmsifart1.h"
#include "data/connection.h"
#include "data/failure.h"
#include "data/receiptprinter.h"
#include "data/regional.h"
#include "data/settings.h"
#include "fiscal/receiptqr.h"
#include "till/boardlayout.h"
#include "till/frmtast.h"
#include "till/frmtastkol.h"
#include "till/payment.h"
#include "till/pinpad.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace zazo {

namespace {

// Eats the clicks, keys and touches it sees.
class InputDropper : public QObject
{
protected:
    // Returning true ends the event before it reaches its receiver. Paint and timer events fall
    // under the default case and pass, so the window keeps drawing while the filter is installed
    // on the application.
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
        }
    }
};

const QString gridToolTip =
    u"Za izmjenu kolcine kliknuti na stavku pa u polju kolicina upisati ispravnu kolicinu. Ako "
    u"se upise 0 stavka nece biti printana."_s;

// The classic desktop colours the till was laid out in.
constexpr quint32 inactiveTitleColour = 0x00DBCDBF;
constexpr quint32 applicationWorkspaceColour = 0x00ABABAB;
constexpr quint32 lightGreen = 0x00C0FFC0;
constexpr quint32 lightGrey = 0x00E0E0E0;
// The constants are written 0x00BBGGRR, with red in the lowest byte: 0x00C0C0FF is blue C0, green
// C0 and red FF, which gives a light red and not a light blue.
constexpr quint32 lightRed = 0x00C0C0FF;
constexpr quint32 red = 0x000000FF;

// Sizes are in twips, twentieths of a point. The height stays the same however many lines there
// are; fitGridWidth changes the width alone, by 280 twips.
constexpr int gridHeight = 2685;
constexpr int gridWidth = 6400;
// Room for the vertical scroll bar once the lines no longer fit.
constexpr int gridWidthScrolling = 6680;
// Compared with the grid's row count, which includes the headings' row, and with a less-than: the
// narrow width holds up to nine rows, headings and eight lines, and the tenth row brings the wider
// one.
constexpr int gridRowsWithoutScrolling = 10;

QFont fontOf(const QString &family, qreal points, bool bold)
{
    // The size is set separately because the QFont constructor takes whole points, and sizes such
    // as 8.25 and 13.5 would lose their fraction.
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The object name matters beyond tests and styles: the board code finds its buttons by name
// through ownControls, so a renamed button would drop out of the layout. The control comes back
// with its own type, which lets the helpers below create and place in one expression.
template <typename Control>
Control *place(Control *control, const QString &name, int left, int top, int width, int height)
{
    control->setObjectName(name);
    placeInTwips(control, left, top, width, height);
    return control;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption, int left, int top,
                    int width, int height)
{
    auto *control = place(new CaptionButton(caption, parent), name, left, top, width, height);
    // In a dialog an auto-default button is clicked by Enter. Enter belongs to the text boxes
    // here, where it moves on, looks up an article or writes a line.
    control->setAutoDefault(false);
    return control;
}

QLabel *label(QWidget *parent, const QString &name, const QString &caption, int left, int top,
              int width, int height)
{
    return place(new QLabel(caption, parent), name, left, top, width, height);
}

QLineEdit *textBox(QWidget *parent, const QString &name, int left, int top, int width, int height)
{
    return place(new QLineEdit(parent), name, left, top, width, height);
}

QGroupBox *frame(QWidget *parent, const QString &name, const QString &caption, int left, int top,
                 int width, int height)
{
    return place(new QGroupBox(caption, parent), name, left, top, width, height);
}

// Radio buttons exclude each other among children of the same parent, so the four payment options
// must share one frame. paymentMethod relies on that when it takes the first checked one.
QRadioButton *option(QWidget *parent, const QString &name, const QString &caption, int left,
                     int top)
{
    return place(new QRadioButton(caption, parent), name, left, top, 1300, 330);
}

void setBackground(QWidget *widget, quint32 bgr)
{
    // Starts from the widget's present palette so that its other colours stay. The Window colour
    // of a child widget is not painted by itself, hence the automatic fill.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colorFromBgr(bgr));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

// The session gets its connection in the initialiser list, before a control exists. In the body
// the order counts: the controls must be there before tab order and signals touch them, the sale
// sign must be set before the quantity box is filled, and the numbers must be found before
// fiscalization starts, because a failure there can already move the till to another document and
// rewrite the number boxes.
FrmZazo::FrmZazo(QWidget *parent)
    : ChildWindow(u"frmZazo"_s, u"Zazo"_s, {18795, 9885}, parent)
    , m_session(prepareConnection())
{
    createControls();
    arrangeTabOrder();
    connectEvents();
    connectPrintingEvents();

    m_session.setSaleSign(1);
    m_Command59->setText(u"AKTIVNA JE PRODAJA"_s);
    m_Command60->setText(u"storno "_s);
    setGridHeadings();
    // layoutArticleBoard takes the category from the session, so the category is cleared before
    // the layout and not after it.
    m_session.setBoardCategory(std::nullopt);
    clearBoard();
    layoutArticleBoard();
    layoutCategoryButtons();
    findNumbers();
    m_txtDatum->setText(regional::dateText(m_session.date()));
    m_Label7->setEnabled(false);
    m_Label8->setEnabled(false);
    for (QWidget *shown : std::initializer_list<QWidget *>{
             m_Label7, m_Label8, m_txtKusur, m_txtDatum, m_txtBrdok, m_txtBrblok, m_txtBrstavka})
        keepReadableWhenDisabled(shown);
    // A till that has written no line owns no receipt, so it shows none: the number found
    // may hold another till's lines by now.
    cutGridToHeadings();
    resetQuantity();
    m_txtUplata->setVisible(true);
    m_txtKusur->setVisible(true);
    m_txtKusur->setEnabled(false);
    m_cmdZakljucak->setVisible(false);
    readSellerDetails();
    startFiscalization();
    // A total of "0" is not the same as an empty label. txtUplata_Change and txtUplata_KeyDown
    // refuse a paid amount when this label is empty, which is how it stands after a receipt has
    // been printed or abandoned.
    m_Label11->setText(u"0"_s);
    m_Label7->setText(u"0"_s);
    m_Label8->clear();
    m_Label9->clear();
    // The button for a typed quantity waits until an article has been touched on the board or the
    // article lookup has been opened; emptyReceipt disables it again.
    m_cmdSnimi->setEnabled(false);
}

// Places of controls inside a frame count from the frame's corner. m_txtDatum at 120, 580 in
// Frame1, itself at 6550, 1700, therefore stands at 6670, 2280 in the window, and moving a frame
// moves all it holds.
void FrmZazo::createControls()
{
    setFont(fontOf(u"MS Sans Serif"_s, 8.25, true));
    setBackground(this, inactiveTitleColour);

    createBoard();

    // The headings are an ordinary row 0, since the table's own header is hidden below. A row
    // count of 1 thus means a receipt without lines, which is what the printing code tests for.
    m_MSFlexGrid1 =
        place(new QTableWidget(1, 5, this), u"MSFlexGrid1"_s, 30, 1170, gridWidth, gridHeight);
    m_MSFlexGrid1->setToolTip(gridToolTip);
    m_MSFlexGrid1->horizontalHeader()->hide();
    m_MSFlexGrid1->verticalHeader()->hide();
    m_MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_MSFlexGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_MSFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid takes the focus from a click but not from Tab. Cells are not edited in place: a
    // click copies the line into the entry boxes, and the quantity is corrected there.
    m_MSFlexGrid1->setFocusPolicy(Qt::ClickFocus);

    m_Command10 = button(this, u"Command10"_s, u"Operater ?"_s, 6550, 1170, 1700, 450);
    m_Command10->setToolTip(u"Klikni za upis sifre misom."_s);
    m_Command10->setFont(fontOf(u"Arial"_s, 11.25, true));
    m_txtOperater = textBox(this, u"txtOperater"_s, 8350, 1170, 1500, 450);
    m_txtOperater->setEchoMode(QLineEdit::Password);
    m_txtOperater->setMaxLength(13);
    QPalette operatorPalette = m_txtOperater->palette();
    operatorPalette.setColor(QPalette::Base, operatorPalette.color(QPalette::ToolTipBase));
    m_txtOperater->setPalette(operatorPalette);
    m_labelOperater = label(this, u"labelOperater"_s, QString(), 9950, 1170, 2600, 450);
    m_labelOperater->setAlignment(Qt::AlignCenter);
    m_labelOperater->setFont(fontOf(u"MS Sans Serif"_s, 13.5, false));

    m_Frame1 = frame(this, u"Frame1"_s, u"Dokument"_s, 6550, 1700, 6000, 1050);
    label(m_Frame1, u"lblDatum"_s, u"Datum"_s, 120, 300, 1300, 250);
    label(m_Frame1, u"lblBrdok"_s, u"Broj dokumenta"_s, 1480, 300, 1550, 250);
    label(m_Frame1, u"lblBrblok"_s, u"Broj racuna"_s, 3090, 300, 1250, 250);
    label(m_Frame1, u"lblBrstavka"_s, u"Stavka u  racunu"_s, 4400, 300, 1550, 250);
    m_txtDatum = textBox(m_Frame1, u"txtDatum"_s, 120, 580, 1300, 380);
    m_txtBrdok = textBox(m_Frame1, u"txtBrdok"_s, 1480, 580, 1550, 380);
    m_txtBrblok = textBox(m_Frame1, u"txtBrblok"_s, 3090, 580, 1250, 380);
    m_txtBrstavka = textBox(m_Frame1, u"txtBrstavka"_s, 4400, 580, 1550, 380);

    m_Frame2 =
        frame(this, u"Frame2"_s, u"Izbor Artikla po NAZIVU I SIFRI"_s, 6550, 2850, 6000, 800);
    m_cmdArtikal = button(m_Frame2, u"cmdArtikal"_s, u"?"_s, 120, 300, 500, 380);
    m_cmdArtikal->setToolTip(u"Klikni za izbor Artikla po Sifri ili Nazivu"_s);
    m_Label8 = label(m_Frame2, u"Label8"_s, QString(), 700, 300, 3700, 380);
    m_Label17 = label(m_Frame2, u"Label17"_s, u"jed. mj."_s, 4450, 300, 700, 380);
    m_Label9 = label(m_Frame2, u"Label9"_s, QString(), 5200, 300, 700, 380);

    m_Command59 = button(this, u"Command59"_s, u"PRODAJA"_s, 6550, 3750, 2950, 500);
    m_Command59->setFont(fontOf(u"Tahoma"_s, 8.25, false));
    setBackColor(m_Command59, colorFromBgr(lightGreen));
    m_Command60 = button(this, u"Command60"_s, u"STORNO"_s, 9600, 3750, 2950, 500);
    m_Command60->setFont(fontOf(u"Tahoma"_s, 8.25, false));
    setBackColor(m_Command60, colorFromBgr(lightGrey));

    m_Frame3 = frame(this, u"Frame3"_s, QString(), 12650, 1170, 6050, 1450);
    label(m_Frame3, u"lblSifra"_s, u"Šifra artikla"_s, 120, 240, 2200, 250);
    m_txtSifra = textBox(m_Frame3, u"txtSifra"_s, 120, 520, 2200, 420);
    limitTyping(m_txtSifra, 13);
    label(m_Frame3, u"lblCijena"_s, u"CIJENA"_s, 2450, 240, 1500, 250);
    m_Label7 = label(m_Frame3, u"Label7"_s, QString(), 2450, 520, 1500, 420);
    label(m_Frame3, u"lblKm"_s, u"KM"_s, 4000, 520, 500, 420);
    label(m_Frame3, u"lblUkupno"_s, u"UKUPNO KM"_s, 120, 1000, 1700, 380);
    m_Label11 = label(m_Frame3, u"Label11"_s, QString(), 1900, 960, 4000, 440);
    m_Label11->setFont(fontOf(u"Arial"_s, 13.5, true));

    m_Commandkol = button(this, u"Commandkol"_s, u"Količina ?"_s, 12650, 2700, 1500, 420);
    m_Commandkol->setToolTip(u"Klikni za upis kolicine misom."_s);
    m_txtKolicina = textBox(this, u"txtKolicina"_s, 14200, 2700, 1100, 420);
    m_txtKolicina->setMaxLength(8);
    m_cmdSnimi = button(this, u"cmdSnimi"_s, u"&Upiši količinu"_s, 15350, 2700, 1650, 420);
    m_cmdOdustani = button(this, u"cmdOdustani"_s, u"&Odustani od upisa"_s, 17050, 2700, 1700, 420);

    m_Frame4 = frame(this, u"Frame4"_s, u"Način plaćanja"_s, 12650, 3200, 3000, 1100);
    m_OptGotovina = option(m_Frame4, u"OptGotovina"_s, u"Gotovina"_s, 120, 300);
    m_OptKartica = option(m_Frame4, u"OptKartica"_s, u"Kartica"_s, 1500, 300);
    m_OptCek = option(m_Frame4, u"OptCek"_s, u"Ček"_s, 120, 680);
    m_OptVirman = option(m_Frame4, u"OptVirman"_s, u"Virman"_s, 1500, 680);
    // Matches the fallback in paymentMethod, so cash is what a till records when nobody touches
    // the options.
    m_OptGotovina->setChecked(true);

    const QFont amountFont = fontOf(u"Arial"_s, 13.5, true);
    m_Label4 = label(this, u"Label4"_s, u"UPLATA"_s, 15750, 3200, 1450, 250);
    m_txtUplata = textBox(this, u"txtUplata"_s, 15750, 3450, 1450, 450);
    m_Label14 = label(this, u"Label14"_s, u"KUSUR"_s, 17300, 3200, 1450, 250);
    m_txtKusur = textBox(this, u"txtKusur"_s, 17300, 3450, 1450, 450);
    for (QLineEdit *amount : {m_txtUplata, m_txtKusur}) {
        amount->setAlignment(Qt::AlignCenter);
        amount->setFont(amountFont);
    }

    m_Command61 = button(this, u"Command61"_s, u"Zaključi DAN"_s, 15750, 3950, 3000, 350);
    m_Command61->setToolTip(u"Zakljuci dokument za kraj radnog dana."_s);
    setBackColor(m_Command61, colorFromBgr(lightRed));
    m_cmdZakljucak =
        button(this, u"cmdZakljucak"_s, u"KLIKNI DA POTVRDIŠ  ZAKLJUČIVANJE DOKUMENTA"_s, 4200,
               5400, 10000, 1200);
    m_cmdZakljucak->setToolTip(
        u"zakljucak se radi na kraju dana ili smjene. prvo kliknite na slovo Z, a zatim na dugme "
        u"Zakljucak dokumenta"_s);
    m_cmdZakljucak->setFont(fontOf(u"Arial"_s, 11.25, true));
    setBackColor(m_cmdZakljucak, colorFromBgr(red));
    // The button lies across the article board: its top at 5400 falls inside Frame40, which begins
    // at 4350 and is 6000 high. Raising it keeps it above the frame whatever order the two are
    // created in.
    m_cmdZakljucak->raise();
}

void FrmZazo::createBoard()
{
    // The category buttons start on a grid of two rows; layoutCategoryButtons places them.
    const QFont categoryFont = fontOf(u"Tahoma"_s, 8.25, false);
    // The names "Command0" to "Command9" have eight characters. boardButtonNumber answers only to
    // names of nine, so the category buttons are neither hidden nor recoloured with the articles.
    for (int k = 0; k < 10; ++k) {
        const QRect start = till::categoryStartingPlace(k);
        QPushButton *category = button(this, u"Command"_s + QString::number(k), u"Command1"_s,
                                       start.left(), start.top(), start.width(), start.height());
        category->setFont(categoryFont);
        setBackColor(category, colorFromBgr(till::categoryColour(k)));
        m_categoryButtons[static_cast<size_t>(k)] = category;
    }
    m_categoryButtons[0]->setToolTip(u"Klikni zA POČETAK"_s);

    m_Frame40 = frame(this, u"Frame40"_s, QString(), 60, 4350, 20490, 6000);
    setBackground(m_Frame40, applicationWorkspaceColour);
    m_CmdStampa = button(m_Frame40, u"CmdStampa"_s, u"Štampaj racuna"_s, 480, 390, 1080, 1065);
    m_CmdStampa->setToolTip(u"Štampanje racuna."_s);
    m_Commandodust =
        button(m_Frame40, u"Commandodust"_s, u"Odustani od računa"_s, 2160, 390, 1110, 1065);
    m_Commandodust->setToolTip(
        u"Odustani od izdavanja racuna. Upisane stavke će biti brisani sa racuna."_s);
    const QFont articleFont = fontOf(u"Tahoma"_s, 9.75, true);
    // Slot j has the name "Command" + (10 + j) and the array index j - 1: slot 1 is "Command11" at
    // index 0, slot 44 is "Command54" at index 43. The place given here is provisional; the
    // buttons stay hidden until layoutArticleBoard has placed them.
    for (int j = 1; j <= 44; ++j) {
        QPushButton *article =
            button(m_Frame40, u"Command"_s + QString::number(10 + j), QString(), 0, 0, 3000, 400);
        article->setFont(articleFont);
        article->setVisible(false);
        m_articleButtons[static_cast<size_t>(j - 1)] = article;
    }
}

// Enter moves on as Tab does: from the operator code to the article code to the quantity.
void FrmZazo::arrangeTabOrder()
{
    QList<QWidget *> order{
        m_txtOperater, m_txtSifra,  m_txtKolicina, m_cmdSnimi,    m_cmdOdustani, m_cmdArtikal,
        m_Commandkol,  m_txtUplata, m_OptGotovina, m_OptKartica,  m_OptCek,      m_OptVirman,
        m_Command59,   m_Command60, m_Command61,   m_Command10,   m_CmdStampa,   m_Commandodust,
        m_txtDatum,    m_txtBrdok,  m_txtBrblok,   m_txtBrstavka, m_txtKusur};
    for (QPushButton *category : m_categoryButtons)
        order << category;
    for (QPushButton *article : m_articleButtons)
        order << article;
    // setTabOrder links two widgets at a time, so the chain is built from neighbouring pairs, each
    // starting where the last one ended. The 23 listed controls, ten categories and 44 articles
    // make 77 widgets and 76 links.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void FrmZazo::connectEvents()
{
    connect(m_Command59, &QPushButton::clicked, this, &FrmZazo::Command59_Click);
    connect(m_Command60, &QPushButton::clicked, this, &FrmZazo::Command60_Click);
    connect(m_Commandodust, &QPushButton::clicked, this, &FrmZazo::Commandodust_Click);
    connect(m_cmdOdustani, &QPushButton::clicked, this, &FrmZazo::cmdOdustani_Click);
    connect(m_cmdSnimi, &QPushButton::clicked, this, &FrmZazo::cmdSnimi_Click);
    connect(m_cmdArtikal, &QPushButton::clicked, this, &FrmZazo::cmdArtikal_Click);
    connect(m_Command10, &QPushButton::clicked, this, &FrmZazo::Command10_Click);
    connect(m_MSFlexGrid1, &QTableWidget::cellClicked, this,
            [this](int row, int) { MSFlexGrid1_Click(row); });

    enterActsAsTab(m_txtOperater);
    // The lookup hangs on losing the focus and not on a key, so it runs whether the cashier leaves
    // the box by Enter, Tab or a click elsewhere.
    onFocusLost(m_txtSifra, this, [this] { txtSifra_LostFocus(); });
    onKeyDown(m_txtSifra, this, [this](int key) { return txtSifra_KeyDown(key); });
    enterActsAsTab(m_txtSifra);
    onKeyDown(m_txtKolicina, this, [this](int key) { return txtKolicina_KeyDown(key); });
    // The list restricts characters and not their order, so a lone comma or sign can still stand
    // in the box. Whether the whole text is a quantity is decided by checkQuantity when the line
    // is written.
    acceptOnlyCharacters(m_txtKolicina, u"0123456789,+-"_s, [] { beep(); });
    connectTouchEvents();
}

// The session hands a failure back here as a value instead of throwing it. It is reported and the
// till opens all the same.
void FrmZazo::readSellerDetails()
{
    if (const std::optional<Failure> failure = m_session.readSeller())
        reportError(this, *failure);
}

// Three ways out: a failed start is reported and leaves the askers unset, a till outside fiscal
// mode needs none of this, and otherwise requests left over from before are settled and their
// stored printouts go to the printer.
void FrmZazo::startFiscalization()
{
    if (const std::optional<Failure> failure = m_session.startFiscalization()) {
        reportError(this, *failure);
        return;
    }
    if (!m_session.fiscalMode())
        return;
    // Both askers are handed over before the requests are settled, so that the session already has
    // a way to reach the cashier should settling call for it.
    m_session.setPinAsker([this] { return PinPad::ask(this, u"PIN bezbjednosnog elementa"_s); });
    m_session.setRefundAsker([this](const std::vector<fiscal::IssuedReceipt> &issued) {
        return askRefundOriginal(issued);
    });
    try {
        for (const till::StoredPrintout &printout : m_session.settleFiscalRequests())
            sendToReceiptPrinter(printout.lines, printout.payment, printout.fiscal);
    } catch (const Failure &failure) {
        reportTillFailure(failure);
    }
}

// The fiscal processor is waited for in a loop that repaints but holds the cashier's input
// back; what was clicked or typed meanwhile goes now, so that no second click prints again.
void FrmZazo::dropInputHeldWhileFiscalizing()
{
    if (!m_session.fiscalMode())
        return;
    // The filter sits on the application, so it sees events for all widgets and not just this
    // window's. Its life is this one pass over the waiting events: the QObject destructor removes
    // it on return, and input works again.
    InputDropper dropper;
    QCoreApplication::instance()->installEventFilter(&dropper);
    QCoreApplication::processEvents();
}

// A refund names the fiscal receipt it returns: one of the stored ones, or a number typed;
// then the buyer's identification, which the processor may require.
std::optional<fiscal::RefundReference>
FrmZazo::askRefundOriginal(const std::vector<fiscal::IssuedReceipt> &issued)
{
    // Only normal sales are offered, as a refund returns a sale. The box is editable, so a number
    // that is not in the list can still be typed.
    QStringList choices;
    for (const fiscal::IssuedReceipt &receipt : issued)
        if (receipt.request.transactionType == fiscal::TransactionType::Sale &&
            receipt.request.invoiceType == fiscal::InvoiceType::Normal)
            choices << receipt.document.invoiceNumber + u"  "_s + receipt.document.sdcDateTime;
    QInputDialog original(this);
    original.setObjectName(u"dlgPovratRacun"_s);
    original.setWindowTitle(u"Povrat"_s);
    original.setLabelText(u"Broj fiskalnog racuna koji se vraca:"_s);
    original.setComboBoxItems(choices);
    original.setComboBoxEditable(true);
    if (original.exec() != QDialog::Accepted)
        return std::nullopt;
    const QString chosen = original.textValue().trimmed();
    fiscal::RefundReference reference;
    // A list entry is the number, two spaces and the time. Taking the part before the first space
    // gives the bare number from an entry such as "A7  10:15" and leaves a typed "A7" as it is.
    reference.fiscalNumber = chosen.section(u' ', 0, 0);
    // This goes through all issued receipts, not just the offered ones. A typed number that
    // matches none leaves the reference without a time.
    for (const fiscal::IssuedReceipt &receipt : issued)
        if (receipt.document.invoiceNumber == reference.fiscalNumber)
            reference.dateTime = receipt.document.sdcDateTime;
    QInputDialog buyer(this);
    buyer.setObjectName(u"dlgPovratKupac"_s);
    buyer.setWindowTitle(u"Povrat"_s);
    buyer.setLabelText(u"Identifikacija kupca (JIB ili broj licne karte):"_s);
    // Cancelling either dialog gives up the whole reference, even though the receipt was already
    // chosen. Accepting an empty box is different: the reference is returned with an empty
    // identification.
    if (buyer.exec() != QDialog::Accepted)
        return std::nullopt;
    reference.buyerId = buyer.textValue().trimmed();
    return reference;
}

void FrmZazo::setGridHeadings()
{
    const QStringList headings{u"Šifra art."_s, u"Naziv art."_s, u"Kol."_s, u"Cij+PDV"_s,
                               u"Vrijednost"_s};
    if (m_MSFlexGrid1->rowCount() < 1)
        m_MSFlexGrid1->setRowCount(1);
    QFont headingFont = m_MSFlexGrid1->font();
    headingFont.setBold(true);
    for (int column = 0; column < 5; ++column) {
        auto *heading = new QTableWidgetItem(headings[column]);
        // Enabled without the selectable or editable flag: the headings look active but cannot be
        // selected like a line of the receipt.
        heading->setFlags(Qt::ItemIsEnabled);
        heading->setFont(headingFont);
        heading->setBackground(palette().color(QPalette::Button));
        m_MSFlexGrid1->setItem(0, column, heading);
    }
    // The columns add up to 1000 + 2900 + 600 + 800 + 1000 = 6300 twips, which leaves 100 of the
    // grid's 6400 over. A wider column has to take its room from another one or from gridWidth.
    setColumnWidthsInTwips(m_MSFlexGrid1, {1000, 2900, 600, 800, 1000});
    resizeInTwips(m_MSFlexGrid1, gridWidth, gridHeight);
}

// findDocumentNumber, findReceiptNumber and findLineNumber: the cashier never types a
// number, the till finds them from the stored lines.
void FrmZazo::findNumbers()
{
    m_session.findNumbers();
    showNumbers();
    for (QLineEdit *box : {m_txtDatum, m_txtBrdok, m_txtBrblok, m_txtBrstavka})
        box->setEnabled(false);
}

// Copies the session's numbers to the boxes and finds nothing itself, so it has to follow each
// session call that may change them. The last box shows the number the next line will get, not how
// many lines there are.
void FrmZazo::showNumbers()
{
    const till::ReceiptNumbers &numbers = m_session.numbers();
    m_txtBrdok->setText(QString::number(numbers.document));
    m_txtBrblok->setText(QString::number(numbers.receipt));
    m_txtBrstavka->setText(QString::number(numbers.nextLine));
}

// Called when the code box loses the focus and directly by pickArticleButton. An empty code
// returns at once and leaves the name, unit and price labels as they are.
void FrmZazo::lookUpArticle()
{
    if (m_txtSifra->text().isEmpty())
        return;
    try {
        const till::Article article = m_session.lookUp(m_txtSifra->text());
        // The label is more than display: writeEntry passes its text to the session as the line's
        // price, so the lookup has to come before the line is written.
        m_Label7->setText(regional::money(article.priceWithVat));
        m_Label8->setText(article.name);
        m_Label9->setText(article.unit);
    } catch (const Failure &failure) {
        reportError(this, failure);
        // Cleared before the focus moves. The lost-focus lookup then finds an empty box and stops,
        // so the same unknown code is not reported twice, and a line cannot be written from it
        // either.
        m_txtSifra->clear();
        m_txtOperater->setFocus();
    }
}

// Both refusals show a message, move the focus to the operator box and return false, but they
// leave different text: an empty box stays empty, while an unreadable quantity is replaced by "1".
bool FrmZazo::checkQuantity()
{
    switch (till::Session::checkQuantity(m_txtKolicina->text())) {
    case till::QuantityCheck::Accepted:
        return true;
    case till::QuantityCheck::Empty:
        showMessage(this, u"UNESITE KOLICINU"_s);
        break;
    case till::QuantityCheck::Invalid:
        showMessage(this, u"Niste kolicinu ispravno unijeli"_s);
        m_txtKolicina->setText(u"1"_s);
        break;
    }
    m_txtOperater->setFocus();
    return false;
}

// The way of the touch board, where the box's quantity is asked to be added to what the line has.
void FrmZazo::addToLine()
{
    writeEntry(till::LineWrite::AddQuantity);
}

// The way of the typed quantity, from Enter in the quantity box or from cmdSnimi. The box's text
// is the new quantity itself: a 3 typed after two touches of an article asks for 3 and not 5.
void FrmZazo::setLineQuantity()
{
    writeEntry(till::LineWrite::SetQuantity);
}

// Writes the code, quantity and price standing in the window as one line. It checks the quantity
// and the code first, so a refused entry never reaches the session, and it touches grid and total
// only after the session has returned.
void FrmZazo::writeEntry(till::LineWrite mode)
{
    if (!checkQuantity())
        return;
    if (m_txtSifra->text().isEmpty()) {
        showMessage(this, u"UNESITE SIFRU ARTIKLA"_s);
        m_txtOperater->setFocus();
        return;
    }
    till::EnteredLine entered;
    try {
        entered =
            m_session.enterLine(m_txtSifra->text(), m_txtKolicina->text(), m_Label7->text(), mode);
    } catch (const Failure &failure) {
        // Nothing was stored: the cashier sees why, and the grid shows the receipt as stored.
        reportTillFailure(failure);
        reloadReceiptGrid();
        m_txtOperater->setFocus();
        return;
    }
    // Another till may have taken the receipt shown: the line went to the one shown now.
    showNumbers();
    m_txtOperater->setFocus();
    showGridChange(entered.grid);
    showTotal();
    // The line itself is stored in this case, unlike in the catch above, so the message does not
    // end the method and the entry is reset as usual.
    if (entered.turnoverFailed)
        showMessage(this, u"Artikal sa tim nazivom ne nalazi se u bazi podataka"_s);
    resetEntry();
    // After a correction the focus stays on the quantity; after a new line it returns to the
    // operator box.
    if (entered.corrected)
        focusQuantity();
    else
        m_txtOperater->setFocus();
}

void FrmZazo::showTotal()
{
    m_Label11->setText(m_session.runningTotal().text());
}

void FrmZazo::focusQuantity()
{
    m_txtKolicina->setFocus();
    m_txtKolicina->selectAll();
}

// Draws the whole receipt from the stored lines. A failed read leaves the grid as it was and says
// nothing, because a reload may follow a failure the cashier has just been told about.
void FrmZazo::reloadReceiptGrid()
{
    std::vector<QStringList> lines;
    try {
        lines = m_session.receiptRows();
    } catch (const Failure &) {
        return;
    }
    // One row more for the headings: three stored lines make four grid rows, and grid row 1 shows
    // lines[0]. The rows must exist before their cells are set.
    const int rows = static_cast<int>(lines.size()) + 1;
    m_MSFlexGrid1->setRowCount(rows);
    fitGridWidth();
    for (int row = 1; row < rows; ++row)
        showGridCells(row, lines[static_cast<size_t>(row - 1)]);
}

// Below the headings' row, row 0 of the change is the grid's row 1.
void FrmZazo::showGridChange(const till::GridChange &change)
{
    const int row = change.row + 1;
    // A reload has already drawn all rows, so it returns instead of falling through to the cells.
    // An insert first pushes the later rows down, and a replacement overwrites the cells of a row
    // that is already there.
    switch (change.kind) {
    case till::GridChange::Kind::Reload:
        reloadReceiptGrid();
        return;
    case till::GridChange::Kind::Insert:
        m_MSFlexGrid1->insertRow(row);
        fitGridWidth();
        break;
    case till::GridChange::Kind::Replace:
        break;
    }
    showGridCells(row, change.cells);
}

void FrmZazo::showGridCells(int row, const QStringList &cells)
{
    // The table owns the items and deletes the one it replaces, so a row can be written over
    // repeatedly without freeing anything here.
    for (int column = 0; column < cells.size(); ++column)
        m_MSFlexGrid1->setItem(row, column, new QTableWidgetItem(cells[column]));
}

// A grid with more rows than it shows at once leaves room for its scroll bar.
void FrmZazo::fitGridWidth()
{
    resizeInTwips(m_MSFlexGrid1,
                  m_MSFlexGrid1->rowCount() < gridRowsWithoutScrolling ? gridWidth
                                                                       : gridWidthScrolling,
                  gridHeight);
}

// In storno mode the next line is a return again, as the quantity box shows at start.
void FrmZazo::resetEntry()
{
    // The article code and its price stay in the window on purpose of the next step: a quantity
    // typed now and confirmed with Enter goes to the same article again. Name and unit are
    // cleared.
    resetQuantity();
    m_Label8->clear();
    m_Label9->clear();
}

void FrmZazo::resetQuantity()
{
    m_txtKolicina->setText(m_session.saleSign() < 0 ? u"-1"_s : u"1"_s);
}

// Returns whether the lines are gone. On a failure reportTillFailure may already have moved the
// till to the next document, so a caller that gets false must not assume that the old receipt is
// still shown.
bool FrmZazo::deleteReceiptLines()
{
    try {
        m_session.cancelReceipt();
        return true;
    } catch (const Failure &failure) {
        reportTillFailure(failure);
        return false;
    }
}

// The code is checked when a category button is pressed, not while it is typed, and anew with each
// press. The result is kept in the session, where categoryButton_Click asks for it afterwards.
void FrmZazo::checkOperator()
{
    const till::SignIn signIn = m_session.signIn(m_txtOperater->text());
    if (signIn == till::SignIn::Accepted) {
        m_labelOperater->setText(m_session.operatorName());
        return;
    }
    // A failed check refuses as an unknown code does, only without the message.
    if (signIn == till::SignIn::Unknown)
        showMessage(this, u"NISTE OVLASTENI ZA RAD U PROGRAMU"_s);
    m_txtOperater->clear();
    m_labelOperater->clear();
    resetBoard();
    // Set after resetBoard, since a successful board layout puts the focus on the quantity box.
    m_txtOperater->setFocus();
}

// Forgets the slot codes without touching the buttons. layoutArticleBoard fills the codes in again
// and decides what shows.
void FrmZazo::clearBoard()
{
    m_slotCodes.fill(QString());
}

// Articles of the board category on their buttons, sized by how many there are. The
// buttons are found by their names, and a failure leaves the board without any article.
void FrmZazo::layoutArticleBoard()
{
    const QHash<QString, QWidget *> controls = ownControls();
    // Hidden before anything is read, so no article of the previous category can be left on the
    // board by one of the early returns below.
    hideArticleButtons(controls);
    if (const std::optional<int> category = m_session.boardCategory()) {
        // The operator button, Command10, takes the category's colour with its articles.
        const QColor colour =
            m_categoryButtons[static_cast<size_t>(*category)]->palette().color(QPalette::Button);
        for (QWidget *control : controls) {
            const std::optional<int> number = till::boardButtonNumber(control->objectName());
            // Numbers below 55 cover Command10 and the 44 article buttons. Command59, Command60
            // and Command61 also fit the name pattern and are kept out by this limit, as their
            // colours show the sale mode and the day closing.
            if (auto *boardButton = qobject_cast<QAbstractButton *>(control);
                boardButton && number && *number < 55)
                setBackColor(boardButton, colour);
        }
    }
    // pickArticleButton takes the touched article's code from m_slotCodes, not from the button's
    // caption, so codes and buttons have to be filled for the same category.
    const QString categoryCode = m_session.boardCategoryCode();
    for (int j = 1; j <= till::slotCount; ++j)
        m_slotCodes[static_cast<size_t>(j - 1)] = till::slotCode(categoryCode, j);

    till::ArticleBoard board;
    try {
        board = till::layOutArticleBoard(categoryCode, m_session.boardRows());
    } catch (const Failure &) {
        hideArticleButtons(controls);
        return;
    }
    // A read that throws and a slot row without a name arrive in different ways, as an exception
    // and as a value, and both end with an empty board and no message.
    if (board.failure) {
        hideArticleButtons(controls);
        return;
    }
    for (int j = 1; j <= till::slotCount; ++j) {
        auto *article =
            qobject_cast<QAbstractButton *>(controls.value(u"Command"_s + QString::number(10 + j)));
        const till::ArticleButton &slot = board.buttons[static_cast<size_t>(j - 1)];
        if (!article)
            continue;
        if (!slot.shown) {
            article->setVisible(false);
            continue;
        }
        // Caption, tip and place are set while the button is still hidden, so it never shows at
        // its former place or with its former article.
        article->setText(slot.caption);
        article->setToolTip(slot.toolTip);
        placeInTwips(article, slot.place.left(), slot.place.top(), slot.place.width(),
                     slot.place.height());
        article->setVisible(true);
    }
    // Reached only when the layout succeeded. Callers that want the focus elsewhere have to set it
    // after this method, as resetBoard's callers do with the operator box.
    focusQuantity();
    setEnabled(true);
}

// The category buttons from the catalogue rows "0" to "9", laid out once as the till opens.
void FrmZazo::layoutCategoryButtons()
{
    // If the rows cannot be read, the buttons keep their starting places and design captions from
    // createBoard.
    std::vector<till::BoardRow> rows;
    try {
        rows = m_session.categoryRows();
    } catch (const Failure &failure) {
        reportError(this, failure);
        return;
    }
    const till::CategoryLayout layout = till::layOutCategoryButtons(rows);
    for (size_t k = 0; k < m_categoryButtons.size(); ++k) {
        QPushButton *category = m_categoryButtons[k];
        const till::CategoryButton &placed = layout.buttons[k];
        if (placed.caption)
            category->setText(*placed.caption);
        placeInTwips(category, placed.place.left(), placed.place.top(), placed.place.width(),
                     placed.place.height());
        // Kept is neither shown nor hidden: the button's visibility is left alone, so it must not
        // be turned into a plain true or false.
        if (placed.visibility != till::Visibility::Kept)
            category->setVisible(placed.visibility == till::Visibility::Shown);
    }
    // Reported last, after the buttons have taken what the layout had settled before it failed.
    if (layout.failure)
        reportError(this, *layout.failure);
}

void FrmZazo::resetBoard()
{
    clearBoard();
    m_session.setBoardCategory(std::nullopt);
    layoutArticleBoard();
}

// The quantity box follows the mode: positive in sale mode, negative in storno mode. A box
// holding no number yet keeps its text; only the mode changes.
void FrmZazo::showQuantityInMode()
{
    if (const std::optional<QString> quantity =
            till::Session::quantityInMode(m_txtKolicina->text(), m_session.saleSign()))
        m_txtKolicina->setText(*quantity);
}

// Changes the sign before the quantity, because showQuantityInMode reads it from the session.
// Returning to sale mode also takes the category off the board, which entering storno does not:
// there an article on the board can be touched straight away.
void FrmZazo::Command59_Click()
{
    m_session.setSaleSign(1);
    showQuantityInMode();
    m_Command59->setText(u"AKTIVNA JE PRODAJA"_s);
    setBackColor(m_Command59, colorFromBgr(lightGreen));
    m_Command60->setText(u"STORNO "_s);
    setBackColor(m_Command60, QColor());
    resetBoard();
}

void FrmZazo::Command60_Click()
{
    // Asked before anything changes, so a refusal leaves the till in the mode it had. The manager
    // is only asked for when the setting requires it.
    if (access::managerRequired(u"access/storno"_s) && !managerAllows(this, u"storno"_s))
        return;
    m_session.setSaleSign(-1);
    showQuantityInMode();
    m_Command59->setText(u"PRODAJA"_s);
    setBackColor(m_Command59, QColor());
    m_Command60->setText(u"AKTIVAN JE STORNO "_s);
    setBackColor(m_Command60, colorFromBgr(lightRed));
}

void FrmZazo::emptyReceipt()
{
    // The receipt's lines are gone and its number is free for any till to take.
    cutGridToHeadings();
    resetBoard();
    m_txtOperater->clear();
    m_txtSifra->clear();
    m_Label7->clear();
    m_Label11->clear();
    showNumbers();
    m_cmdSnimi->setEnabled(false);
    // The total label is already empty at this point, so the change handler set off by clearing
    // the paid amount takes its early exit instead of working out change.
    m_txtUplata->clear();
    m_txtKusur->clear();
}

void FrmZazo::Commandodust_Click()
{
    // A receipt whose lines could not be deleted stays on the screen as it is stored.
    if (deleteReceiptLines())
        emptyReceipt();
    m_txtOperater->setFocus();
}

// Drops the entry being typed and nothing stored; the receipt's lines are deleted through
// Commandodust_Click.
void FrmZazo::cmdOdustani_Click()
{
    resetEntry();
    m_txtOperater->setFocus();
}

void FrmZazo::cmdSnimi_Click()
{
    setLineQuantity();
}

void FrmZazo::cmdArtikal_Click()
{
    showArticleLookup();
    m_cmdSnimi->setEnabled(true);
}

void FrmZazo::showArticleLookup()
{
    // The dialog writes the chosen code and name into the till and moves the focus on,
    // so the code box's lost-focus lookup runs; it is unloaded when it returns.
    FrmSifart1 lookup(m_txtSifra, m_Label8, m_txtKolicina, this);
    lookup.exec();
}

void FrmZazo::Command10_Click()
{
    showOperatorKeypad();
    // A new code counts only once a category button has checked it, so the articles on the board
    // are taken away until then. The focus is set afterwards because the layout moves it to the
    // quantity box.
    resetBoard();
    m_txtOperater->setFocus();
}

void FrmZazo::MSFlexGrid1_Click(int row)
{
    // Row 0 holds the headings and is no line to correct.
    if (row <= 0 || row >= m_MSFlexGrid1->rowCount())
        return;
    const auto cell = [this, row](int column) {
        // A table cell that was never set has no item, so the pointer is tested and such a cell
        // reads as empty text.
        const QTableWidgetItem *item = m_MSFlexGrid1->item(row, column);
        return item ? item->text() : QString();
    };
    // Copies the line back into the entry: column 0 is the code, 1 the name, 2 the quantity and 3
    // the price. The price comes from the line and not from a new lookup, and a quantity confirmed
    // with Enter then goes through setLineQuantity.
    m_txtKolicina->setText(cell(2));
    showWhole(m_txtSifra, cell(0));
    m_Label8->setText(cell(1));
    m_Label7->setText(cell(3));
    focusQuantity();
}

void FrmZazo::txtSifra_LostFocus()
{
    lookUpArticle();
}

// True means the key has been dealt with. Enter on a filled box returns false and so goes on to
// act as Tab, which moves the focus away and sets off the lookup.
bool FrmZazo::txtSifra_KeyDown(int key)
{
    if (key == Qt::Key_End) {
        printReceipt();
        return true;
    }
    if (key == Qt::Key_Return && m_txtSifra->text().isEmpty()) {
        showMessage(this, u"UNESITE SIFRU ARTIKLA"_s);
        m_txtOperater->setFocus();
        return true;
    }
    return false;
}

bool FrmZazo::txtKolicina_KeyDown(int key)
{
    if (key != Qt::Key_Return)
        return false;
    setLineQuantity();
    return true;
}

// A receipt whose payment was taken but whose printout failed may have been paid for:
// the cashier decides whether its lines go. Every other receipt left unprinted goes.
void FrmZazo::unloadSteps()
{
    // The question is put only for a paid receipt that was not printed; otherwise the first
    // operand already decides. Answering no keeps the lines stored, and the screen is emptied
    // either way.
    if (!m_session.paidButUnprinted() ||
        askYesNo(this,
                 u"Racun je naplacen, ali nije odstampan. Ako napustite kasu, njegove stavke ce "
                 u"biti obrisane. Obrisati stavke racuna?"_s,
                 u"TERVAL"_s))
        deleteReceiptLines();
    emptyReceipt();
}

// Touch board, payment and keypads.
void FrmZazo::connectTouchEvents()
{
    // Each lambda captures its number by value, since the loop variable is gone when a button is
    // clicked. Categories count from 0, slots from 1.
    for (int k = 0; k < till::categoryCount; ++k)
        connect(m_categoryButtons[static_cast<size_t>(k)], &QPushButton::clicked, this,
                [this, k] { categoryButton_Click(k); });
    for (int j = 1; j <= till::slotCount; ++j)
        connect(m_articleButtons[static_cast<size_t>(j - 1)], &QPushButton::clicked, this,
                [this, j] { pickArticleButton(j); });
    connect(m_Commandkol, &QPushButton::clicked, this, &FrmZazo::Commandkol_Click);
    connect(m_txtUplata, &QLineEdit::textChanged, this, &FrmZazo::txtUplata_Change);
    onKeyDown(m_txtUplata, this, [this](int key) { return txtUplata_KeyDown(key); });
}

QHash<QString, QWidget *> FrmZazo::ownControls()
{
    QHash<QString, QWidget *> controls;
    for (QWidget *control : controlsByName(this)) {
        // Controls of a dialog opened over the till belong to the dialog's window. They are left
        // out, as they may carry the same names as the board's buttons and would take their place
        // in the map.
        if (control->window() == window())
            controls.insert(control->objectName(), control);
    }
    return controls;
}

void FrmZazo::hideArticleButtons(const QHash<QString, QWidget *> &controls)
{
    for (QWidget *control : controls) {
        const std::optional<int> number = till::boardButtonNumber(control->objectName());
        // Begins above 10 so that Command10, the operator button, stays visible; it shares the
        // articles' colour but not their hiding.
        if (number && *number > 10 && *number < 55)
            control->setVisible(false);
    }
}

// The operator is checked before the board changes. On a refusal checkOperator has already cleared
// code, name and board, so there is nothing left to do here.
void FrmZazo::categoryButton_Click(int category)
{
    checkOperator();
    if (!m_session.operatorSignedIn())
        return;
    clearBoard();
    m_session.setBoardCategory(category);
    layoutArticleBoard();
    m_Frame40->setTitle(m_categoryButtons[static_cast<size_t>(category)]->text());
}

// One touch sells one unit of the slot's article, or takes one back in storno mode, and
// the till is back in sale mode for the next touch.
void FrmZazo::pickArticleButton(int slot)
{
    showWhole(m_txtSifra, m_slotCodes[static_cast<size_t>(slot - 1)]);
    // The order matters: the lookup fills in the price that addToLine reads. If it fails it
    // empties the code box, and writeEntry then refuses the entry.
    lookUpArticle();
    addToLine();
    // The sign changes only after the line is written. In storno the box holds "-1", the line is
    // entered with it, resetEntry puts "-1" back because the sign is still negative, and the two
    // calls here make it "1" for the next touch.
    m_session.setSaleSign(1);
    showQuantityInMode();
    m_Command59->setText(u"AKTIVNA JE PRODAJA"_s);
    setBackColor(m_Command59, QApplication::palette(m_Command59).color(QPalette::Dark));
    m_Command60->setText(u"storno "_s);
    setBackColor(m_Command60, QColor());
    m_cmdSnimi->setEnabled(true);
    // Leaves the quantity selected, so that typing a number and pressing Enter corrects the line
    // just made.
    focusQuantity();
}

void FrmZazo::showOperatorKeypad()
{
    // The visible confirm button is the sign that the till waits for the closing letter, so only
    // then does the keypad get its extra row.
    FrmTast keypad(m_txtOperater, this, m_cmdZakljucak->isVisible());
    keypad.exec();
}

void FrmZazo::Commandkol_Click()
{
    {
        FrmTastkol keypad(m_txtKolicina, this);
        keypad.exec();
    }
    if (m_txtKolicina->text().isEmpty())
        m_txtKolicina->setText(u"1"_s);
    // A quantity that does not read as a number (a lone comma) is left for the entry to refuse.
    if (m_session.saleSign() < 0) {
        if (const std::optional<QString> negated =
                till::Session::negatedQuantity(m_txtKolicina->text()))
            m_txtKolicina->setText(*negated);
    }
    m_txtOperater->setFocus();
    focusQuantity();
}

// The change follows every keystroke; a paid amount that does not read as a number (yet)
// shows no change rather than the change of an amount no longer typed.
void FrmZazo::txtUplata_Change()
{
    if (m_Label11->text().isEmpty()) {
        // Clearing the box sets off this handler once more. That second call finds the box empty,
        // its own clear changes nothing, and so no further signal follows.
        m_txtUplata->clear();
        return;
    }
    showChange();
}

// Without a total the first key brings the message and empties the box. Keys other than Enter
// return false and go on to the box; Enter works out the change and returns to the operator box.
bool FrmZazo::txtUplata_KeyDown(int key)
{
    if (m_Label11->text().isEmpty()) {
        showMessage(this,
                    u"Prethodno morate unijeti podatke da bi mogli izracunati povrat novca"_s);
        m_txtUplata->clear();
        m_txtOperater->setFocus();
    }
    if (key != Qt::Key_Return)
        return false;
    if (!m_txtUplata->text().isEmpty())
        showChange();
    m_txtOperater->setFocus();
    return true;
}

void FrmZazo::showChange()
{
    // When no change can be worked out the box is emptied, so an earlier amount does not stay
    // beside a new payment.
    m_txtKusur->setText(
        till::changeText(m_txtUplata->text(), m_Label11->text()).value_or(QString()));
}

// Receipt printing and document closing.

void FrmZazo::connectPrintingEvents()
{
    connect(m_CmdStampa, &QPushButton::clicked, this, &FrmZazo::CmdStampa_Click);
    connect(m_Command61, &QPushButton::clicked, this, &FrmZazo::Command61_Click);
    connect(m_cmdZakljucak, &QPushButton::clicked, this, &FrmZazo::cmdZakljucak_Click);
}

PaymentMethod FrmZazo::paymentMethod() const
{
    if (m_OptKartica->isChecked())
        return PaymentMethod::Card;
    if (m_OptCek->isChecked())
        return PaymentMethod::Cheque;
    if (m_OptVirman->isChecked())
        return PaymentMethod::Transfer;
    return PaymentMethod::Cash;
}

// The answer means "printing may go on", not "the lines were deleted". reportTillFailure gives
// false only when another till closed the document; after any other failure it gives true, and
// CmdStampa_Click carries on to the payment method.
bool FrmZazo::deleteZeroLines()
{
    try {
        m_session.dropZeroLines();
    } catch (const Failure &failure) {
        return reportTillFailure(failure);
    }
    return true;
}

// Stricter than deleteZeroLines: any failure returns false and stops the printing.
bool FrmZazo::markPaymentMethod()
{
    try {
        m_session.markPayment(paymentMethod());
        return true;
    } catch (const Failure &failure) {
        reportTillFailure(failure);
        return false;
    }
}

bool FrmZazo::printReceipt()
{
    // Fewer than two rows means headings alone, with no line to print.
    if (m_MSFlexGrid1->rowCount() < 2) {
        showMessage(this, u"Niste unijeli sifru artikla i kolicinu,  ili niste podatke snimili"_s,
                    u"TERVAL"_s);
        return false;
    }
    // Method and amounts are taken from the window now, because the boxes are emptied before the
    // printout is sent, and the cash drawer still depends on the method then.
    const till::Payment payment{paymentMethod(), m_txtUplata->text(), m_txtKusur->text()};
    QStringList lines;
    try {
        lines = m_session.printReceipt(payment);
    } catch (const Failure &failure) {
        // Input held back is dropped on both ways out, and here before the message opens, so that
        // a waiting click or Enter cannot answer it unread.
        dropInputHeldWhileFiscalizing();
        // The lines stay stored and on the same receipt, so it can be printed again once
        // the cause is put right; the grid shows what is stored (zero lines are gone).
        reportTillFailure(failure);
        reloadReceiptGrid();
        return false;
    }
    dropInputHeldWhileFiscalizing();
    // The paid amount is cleared first, as this runs the change handler, which may still write to
    // m_txtKusur while the total is shown.
    m_txtUplata->clear();
    m_txtKusur->clear();
    // The session has finished the receipt, so the window moves on before anything is sent to the
    // printer. A printer failure is then reported without bringing the old receipt back.
    startNextReceipt();
    sendToReceiptPrinter(lines, payment.method, m_session.lastFiscalPrint());
    if (const std::optional<Failure> &copyFailure = m_session.refundCopyFailure())
        reportTillFailure(*copyFailure);
    return true;
}

void FrmZazo::cutGridToHeadings()
{
    // The session's rows and the grid's rows are dropped together: showGridChange places later
    // changes by a row number from the session, which would miss its row if one side kept old
    // lines.
    m_session.forgetReceiptRows();
    m_MSFlexGrid1->setRowCount(1);
    resizeInTwips(m_MSFlexGrid1, gridWidth, gridHeight);
}

void FrmZazo::startNextReceipt()
{
    showNumbers();
    for (QLabel *shown : {m_Label11, m_Label7, m_Label8, m_Label9})
        shown->clear();
    m_txtOperater->setFocus();
    cutGridToHeadings();
}

// Handles its own failures, so callers can go on whatever the printer does. Nothing is sent when
// the output is not set to the printer, and the drawer opens for cash only.
void FrmZazo::sendToReceiptPrinter(const QStringList &lines, PaymentMethod payment,
                                   const std::optional<till::FiscalPrint> &fiscal)
{
    try {
        if (receiptOutput() != ReceiptOutput::Printer)
            return;
        QList<LineReplacement> qrCodes;
        if (fiscal) {
            const fiscal::QrOutput output = fiscal::qrOutputFromSettings();
            // Each code names the text line it replaces. A code without a URL is passed over, and
            // its line goes out as the text it is.
            for (const till::FiscalPrint::Code &code : fiscal->codes)
                if (!code.verificationUrl.isEmpty())
                    qrCodes.append(
                        {code.line, fiscal::qrPrinterBytes(code.verificationUrl.toUtf8(), output)});
        }
        printOnReceiptPrinter(
            lines, payment == PaymentMethod::Cash ? CashDrawer::Open : CashDrawer::Keep, qrCodes);
    } catch (const Failure &failure) {
        // The receipt is stored and in the receipt file; "Paragon blok" prints it again.
        reportError(this, failure);
    }
}

void FrmZazo::CmdStampa_Click()
{
    // A receipt whose payment could not be stored is not printed: its journal entry would
    // record it without one. It stays open as it is, to be printed again, unless another
    // till's closing took it in.
    if (!deleteZeroLines() || !markPaymentMethod())
        return;
    // Read before printing, because a printed receipt cuts the grid to its headings and would look
    // the same as an empty one. With nothing entered, printReceipt shows its message and the reset
    // below still runs.
    const bool nothingEntered = m_MSFlexGrid1->rowCount() < 2;
    // A receipt that could not be written keeps its operator, paid amount and method, so
    // the cashier prints it again as it is.
    if (!printReceipt() && !nothingEntered)
        return;
    // From here the next customer starts clean: sale mode, no category on the board, no operator
    // and cash as the method. The code has to be entered again before a category opens.
    Command59_Click();
    m_txtSifra->clear();
    m_txtOperater->clear();
    m_labelOperater->clear();
    m_session.clearOperatorName();
    for (QLabel *shown : {m_Label7, m_Label8, m_Label9})
        shown->clear();
    m_txtUplata->clear();
    m_txtKusur->clear();
    m_OptGotovina->setChecked(true);
}

void FrmZazo::Command61_Click()
{
    if (access::managerRequired(u"access/closing"_s) && !managerAllows(this, u"zakljucak"_s))
        return;
    m_cmdZakljucak->setVisible(true);
    // Emptied so that the closing letter has to be typed afresh and an operator code already in
    // the box cannot serve as the confirmation.
    m_txtOperater->clear();
    showMessage(this, u"Ukoliko zelite zakljuciti DAN u polje operater upisite slovo z i "
                      u"kliknite na POTVRDI ZAKLJUCIVANJE"_s);
    m_txtOperater->setFocus();
}

void FrmZazo::cmdZakljucak_Click()
{
    // Hidden whatever follows, so a refused or failed closing has to start again from
    // Command61_Click.
    m_cmdZakljucak->setVisible(false);
    // The comparison minds the case: "z" and "zak" confirm, "Z" does not. The box hides what is
    // typed, so the message repeats what is wanted.
    if (!m_txtOperater->text().startsWith(u'z')) {
        showMessage(this,
                    u"Dokument nije zakljucen! Ukoliko zelite zakljuciti dokument ponovno "
                    u"kliknite na dugme Zakljuci dokument pa u polju Operater upisite slovo z "
                    u"ili rijec koja pocinje sa z a zatim potvrdite zakljucivanje. "_s,
                    u"TERVAL"_s);
        return;
    }
    std::optional<int> closed;
    try {
        closed = printClosingReport();
    } catch (const Failure &failure) {
        // Nothing was closed: the till stays on the document, and the cashier learns why.
        reportError(this, failure);
        return;
    }
    // Also runs when there was no document to close. Only the backup depends on a number having
    // come back.
    moveToNextDocument();
    if (closed)
        backUpClosedDocument(*closed);
}

// Returns the number of the closed document even when its report could not be made, and nothing
// when there was no document. A failure thrown by closeDocument passes through to
// cmdZakljucak_Click, which then leaves the till where it is.
std::optional<int> FrmZazo::printClosingReport()
{
    const till::Session::Closing closing = m_session.closeDocument();
    if (!closing.document) {
        showMessage(this, u"Stampa nije moguca - nema tog dokumenta"_s, u"TERVAL"_s);
        return std::nullopt;
    }
    // The document is closed all the same; the cashier learns why there is no report.
    if (closing.reportFailure)
        reportError(this, *closing.reportFailure);
    QString whereTo = u"zaključak nije napravljen"_s;
    // Replaces the text saying that no report was made. The printer's outcome is then added to the
    // file's name, so the status line tells apart a report that was printed, one that failed to
    // print and one that was not meant for the printer.
    if (!closing.report.isEmpty()) {
        whereTo = u"zaključak je u datoteci "_s + AppSettings::closingFile();
        switch (sendClosingToPrinter(closing.report)) {
        case PrinterOutcome::Printed:
            whereTo += u" i na štampaču računa"_s;
            break;
        case PrinterOutcome::Failed:
            whereTo += u"; štampač računa ga nije odštampao"_s;
            break;
        case PrinterOutcome::NotAsked:
            break;
        }
    }
    showStatus(this, u"Dokument "_s + QString::number(*closing.document) + u" zaključen: "_s +
                         QString::number(closing.receipts) + u" računa, ukupno "_s +
                         regional::money(closing.total) + u" KM; "_s + whereTo + u'.');
    return closing.document;
}

// The report is in its file already; a printer that fails is reported and the report
// stays there.
FrmZazo::PrinterOutcome FrmZazo::sendClosingToPrinter(const QStringList &report)
{
    // The document is already closed here. A printer failure let through would be taken by
    // cmdZakljucak_Click for a failed closing, and the move to the next document and the backup
    // would be skipped.
    try {
        if (closingOutput() != ReceiptOutput::Printer)
            return PrinterOutcome::NotAsked;
        printOnReceiptPrinter(report);
        return PrinterOutcome::Printed;
    } catch (const Failure &failure) {
        reportError(this, failure);
        return PrinterOutcome::Failed;
    }
}

// Serves both a closing made on this till and one found to have been made on another. The session
// moves first, since showNumbers reads the new numbers from it.
void FrmZazo::moveToNextDocument()
{
    m_session.moveToNextDocument();
    showNumbers();
    cutGridToHeadings();
    for (QLabel *shown : {m_Label7, m_Label8, m_Label9, m_Label11})
        shown->clear();
    m_txtSifra->clear();
    m_txtOperater->setFocus();
    m_txtOperater->clear();
}

// Returns false only when the document was closed elsewhere, after moving the till to the next
// one; true means it is still on the same document. Callers that go on working with the receipt
// need this difference.
bool FrmZazo::reportTillFailure(const Failure &failure)
{
    if (failure.code() == till::documentClosedElsewhere) {
        showMessage(this, failure.description(), u"TERVAL"_s);
        moveToNextDocument();
        return false;
    }
    // These are conditions of the daily work with a description meant for the cashier, so they are
    // shown as plain messages; other failures go through reportError.
    if (failure.code() == till::documentFull || failure.code() == FailureCode::FiscalNotIssued ||
        failure.code() == FailureCode::FiscalRefused ||
        failure.code() == FailureCode::FiscalUnknown)
        showMessage(this, failure.description(), u"TERVAL"_s);
    else
        reportError(this, failure);
    return true;
}

// The copy is made in the background while the till takes the next sale; a backup that
// fails is reported when it fails, to the till or, once it is left, the screen, and never
// undoes the closing.
void FrmZazo::backUpClosedDocument(int document)
{
    // The callback is tied to the application, which outlives this window, and not to the till.
    // The QPointer turns null once the till is destroyed, so a late failure can still be shown
    // without touching a deleted window.
    m_session.backUpClosedDocument(
        document, qApp, [till = QPointer<FrmZazo>(this)](const std::optional<Failure> &failure) {
            if (failure)
                showMessage(till, u"Dokument je zakljucen, ali kopija baze nije napravljena: "_s +
                                      failure->description());
        });
}

} // namespace zazo
