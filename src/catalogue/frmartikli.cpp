/*
 * Runs the article maintenance window: it builds the fields, buttons and grid, and moves an
 * article between them and the catalogue. Leaving the code field on a known code, or
 * double-clicking a grid row, loads an article and switches to correction mode; correcting,
 * deleting, labelling or cancelling leads back to entry mode. The code field names the article to
 * delete or label, so it stays disabled while an article is loaded. Saving and correcting pass
 * validate() first, then hand the texts of entry() to the catalogue and refill the grid. A Failure
 * there is reported and leaves the fields as they were.
 */
#include "catalogue/frmartikli.h"

#include "access/access.h"
#include "app/messages.h"
#include "app/shopsetup.h"
#include "app/toolkit.h"
#include "catalogue/articleprices.h"
#include "catalogue/frmsifart2.h"
#include "data/connection.h"
#include "data/failure.h"
#include "data/printoutfile.h"
#include "data/receiptprinter.h"
#include "data/settings.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace zazo {

namespace {

// Positions and sizes are in twips, 1440 to the inch. A row's field starts at firstRowTop + row *
// rowStep inside its frame: row 2 starts at 360 + 2 * 720 = 1800 and ends at 2175, which leaves
// 345 before row 3.
constexpr int fieldLeft = 2400;
constexpr int fieldWidth = 2535;
constexpr int rowHeight = 375;
constexpr int rowStep = 720;
constexpr int firstRowTop = 360;
constexpr int buttonTop = 8640;
constexpr int buttonWidth = 850;
constexpr int buttonHeight = 495;
constexpr int gridLeft = 5445;
constexpr int gridTop = 225;
constexpr int gridWidth = 11175;
constexpr int gridHeight = 8820;
constexpr int narrowGridWidth = 6680;

// The comma is the decimal sign and the point is left out, so 8,55 can be typed and 8.55 cannot.
// The set limits characters, not form: +- consists of permitted ones and is left for the later
// conversion to refuse.
const QString numberCharacters = QStringLiteral("0123456789,+-");

QFont arial(double points, bool bold = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QGroupBox *frame(QWidget *parent, const QString &name, const QString &caption)
{
    auto *box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    box->setFont(arial(9.75));
    box->setStyleSheet(QStringLiteral("QGroupBox::title { color: palette(highlight); }"));
    return box;
}

// A caption on the left and its field on the right, on the given row of a frame.
QLineEdit *field(QGroupBox *frame, int row, const QString &caption, const QString &name,
                 int width = fieldWidth)
{
    auto *label = new QLabel(caption, frame);
    label->setFont(arial(12));
    // The caption starts at 120 and is 2400 - 180 = 2220 wide, so it ends at 2340, 60 twips before
    // the field.
    placeInTwips(label, 120, firstRowTop + row * rowStep, fieldLeft - 180, rowHeight);
    auto *edit = new QLineEdit(frame);
    edit->setObjectName(name);
    placeInTwips(edit, fieldLeft, firstRowTop + row * rowStep, width, rowHeight);
    return edit;
}

void tooltipYellow(QLineEdit *edit)
{
    // The change is made on a copy of the field's own palette, so the text colours stay and only
    // the background differs.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    edit->setPalette(palette);
}

// The buttons share one row and one size; only the left edge tells them apart, so two that are
// shown in different modes can take the same place.
QPushButton *button(QWidget *parent, const QString &name, const QString &caption, int left)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    placeInTwips(b, left, buttonTop, buttonWidth, buttonHeight);
    return b;
}

} // namespace

// The order of the calls matters: the later three use the widgets that buildControls() creates.
// m_db is declared before m_catalogue in the class, so the connection is ready when the catalogue
// receives it.
FrmArtikli::FrmArtikli(QWidget *parent)
    : ChildWindow(QStringLiteral("frmArtikli"), QStringLiteral("Artikli"), {15240, 9690}, parent)
    , m_db(prepareConnection())
    , m_catalogue(m_db)
{
    buildControls();
    setUpTabOrderAndKeys();
    enterEntryMode();
    fillGrid();
}

