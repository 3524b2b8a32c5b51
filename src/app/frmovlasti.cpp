/*
 * Sets the manager's PIN and edits the list of operators. The grid is a working copy: rows are
 * added, changed and removed there, and reach the store only when cmdSnimi_Click hands the whole
 * list to access::saveOperators. The PIN button and the transfer from the catalogue write at once,
 * without going through the grid. fillGrid reads the store again after a transfer or a save and
 * replaces all the rows. Closing the dialog saves nothing by itself.
 */
#include "app/frmovlasti.h"

#include "access/access.h"
#include "app/frmuputstvo.h"
#include "app/managergate.h"
#include "app/messages.h"
#include "app/toolkit.h"
#include "data/connection.h"
#include "data/failure.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace zazo {

namespace {

// Grid column indexes, counted from 0. They must agree with the column count of 3 given to the
// table and with the order of its header labels.
enum Column { CodeColumn, NameColumn, ManagerColumn };

// Buttons stand in the order of the calls, so a stretch added between two calls pushes the later
// buttons to the right, as it does with cmdSnimi.
QPushButton *button(QWidget *parent, QBoxLayout *row, const char *name, const QString &caption)
{
    auto *key = new QPushButton(caption, parent);
    key->setObjectName(QLatin1StringView(name));
    row->addWidget(key);
    return key;
}

// QTableWidget::item returns nullptr for a cell that was never given an item, and that reads as
// empty text here. Trimming makes a cell holding only spaces count as empty, and makes " 1 " the
// same code as "1".
QString cellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text().trimmed() : QString();
}

} // namespace

FrmOvlasti::FrmOvlasti(QWidget *parent)
    : QDialog(parent)
    , m_txtPin(pinField(this, "txtPin"))
    , m_txtPinPonovo(pinField(this, "txtPinPonovo"))
    , m_grdOperateri(new QTableWidget(0, 3, this))
{
    setObjectName(u"frmOvlasti"_s);
    setWindowTitle(u"Ovlasti"_s);
    setWindowIcon(programIcon());
    // The main window's F1 does not reach a modal dialog.
    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { showHelpFor(this); });
    auto *layout = new QVBoxLayout(this);

    auto *pin = new QGroupBox(u"PIN menadžera"_s, this);
    pin->setObjectName(u"fraPin"_s);
    auto *pinForm = new QFormLayout(pin);
    pinForm->addRow(u"Novi PIN (4 do 12 cifara)"_s, m_txtPin);
    pinForm->addRow(u"Ponovite PIN"_s, m_txtPinPonovo);
    auto *pinRow = new QHBoxLayout;
    pinRow->addStretch();
    connect(button(this, pinRow, "cmdPin", u"&Postavi PIN"_s), &QPushButton::clicked, this,
            &FrmOvlasti::cmdPin_Click);
    pinForm->addRow(pinRow);
    layout->addWidget(pin);

    auto *people = new QGroupBox(u"Operateri"_s, this);
    people->setObjectName(u"fraOperateri"_s);
    auto *peopleLayout = new QVBoxLayout(people);
    m_grdOperateri->setObjectName(u"grdOperateri"_s);
    m_grdOperateri->setHorizontalHeaderLabels({u"Šifra"_s, u"Ime"_s, u"Menadžer"_s});
    m_grdOperateri->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_grdOperateri->verticalHeader()->hide();
    peopleLayout->addWidget(m_grdOperateri);
    auto *peopleRow = new QHBoxLayout;
    connect(button(this, peopleRow, "cmdDodaj", u"&Dodaj"_s), &QPushButton::clicked, this,
            &FrmOvlasti::cmdDodaj_Click);
    connect(button(this, peopleRow, "cmdUkloni", u"&Ukloni"_s), &QPushButton::clicked, this,
            &FrmOvlasti::cmdUkloni_Click);
    connect(button(this, peopleRow, "cmdPrenesi", u"Prenesi iz &kataloga"_s), &QPushButton::clicked,
            this, &FrmOvlasti::cmdPrenesi_Click);
    peopleRow->addStretch();
    connect(button(this, peopleRow, "cmdSnimi", u"&Snimi operatere"_s), &QPushButton::clicked, this,
            &FrmOvlasti::cmdSnimi_Click);
    peopleLayout->addLayout(peopleRow);
    layout->addWidget(people);

    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch();
    connect(button(this, closeRow, "cmdZatvori", u"&Zatvori"_s), &QPushButton::clicked, this,
            &QDialog::accept);
    layout->addLayout(closeRow);
    resize(560, 480);
    // Filling comes last, when the grid is fully set up. fillGrid catches a Failure itself, so the
    // dialog is still constructed when the list cannot be read.
    fillGrid();
}

void FrmOvlasti::fillGrid()
{
    // Clearing first makes a reload replace the rows rather than append to them. If reading then
    // fails, the grid stays empty.
    m_grdOperateri->setRowCount(0);
    try {
        for (const access::Operator &entry : access::operators(prepareConnection()))
            addRow(entry.code, entry.name, entry.manager);
    } catch (const Failure &failure) {
        reportError(this, failure);
    }
}

