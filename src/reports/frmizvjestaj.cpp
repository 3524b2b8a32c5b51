/*
 * Lets the user pick a report and a date range and opens the result in a preview. The radio
 * buttons are built from the report catalogue, and each is stored beside its entry, so the checked
 * button leads straight to the report. Entries without an option name get no button and open from
 * the article list button, without dates. Both ways end in showReport, which hands the preview a
 * job made from the typed texts and the connection settings.
 */
#include "reports/frmizvjestaj.h"

#include "app/messages.h"
#include "app/toolkit.h"
#include "data/connection.h"
#include "data/regional.h"
#include "reports/reportjob.h"
#include "reports/reportpreview.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace zazo {

namespace {

const QString dateToolTip = QStringLiteral("Upisati datum u format dd.mm.gggg");

} // namespace

FrmIzvjestaj::FrmIzvjestaj(QWidget *parent)
    : ChildWindow(QStringLiteral("frmIzvjestaj"), QStringLiteral("Izvjestaj"), {11265, 8580},
                  parent)
    , m_db(prepareConnection())
{
    buildControls();
    const QString today = regional::dateText(QDate::currentDate());
    m_datOd->setText(today);
    m_datDo->setText(today);
}

void FrmIzvjestaj::buildControls()
{
    auto *frameDatum = new QGroupBox(QStringLiteral("Izvjestaj prometa artikala"), this);
    frameDatum->setObjectName(QStringLiteral("frameDatum"));
    QFont bold = font();
    bold.setBold(true);
    // Child widgets inherit the frame's bold font, which is why the labels, fields and options
    // below set the window's own font again.
    frameDatum->setFont(bold);
    placeInTwips(frameDatum, 360, 240, 7095, 6375);

    auto label = [&](const QString &name, const QString &caption, int left, int top) {
        auto *l = new QLabel(caption, frameDatum);
        l->setObjectName(name);
        l->setFont(font());
        placeInTwips(l, left, top, 1815, 255);
    };
    auto dateField = [&](const QString &name, int left) {
        auto *field = new QLineEdit(frameDatum);
        field->setObjectName(name);
        field->setFont(font());
        field->setAlignment(Qt::AlignCenter);
        field->setToolTip(dateToolTip);
        placeInTwips(field, left, 720, 1815, 375);
        enterActsAsTab(field);
        // This also fires when the code sets the focus, so the setFocus calls below drop a range
        // report's choice too.
        onFocusGained(field, this, [this] { unselectRangeOptions(); });
        return field;
    };
    label(QStringLiteral("lblOdDatuma"), QStringLiteral("Od datuma"), 360, 420);
    m_datOd = dateField(QStringLiteral("DatOd"), 360);
    label(QStringLiteral("lblDoDatuma"), QStringLiteral("Do datuma"), 2640, 420);
    m_datDo = dateField(QStringLiteral("DatDo"), 2640);

    m_options = new QButtonGroup(this);
    int top = 1380;
    for (const reports::CatalogueEntry &entry : reports::reportCatalogue()) {
        // An entry without an option name belongs to cmdSpisak_Click, which tests for the same
        // thing.
        if (entry.option.isEmpty())
            continue;
        auto *option = new QRadioButton(entry.optionCaption, frameDatum);
        option->setObjectName(entry.option);
        option->setFont(font());
        option->setToolTip(entry.optionToolTip);
        placeInTwips(option, 360, top, 6495, 375);
        m_options->addButton(option);
        // The entry is kept by address, so the catalogue must outlive this window.
        m_reports.emplace_back(option, &entry);
        // Seven options fit above the report button at 5280: the seventh starts at 1380 + 6 * 525
        // = 4530 and ends at 4905. An eighth would end at 5430 and overlap it.
        top += 525;
    }

    auto button = [&](QWidget *parentWidget, const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, parentWidget);
        b->setObjectName(name);
        return b;
    };
    QPushButton *cmdIzvjestaj =
        button(frameDatum, QStringLiteral("cmdIzvjestaj"), QStringLiteral("&Izvjestaj"));
    cmdIzvjestaj->setFont(bold);
    placeInTwips(cmdIzvjestaj, 360, 5280, 2175, 615);
    connect(cmdIzvjestaj, &QPushButton::clicked, this, &FrmIzvjestaj::cmdIzvjestaj_Click);

    QPushButton *cmdSpisak =
        button(this, QStringLiteral("cmdSpisak"), QStringLiteral("Spisak Artikala"));
    placeInTwips(cmdSpisak, 360, 6960, 2175, 615);
    connect(cmdSpisak, &QPushButton::clicked, this, &FrmIzvjestaj::cmdSpisak_Click);
    QPushButton *cmdCisti = button(this, QStringLiteral("cmdCisti"), QStringLiteral("Cisti polja"));
    placeInTwips(cmdCisti, 2820, 6960, 2175, 615);
    connect(cmdCisti, &QPushButton::clicked, this, &FrmIzvjestaj::cmdCisti_Click);
    QPushButton *cmdZatvori =
        button(this, QStringLiteral("cmdZatvori"), QStringLiteral("&Zatvori"));
    placeInTwips(cmdZatvori, 5280, 6960, 2175, 615);
    connect(cmdZatvori, &QPushButton::clicked, this, &QWidget::close);
}