// A window deleted without being closed first unloads now, while its fields and record
// sets are whole, so that the focus leaving a field on the way finds the window unloaded.
FrmArtikli::~FrmArtikli()
{
    if (!isUnloaded())
        close();
}

void FrmArtikli::buildControls()
{
    QGroupBox *frame2 =
        frame(this, QStringLiteral("Frame2"), QStringLiteral("Podaci za inventuru"));
    placeInTwips(frame2, 120, 120, 5175, firstRowTop + 3 * rowStep);
    m_txtZaduzenje = field(frame2, 0, QStringLiteral("Zaduzenje"), QStringLiteral("txtZaduzenje"));
    m_txtZaduzenje->setFont(arial(8.25, true));
    m_txtPromet = field(frame2, 1, QStringLiteral("Promet"), QStringLiteral("txtPromet"));
    m_txtInventura = field(frame2, 2, QStringLiteral("Inventura"), QStringLiteral("txtInventura"));
    // These two counters are shown but not entered: entry() leaves them out, so nothing typed here
    // could reach the catalogue.
    for (QLineEdit *counter : {m_txtZaduzenje, m_txtPromet}) {
        counter->setEnabled(false);
        tooltipYellow(counter);
        keepReadableWhenDisabled(counter);
    }

    QGroupBox *frame1 = frame(this, QStringLiteral("Frame1"), QStringLiteral("Podaci za artikle"));
    placeInTwips(frame1, 120, 2460, 5175, firstRowTop + 7 * rowStep);
    // The code field is 600 narrower than the others to make room for the lookup button. It ends
    // at 2400 + 1935 = 4335; the button runs from 4440 to 4935, where the full-width fields end
    // too.
    m_txtSifra = field(frame1, 0, QStringLiteral("Sifra artikla"), QStringLiteral("txtSifra"),
                       fieldWidth - 600);
    limitTyping(m_txtSifra, 13);
    m_txtSifra->setToolTip(shop::codingHint());
    tooltipYellow(m_txtSifra);
    m_cmdArtikal = new QPushButton(QStringLiteral("?"), frame1);
    m_cmdArtikal->setObjectName(QStringLiteral("CmdArtikal"));
    m_cmdArtikal->setToolTip(QStringLiteral("Izbor Artikla po Sifri ili Nazivu"));
    placeInTwips(m_cmdArtikal, fieldLeft + fieldWidth - 495, firstRowTop, 495, rowHeight);
    m_txtNaziv = field(frame1, 1, QStringLiteral("Naziv artikla"), QStringLiteral("txtNaziv"));
    limitTyping(m_txtNaziv, 40);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8.25);
    m_txtNaziv->setFont(tahoma);
    m_txtNabavka = field(frame1, 2, QStringLiteral("Nabavka"), QStringLiteral("txtNabavka"));
    m_txtJM = field(frame1, 3, QStringLiteral("Jedinica mjere"), QStringLiteral("txtJM"));
    limitTyping(m_txtJM, 3);
    m_txtPDV = field(frame1, 4, QStringLiteral("Stopa PDV"), QStringLiteral("txtPDV"));
    m_txtCijenaBezPDV = field(frame1, 5, QStringLiteral("Cijena artikla bez PDV"),
                              QStringLiteral("txtCijenaBezPDV"));
    m_txtCijenaSaPDV =
        field(frame1, 6, QStringLiteral("Cijena artikla sa PDV"), QStringLiteral("txtCijenaSaPDV"));
    for (QLineEdit *centred :
         {m_txtZaduzenje, m_txtPromet, m_txtInventura, m_txtNabavka, m_txtJM, m_txtPDV})
        centred->setAlignment(Qt::AlignCenter);
    for (QLineEdit *price : {m_txtCijenaBezPDV, m_txtCijenaSaPDV})
        price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Save and correct share the place at 120, close and label the one at 1605. enterEntryMode()
    // and enterCorrectionMode() show one of each pair and hide the other, so a change to one of
    // them needs its counterpart in the other.
    m_cmdSnimi = button(this, QStringLiteral("cmdSnimi"), QStringLiteral("&Snimi"), 120);
    m_cmdIspravi = button(this, QStringLiteral("cmdIspravi"), QStringLiteral("&Ispravi"), 120);
    m_cmdZatvori = button(this, QStringLiteral("cmdZatvori"), QStringLiteral("&Zatvori"), 1605);
    m_cmdEtiketa = button(this, QStringLiteral("cmdEtiketa"), QStringLiteral("Etiketa"), 1605);
    m_cmdOdustani = button(this, QStringLiteral("cmdOdustani"), QStringLiteral("&Odustani"), 3030);
    m_cmdBrisi = button(this, QStringLiteral("CmdBrisi"), QStringLiteral("&Brisanje"), 4335);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("MSFlexGrid1"));
    m_grid->setModel(&m_articles);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    // With click focus only, the grid stays out of the Tab chain set up below but can still be
    // reached with the mouse.
    m_grid->setFocusPolicy(Qt::ClickFocus);
    placeInTwips(m_grid, gridLeft, gridTop, gridWidth, gridHeight);
    // The width list below has one entry per column, in the order of ArticleTableModel::Column; a
    // new column stops the build here until it gets a width. The widths add up to 10800 twips,
    // which fits gridWidth, while at narrowGridWidth the grid has to scroll sideways.
    static_assert(ArticleTableModel::ColumnCount == 9);
    setColumnWidthsInTwips(m_grid, {1500, 3700, 900, 700, 800, 500, 900, 900, 900});

    connect(m_grid, &QTableView::doubleClicked, this, &FrmArtikli::MSFlexGrid1_DblClick);
    connect(m_cmdArtikal, &QPushButton::clicked, this, &FrmArtikli::CmdArtikal_Click);
    connect(m_cmdSnimi, &QPushButton::clicked, this, &FrmArtikli::cmdSnimi_Click);
    connect(m_cmdIspravi, &QPushButton::clicked, this, &FrmArtikli::cmdIspravi_Click);
    connect(m_cmdBrisi, &QPushButton::clicked, this, &FrmArtikli::CmdBrisi_Click);
    connect(m_cmdEtiketa, &QPushButton::clicked, this, &FrmArtikli::cmdEtiketa_Click);
    connect(m_cmdOdustani, &QPushButton::clicked, this, &FrmArtikli::cmdOdustani_Click);
    connect(m_cmdZatvori, &QPushButton::clicked, this, &FrmArtikli::close);
}

