#pragma once

#include "app/childwindow.h"
#include "till/tillsession.h"

#include <QHash>

#include <array>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace zazo {

// The till: sales and returns are entered here, one stored Stavke row per article and
// receipt, written the moment it is entered. The sale itself lives in the till session;
// the routines move text between the controls and the session, show its messages and
// move the focus. They are public so that the tests can run them as the buttons do.
class FrmZazo : public ChildWindow
{
    Q_OBJECT

public:
    explicit FrmZazo(QWidget *parent = nullptr);

    // Start-up and the receipt grid. Row 0 of the grid is its heading row.
    void readSellerDetails();
    void setGridHeadings();

    // Numbering: document, receipt and line, each falling back to "1" without a message.
    void findNumbers();

    // Line entry.
    void lookUpArticle();
    bool checkQuantity();
    void addToLine();
    void setLineQuantity();
    void reloadReceiptGrid();
    // The grid follows a line written without reading the receipt again when it can.
    void showGridChange(const till::GridChange &change);
    void showGridCells(int row, const QStringList &cells);
    void fitGridWidth();
    void resetEntry();
    // Deletes the lines of this till's receipt (none when it owns none); false when that
    // failed (reported).
    bool deleteReceiptLines();

    // Operator sign-in: sets the operator flag and the operator's name, or refuses.
    void checkOperator();

    // The article board; the category and slot state below belongs to it.
    void clearBoard();
    void layoutArticleBoard();
    void layoutCategoryButtons();

    // Control events.
    void Command59_Click();
    void Command60_Click();
    void Commandodust_Click();
    void cmdOdustani_Click();
    void cmdSnimi_Click();
    void cmdArtikal_Click();
    void Command10_Click();
    void MSFlexGrid1_Click(int row);
    void txtSifra_LostFocus();
    bool txtSifra_KeyDown(int key);
    bool txtKolicina_KeyDown(int key);
    // Touch board, payment and keypads: category 0 to 9, article slot 1 to 44.
    void categoryButton_Click(int category);
    void pickArticleButton(int slot);
    void Commandkol_Click();
    void txtUplata_Change();
    bool txtUplata_KeyDown(int key);

    // Receipt printing and document closing.
    void deleteZeroLines();
    bool markPaymentMethod();
    // True when the receipt was written to the receipt file and the till stands on the
    // next receipt; otherwise the receipt stays open as it is stored.
    bool printReceipt();
    // Closes the lines of the document and writes its closing report. Returns the document
    // closed, nothing when it had no lines; throws Failure when the lines could not be
    // closed, and then none of them is.
    std::optional<int> printClosingReport();
    void CmdStampa_Click();
    void Command61_Click();
    void cmdZakljucak_Click();

    // The till's state as the window's routines name it: sale sign "+" or "-", board
    // category "a" or the digit, operator flag "1" or empty.
    QString saleSign() const
    {
        return m_session.saleSign() < 0 ? QStringLiteral("-") : QStringLiteral("+");
    }
    QString boardCategory() const { return m_session.boardCategoryCode(); }
    QString operatorFlag() const
    {
        return m_session.operatorSignedIn() ? QStringLiteral("1") : QString();
    }
    const printout::SellerDetails &sellerDetails() const { return m_session.seller(); }
    const till::RunningTotal &runningTotal() const { return m_session.runningTotal(); }
    double articleRate() const { return m_session.articleRate(); }
    const till::Session &session() const { return m_session; }
    till::Session &session() { return m_session; }

protected:
    void unloadSteps() override;

private:
    void createControls();
    void createBoard();
    void arrangeTabOrder();
    void connectEvents();

    // Moves the operator's article board back to no category.
    void resetBoard();
    // Both line writes: the quantity adds to or replaces the article's line.
    void writeEntry(till::LineWrite mode);
    // Empties the receipt and the entry once its lines are gone, as cancelling and unloading do.
    void emptyReceipt();
    void showArticleLookup();
    void showTotal();
    void showNumbers();
    void focusQuantity();
    void resetQuantity();
    void showQuantityInMode();
    // Touch board, payment and keypads.
    void connectTouchEvents();
    // The till's own controls by name, without those of a dialog shown over it.
    QHash<QString, QWidget *> ownControls();
    void hideArticleButtons(const QHash<QString, QWidget *> &controls);
    void showOperatorKeypad();
    void showChange();

    // Receipt printing and document closing.
    void connectPrintingEvents();
    PaymentMethod paymentMethod() const;
    void cutGridToHeadings();
    void startNextReceipt();
    void sendToReceiptPrinter(const QStringList &lines, PaymentMethod payment);
    void moveToNextDocument();
    void backUpClosedDocument(int document);

    till::Session m_session;
    // The code behind each article button of the board category.
    std::array<QString, 44> m_slotCodes;

    std::array<QPushButton *, 10> m_categoryButtons{};
    QGroupBox *m_Frame40 = nullptr;
    std::array<QPushButton *, 44> m_articleButtons{};
    QPushButton *m_CmdStampa = nullptr;
    QPushButton *m_Commandodust = nullptr;
    QPushButton *m_Command10 = nullptr;
    QLineEdit *m_txtOperater = nullptr;
    QLabel *m_labelOperater = nullptr;
    QGroupBox *m_Frame1 = nullptr;
    QLineEdit *m_txtDatum = nullptr;
    QLineEdit *m_txtBrdok = nullptr;
    QLineEdit *m_txtBrblok = nullptr;
    QLineEdit *m_txtBrstavka = nullptr;
    QGroupBox *m_Frame2 = nullptr;
    QPushButton *m_cmdArtikal = nullptr;
    QLabel *m_Label8 = nullptr;
    QLabel *m_Label9 = nullptr;
    QLabel *m_Label17 = nullptr;
    QGroupBox *m_Frame3 = nullptr;
    QLineEdit *m_txtSifra = nullptr;
    QLabel *m_Label7 = nullptr;
    QLabel *m_Label11 = nullptr;
    QPushButton *m_Commandkol = nullptr;
    QLineEdit *m_txtKolicina = nullptr;
    QPushButton *m_cmdSnimi = nullptr;
    QPushButton *m_cmdOdustani = nullptr;
    QTableWidget *m_MSFlexGrid1 = nullptr;
    QGroupBox *m_Frame4 = nullptr;
    QRadioButton *m_OptGotovina = nullptr;
    QRadioButton *m_OptKartica = nullptr;
    QRadioButton *m_OptCek = nullptr;
    QRadioButton *m_OptVirman = nullptr;
    QLabel *m_Label4 = nullptr;
    QLabel *m_Label14 = nullptr;
    QLineEdit *m_txtUplata = nullptr;
    QLineEdit *m_txtKusur = nullptr;
    QPushButton *m_Command59 = nullptr;
    QPushButton *m_Command60 = nullptr;
    QPushButton *m_Command61 = nullptr;
    QPushButton *m_cmdZakljucak = nullptr;
};

} // namespace zazo