// The grid takes ownership of the three items. Sorting has to stay off, as it is by default: with
// it on, setting one item could move the row, and the next setItem would hit another operator.
void FrmOvlasti::addRow(const QString &code, const QString &name, bool manager)
{
    const int row = m_grdOperateri->rowCount();
    m_grdOperateri->insertRow(row);
    m_grdOperateri->setItem(row, CodeColumn, new QTableWidgetItem(code));
    m_grdOperateri->setItem(row, NameColumn, new QTableWidgetItem(name));
    auto *role = new QTableWidgetItem;
    // ItemIsEditable is left out, so this cell offers only its check box and no text editor. The
    // check state alone carries the role, and cmdSnimi_Click reads it back from there.
    role->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    role->setCheckState(manager ? Qt::Checked : Qt::Unchecked);
    m_grdOperateri->setItem(row, ManagerColumn, role);
}

// answer holds either the objection to the PIN or the news that it was set, so both outcomes end
// alike: the fields are cleared and the text is shown. Only a Failure returns early, which leaves
// both fields as typed.
void FrmOvlasti::cmdPin_Click()
{
    const QString pin = m_txtPin->text();
    QString answer = access::pinProblem(pin, m_txtPinPonovo->text());
    if (answer.isEmpty()) {
        try {
            access::setPin(prepareConnection(), pin);
            answer = u"PIN menadžera je postavljen."_s;
        } catch (const Failure &failure) {
            reportError(this, failure);
            return;
        }
    }
    m_txtPin->clear();
    m_txtPinPonovo->clear();
    showMessage(this, answer, windowTitle());
}

void FrmOvlasti::cmdDodaj_Click()
{
    addRow({}, {}, false);
    // The new row is the last one. Its code cell must become current before the next line, which
    // opens the editor on whatever item is current.
    m_grdOperateri->setCurrentCell(m_grdOperateri->rowCount() - 1, CodeColumn);
    m_grdOperateri->editItem(m_grdOperateri->currentItem());
}

void FrmOvlasti::cmdUkloni_Click()
{
    // currentRow is -1 when no cell is current, for example in an empty grid. The row leaves the
    // grid only; the stored list changes with the next save.
    if (m_grdOperateri->currentRow() >= 0)
        m_grdOperateri->removeRow(m_grdOperateri->currentRow());
}

void FrmOvlasti::cmdPrenesi_Click()
{
    if (!askYesNo(this,
                  u"Prenijeti operatere (redove K) iz kataloga u Ovlasti? Njihove šifre se "
                  u"zatim više ne vide u katalogu, pretrazi ni izvještajima."_s,
                  windowTitle()))
        return;
    try {
        const int moved = access::moveCatalogueOperators(prepareConnection());
        // The grid still shows the list from before the transfer, so it is read again before the
        // count is announced.
        fillGrid();
        showMessage(this, u"Preneseno operatera: "_s + QString::number(moved) + u'.',
                    windowTitle());
    } catch (const Failure &failure) {
        reportError(this, failure);
    }
}

// Goes through every row before writing anything. The first bad row stops the save with the cursor
// on its code cell, so a list with one faulty row is not saved in part.
void FrmOvlasti::cmdSnimi_Click()
{
    std::vector<access::Operator> list;
    // Codes are compared case-folded, so "a1" and "A1" count as the same code, while the list
    // keeps each one as it was typed.
    QSet<QString> codes;
    for (int row = 0; row < m_grdOperateri->rowCount(); ++row) {
        const QString code = cellText(m_grdOperateri, row, CodeColumn);
        const QString name = cellText(m_grdOperateri, row, NameColumn);
        // A row without code and name is skipped, even with its box ticked; an unused row from
        // cmdDodaj_Click does no harm. Past this point, an empty code or name means that just one
        // of the two is missing.
        if (code.isEmpty() && name.isEmpty())
            continue;
        QString problem;
        if (code.isEmpty() || name.isEmpty())
            problem = u"Za operatera upišite i šifru i ime."_s;
        else if (codes.contains(code.toCaseFolded()))
            problem = u"Šifra "_s + code + u" je upisana dva puta.";
        if (!problem.isEmpty()) {
            showMessage(this, problem, windowTitle());
            m_grdOperateri->setCurrentCell(row, CodeColumn);
            return;
        }
        codes.insert(code.toCaseFolded());
        const QTableWidgetItem *role = m_grdOperateri->item(row, ManagerColumn);
        list.push_back({code, name, role && role->checkState() == Qt::Checked});
    }
    try {
        access::saveOperators(prepareConnection(), list);
        // Reading the list back shows what was stored and drops the empty rows that were skipped.
        fillGrid();
        showMessage(this, u"Operateri su snimljeni."_s, windowTitle());
    } catch (const Failure &failure) {
        reportError(this, failure);
    }
}

} // namespace zazo