void FrmArtikli::setUpTabOrderAndKeys()
{
    // Buttons of both modes stand in one list, because Qt passes over hidden and disabled widgets
    // when Tab is pressed.
    const QList<QWidget *> order = {m_txtSifra,   m_txtNaziv,        m_txtNabavka,     m_txtJM,
                                    m_txtPDV,     m_txtCijenaBezPDV, m_txtCijenaSaPDV, m_cmdSnimi,
                                    m_cmdIspravi, m_cmdZatvori,      m_cmdOdustani,    m_cmdBrisi,
                                    m_cmdArtikal, m_txtInventura,    m_cmdEtiketa};
    // Each call puts the second widget right after the first, so the pairs have to run from the
    // front for the whole chain to come out in order.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
    // The counted-stock field is not among these, so Enter is not turned into Tab there.
    for (QLineEdit *edit : {m_txtSifra, m_txtNaziv, m_txtNabavka, m_txtJM, m_txtPDV,
                            m_txtCijenaBezPDV, m_txtCijenaSaPDV})
        enterActsAsTab(edit);

    // The intake field takes the same characters as the rate and the prices but has no message of
    // its own for a refused one.
    acceptOnlyCharacters(m_txtNabavka, numberCharacters, {});
    acceptOnlyCharacters(m_txtPDV, numberCharacters, [this] {
        beep();
        showMessage(this, QStringLiteral("U ovo polje dozvoljen je unos samo brojeva"),
                    QStringLiteral("TERVAL"));
    });
    for (QLineEdit *price : {m_txtCijenaBezPDV, m_txtCijenaSaPDV})
        acceptOnlyCharacters(price, numberCharacters, [this] {
            beep();
            showMessage(this,
                        QStringLiteral("U ovo polje dozvoljen je unos samo brojeva, za odvajanje "
                                       "decimalnih brojeva koristite zarez umjesto tacke"),
                        QStringLiteral("TERVAL"));
        });

    // The handlers hang on the focus leaving, not on the text changing. One price can therefore
    // write the other with setText() without starting the other's handler, and loading an article
    // sets off no calculation.
    onFocusLost(m_txtSifra, this, [this] { txtSifra_LostFocus(); });
    onFocusLost(m_txtCijenaBezPDV, this, [this] { txtCijenaBezPDV_LostFocus(); });
    onFocusLost(m_txtCijenaSaPDV, this, [this] { txtCijenaSaPDV_LostFocus(); });
}