// Entering a date field drops a choice of the reports that are read over a date range
// once more; the payment-method, operator and stock choices stay.
void FrmIzvjestaj::unselectRangeOptions()
{
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for the loop and must be restored after it.
    m_options->setExclusive(false);
    for (const auto &[option, entry] : m_reports) {
        if (!entry->keptOnDateFocus)
            option->setChecked(false);
    }
    m_options->setExclusive(true);
}

void FrmIzvjestaj::cmdIzvjestaj_Click()
{
    runReport();
}

void FrmIzvjestaj::runReport()
{
    // Only two empty fields are caught here. With one of them filled in, the parsing below decides
    // about the other.
    if (m_datOd->text().isEmpty() && m_datDo->text().isEmpty()) {
        showMessage(this, QStringLiteral("Kontrole za unos datuma su prazne! Unesite datum."));
        m_datOd->setFocus();
        return;
    }
    // No button is checked when the window opens, and entering a date field can clear the choice
    // again.
    if (!m_options->checkedButton()) {
        showMessage(this,
                    QStringLiteral("Selektujte jednu od opcija ukoliko zelite vidjeti izvjestaj"));
        m_datOd->setFocus();
        return;
    }
    const std::optional<QDate> from = regional::parseDate(m_datOd->text());
    if (!from) {
        showMessage(this, QStringLiteral("Neispravan datum OD"), QStringLiteral("TERVAL"));
        m_datOd->setFocus();
        return;
    }
    const std::optional<QDate> to = regional::parseDate(m_datDo->text());
    if (!to) {
        showMessage(this, QStringLiteral("Neispravan datum DO"), QStringLiteral("TERVAL"));
        m_datDo->setFocus();
        return;
    }
    // The group is exclusive, so at most one option is checked and one preview opens.
    for (const auto &[option, entry] : m_reports) {
        if (option->isChecked())
            showReport(*entry, *from, *to);
    }
}

void FrmIzvjestaj::cmdSpisak_Click()
{
    for (const reports::CatalogueEntry &entry : reports::reportCatalogue()) {
        // Null dates stand for no range; the date fields are neither checked nor parsed on this
        // path.
        if (entry.option.isEmpty())
            showReport(entry, {}, {});
    }
}

void FrmIzvjestaj::cmdCisti_Click()
{
    if (m_datOd->text().isEmpty() && m_datDo->text().isEmpty())
        showMessage(this, QStringLiteral("Kontrole za unos datuma su prazne!"));
    // The message above does not end the method: clearing empty fields changes nothing, and the
    // focus goes to the first date either way.
    m_datOd->setFocus();
    m_datOd->clear();
    m_datDo->clear();
}

void FrmIzvjestaj::showReport(const reports::CatalogueEntry &entry, const QDate &from,
                              const QDate &to)
{
    // The texts go along as typed, under the names by which addDateRange asks for its captions,
    // while the parsed dates are passed separately.
    const QHash<QString, QString> dates{{QStringLiteral("DatOd"), m_datOd->text()},
                                        {QStringLiteral("DatDo"), m_datDo->text()}};
    // The job gets the connection's settings instead of m_db, because a Qt database connection may
    // be used only in the thread that created it.
    auto job =
        std::make_unique<reports::ReportJob>(entry, from, to, dates, Connection::settingsOf(m_db));
    // The preview takes over the job and, as a child of this window, is destroyed with it at the
    // latest.
    auto *preview = new ReportPreview(std::move(job), this);
    preview->show();
}

} // namespace zazo
