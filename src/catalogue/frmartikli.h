#pragma once

#include "app/childwindow.h"
#include "catalogue/articlecatalogue.h"
#include "catalogue/articletablemodel.h"

#include <QSqlDatabase>

class QLineEdit;
class QModelIndex;
class QPushButton;
class QTableView;

namespace zazo {

// Article maintenance: entry of new articles, correction and deletion of existing ones,
// stock intake, the counted stock, and shelf labels. Entry mode is for a new article,
// correction mode for the one the code field names.
class FrmArtikli : public ChildWindow
{
    Q_OBJECT

public:
    explicit FrmArtikli(QWidget *parent = nullptr);
    ~FrmArtikli() override;

private:
    void buildControls();
    void setUpTabOrderAndKeys();

    void txtSifra_LostFocus();
    void txtCijenaBezPDV_LostFocus();
    void txtCijenaSaPDV_LostFocus();
    void MSFlexGrid1_DblClick(const QModelIndex &index);
    void CmdArtikal_Click();
    void cmdSnimi_Click();
    void cmdIspravi_Click();
    void CmdBrisi_Click();
    void cmdEtiketa_Click();
    void cmdOdustani_Click();

    void lookUpCode();
    bool validate();
    ArticleEntry entry() const;
    void enterEntryMode();
    void enterCorrectionMode();
    void backToEntry();
    void clearFields();
    void fillGrid();

    QSqlDatabase m_db;
    ArticleCatalogue m_catalogue;
    ArticleTableModel m_articles;

    QLineEdit *m_txtZaduzenje = nullptr;
    QLineEdit *m_txtPromet = nullptr;
    QLineEdit *m_txtInventura = nullptr;
    QLineEdit *m_txtSifra = nullptr;
    QLineEdit *m_txtNaziv = nullptr;
    QLineEdit *m_txtNabavka = nullptr;
    QLineEdit *m_txtJM = nullptr;
    QLineEdit *m_txtPDV = nullptr;
    QLineEdit *m_txtCijenaBezPDV = nullptr;
    QLineEdit *m_txtCijenaSaPDV = nullptr;
    QPushButton *m_cmdArtikal = nullptr;
    QPushButton *m_cmdSnimi = nullptr;
    QPushButton *m_cmdIspravi = nullptr;
    QPushButton *m_cmdZatvori = nullptr;
    QPushButton *m_cmdEtiketa = nullptr;
    QPushButton *m_cmdOdustani = nullptr;
    QPushButton *m_cmdBrisi = nullptr;
    QTableView *m_grid = nullptr;
};

} // namespace zazo