// A window being unloaded raises no lost-focus of its own fields.

void FrmArtikli::txtSifra_LostFocus()
{
    if (!isUnloaded())
        lookUpCode();
}

// Decides the mode from the code just left. An unknown code leaves the window ready for a new
// article; a known one overwrites the fields with the stored data and switches to correction. The
// intake field is not touched, since it takes a new quantity and has no stored value to show.
void FrmArtikli::lookUpCode()
{
    std::optional<ArticleFields> article;
    try {
        article = m_catalogue.find(m_txtSifra->text());
    } catch (const Failure &) {
        // The lookup is a convenience: a failure leaves the window in entry mode.
        article.reset();
    }
    if (!article) {
        m_txtSifra->setEnabled(true);
        return;
    }
    showWhole(m_txtNaziv, article->name);
    m_txtZaduzenje->setText(article->intake);
    m_txtPromet->setText(article->sold);
    m_txtInventura->setText(article->counted);
    showWhole(m_txtJM, article->unit);
    m_txtPDV->setText(article->rate);
    m_txtCijenaSaPDV->setText(article->priceWithVat);
    m_txtCijenaBezPDV->setText(article->priceWithoutVat);
    // From here on the code is the key of the loaded article: correcting, deleting and labelling
    // read it back from this field, so it must not be edited until the window returns to entry
    // mode.
    m_txtSifra->setEnabled(false);
    enterCorrectionMode();
    m_txtNaziv->setFocus(Qt::OtherFocusReason);
}

void FrmArtikli::txtCijenaBezPDV_LostFocus()
{
    if (isUnloaded())
        return;
    // The rate is checked before the price, so leaving even an empty price field without a rate
    // brings the message and sends the user to the rate. The handler of the other price field lets
    // an empty price pass first.
    if (m_txtPDV->text().isEmpty()) {
        showMessage(this, QStringLiteral("Provjerite podatak za PDV-a"));
        m_txtCijenaBezPDV->clear();
        m_txtPDV->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (m_txtCijenaBezPDV->text().isEmpty())
        return;
    try {
        // The result is in the money format, rounded to cents: 8,547009 at 17 gives 10,00. Leaving
        // the price with VAT afterwards computes this field anew from that rounded text.
        m_txtCijenaSaPDV->setText(prices::withVatText(m_txtCijenaBezPDV->text(), m_txtPDV->text()));
    } catch (const Failure &failure) {
        reportError(this, failure);
    }
}

// The reverse of the handler above. An empty price ends it before the rate is looked at, so this
// field can be passed through while the rate is still missing.
void FrmArtikli::txtCijenaSaPDV_LostFocus()
{
    if (isUnloaded() || m_txtCijenaSaPDV->text().isEmpty())
        return;
    if (m_txtPDV->text().isEmpty()) {
        showMessage(this, QStringLiteral("Provjerite podatak za PDV-a"));
        m_txtCijenaSaPDV->clear();
        m_txtPDV->setFocus(Qt::OtherFocusReason);
        return;
    }
    try {
        m_txtCijenaBezPDV->setText(
            prices::withoutVatText(m_txtCijenaSaPDV->text(), m_txtPDV->text()));
    } catch (const Failure &failure) {
        reportError(this, failure);
    }
}

// Loads the article from the rows the grid holds, without asking the catalogue again, so the
// fields show the values of the last refill. The focus goes to the intake field, not to the name
// as after a typed code.
void FrmArtikli::MSFlexGrid1_DblClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const int row = index.row();
    // The list follows ArticleTableModel::Column, since the loop uses the column number as its
    // index: column 2, Intake, goes to m_txtZaduzenje and column 8, PriceWithVat, to
    // m_txtCijenaSaPDV. A column added or moved there has to be added or moved here.
    const QList<QLineEdit *> fields = {m_txtSifra,  m_txtNaziv,        m_txtZaduzenje,
                                       m_txtPromet, m_txtInventura,    m_txtJM,
                                       m_txtPDV,    m_txtCijenaBezPDV, m_txtCijenaSaPDV};
    for (int column = 0; column < ArticleTableModel::ColumnCount; ++column)
        showWhole(fields.at(column), m_articles.fieldText(row, column));
    m_txtSifra->setEnabled(false);
    enterCorrectionMode();
    m_txtNabavka->setFocus(Qt::OtherFocusReason);
}

void FrmArtikli::CmdArtikal_Click()
{
    // A pick makes the focus leave m_txtSifra, which runs txtSifra_LostFocus() and so loads the
    // article; nothing is left to do once exec() returns.
    FrmSifart2 lookup(m_txtSifra, m_txtNaziv, this);
    lookup.exec();
}

// Shows the one problem checkEntry() reports and puts the focus on the field it concerns. The
// callers stop on false, before anything is written.
bool FrmArtikli::validate()
{
    const std::optional<EntryProblem> problem = checkEntry(entry());
    if (!problem)
        return true;
    showMessage(this, problem->message);
    // The pointer is used right after the switch, so each field that checkEntry() can report needs
    // a case of its own.
    QLineEdit *atFault = nullptr;
    switch (problem->field) {
    case EntryField::Code:
        atFault = m_txtSifra;
        break;
    case EntryField::Name:
        atFault = m_txtNaziv;
        break;
    case EntryField::Unit:
        atFault = m_txtJM;
        break;
    case EntryField::Rate:
        atFault = m_txtPDV;
        break;
    case EntryField::PriceWithoutVat:
        atFault = m_txtCijenaBezPDV;
        break;
    }
    atFault->setFocus(Qt::OtherFocusReason);
    return false;
}

ArticleEntry FrmArtikli::entry() const
{
    // The braces fill ArticleEntry by position, so this order has to match it. It differs from the
    // order on the screen: the counted stock comes last.
    return {m_txtSifra->text(),       m_txtNaziv->text(),    m_txtNabavka->text(),
            m_txtJM->text(),          m_txtPDV->text(),      m_txtCijenaBezPDV->text(),
            m_txtCijenaSaPDV->text(), m_txtInventura->text()};
}

// Adds the article and stays in entry mode. The fields are cleared only after add() has succeeded,
// so a refused article can be mended and saved again.
void FrmArtikli::cmdSnimi_Click()
{
    if (!validate())
        return;
    try {
        m_catalogue.add(entry());
    } catch (const Failure &failure) {
        reportError(this, failure);
        return;
    }
    m_txtSifra->setFocus(Qt::OtherFocusReason);
    fillGrid();
    clearFields();
}

void FrmArtikli::cmdIspravi_Click()
{
    if (!validate())
        return;
    try {
        m_catalogue.correct(entry());
    } catch (const Failure &failure) {
        reportError(this, failure);
        return;
    }
    // A disabled widget cannot take the focus, so the code field is enabled before setFocus(). The
    // focus is set after the mode change because hiding the button just clicked makes Qt pass its
    // focus on.
    m_txtSifra->setEnabled(true);
    enterEntryMode();
    m_txtSifra->setFocus(Qt::OtherFocusReason);
    fillGrid();
    clearFields();
}

void FrmArtikli::CmdBrisi_Click()
{
    try {
        // The question is asked only when wipesAsk() calls for it; a no returns with the article
        // still loaded. Both the check and the removal stand in the try block, so a Failure from
        // either is reported.
        if (access::wipesAsk(m_db) &&
            !askYesNo(this,
                      QStringLiteral("Obrisati artikal ") + m_txtSifra->text() +
                          u" iz kataloga? Mijenja se 1 artikal; njegovi podaci ostaju "
                          u"zapisani u dnevniku.",
                      QStringLiteral("Brisanje")))
            return;
        m_catalogue.remove(m_txtSifra->text());
    } catch (const Failure &failure) {
        reportError(this, failure);
        return;
    }
    fillGrid();
    backToEntry();
}

void FrmArtikli::cmdEtiketa_Click()
{
    try {
        // Only the code is handed over, so corrections typed but not yet stored do not reach the
        // label, and backToEntry() then discards them.
        const QStringList label = m_catalogue.shelfLabel(m_txtSifra->text());
        // The file is written before printing, so it exists even when the printer fails. After a
        // failure the article stays loaded and the label can be asked for again.
        writePrintoutFile(AppSettings::labelFile(), label, QStringLiteral("files/label"));
        if (labelOutput() == ReceiptOutput::Printer)
            printOnReceiptPrinter(label);
    } catch (const Failure &failure) {
        reportError(this, failure);
        return;
    }
    backToEntry();
}

void FrmArtikli::cmdOdustani_Click()
{
    // Works in both modes: in entry mode it just empties the fields for a fresh start.
    backToEntry();
}

void FrmArtikli::enterEntryMode()
{
    m_txtSifra->setEnabled(true);
    m_cmdSnimi->show();
    m_cmdZatvori->show();
    m_cmdOdustani->show();
    m_cmdIspravi->hide();
    m_cmdBrisi->hide();
    m_cmdEtiketa->hide();
}

void FrmArtikli::enterCorrectionMode()
{
    m_txtSifra->setEnabled(false);
    m_cmdIspravi->show();
    m_cmdEtiketa->show();
    m_cmdBrisi->show();
    m_cmdOdustani->show();
    m_cmdSnimi->hide();
    m_cmdZatvori->hide();
}

// The mode change enables the code field, so it has to come before the focus is set there. The
// grid is not refilled; a caller that changed the catalogue does that itself.
void FrmArtikli::backToEntry()
{
    clearFields();
    enterEntryMode();
    m_txtSifra->setFocus(Qt::OtherFocusReason);
}

// The unit and the rate stay, ready for the next article.
void FrmArtikli::clearFields()
{
    for (QLineEdit *edit : {m_txtSifra, m_txtNaziv, m_txtNabavka, m_txtZaduzenje, m_txtPromet,
                            m_txtCijenaSaPDV, m_txtCijenaBezPDV, m_txtInventura})
        edit->clear();
}

void FrmArtikli::fillGrid()
{
    // Once the grid lists nine articles or more, it leaves room beside it.
    if (m_articles.rowCount() >= 9)
        resizeInTwips(m_grid, narrowGridWidth, gridHeight);
    // The refill comes after the width check, so the check counts the rows of the previous
    // filling; on the constructor's call the model is still empty and the grid keeps its full
    // width.
    m_articles.refill(m_db);
}

} // namespace zazo
