#include "reports/frmizvjestaj.h"

#include "app/messages.h"
#include "app/toolkit.h"
#include "data/connection.h"
#include "data/failure.h"
#include "data/regional.h"
#include "reports/reportlayouts.h"
#include "reports/reportpreview.h"
#include "reports/reportqueries.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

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
        onFocusGained(field, this, [this] { unselectRangeOptions(); });
        return field;
    };
    label(QStringLiteral("lblOdDatuma"), QStringLiteral("Od datuma"), 360, 420);
    m_datOd = dateField(QStringLiteral("DatOd"), 360);
    label(QStringLiteral("lblDoDatuma"), QStringLiteral("Do datuma"), 2640, 420);
    m_datDo = dateField(QStringLiteral("DatDo"), 2640);

    m_options = new QButtonGroup(this);
    int top = 1380;
    auto option = [&](const QString &name, const QString &caption) {
        auto *button = new QRadioButton(caption, frameDatum);
        button->setObjectName(name);
        button->setFont(font());
        placeInTwips(button, 360, top, 6495, 375);
        m_options->addButton(button);
        top += 525;
        return button;
    };
    m_optNacinPl = option(QStringLiteral("OptNacinPl"),
                          QStringLiteral("Promet po danima, operaterima i nacinu placanja"));
    m_optOperater = option(QStringLiteral("OptOperater"), QStringLiteral(" Promet po operaterima"));
    m_optRacun = option(QStringLiteral("optRacun"), QStringLiteral(" Promet po racunima"));
    m_optDokument = option(QStringLiteral("optDokument"), QStringLiteral(" Promet po danima"));
    m_optArtikal = option(QStringLiteral("optArtikal"), QStringLiteral(" Promet po  artiklima"));
    m_optZalihe = option(QStringLiteral("OptZalihe"), QStringLiteral("Pregled Zaliha"));
    m_optZalihe->setToolTip(QStringLiteral("Za pregled Zaliha nije potrebno odrediti datum"));
    m_optInventura = option(QStringLiteral("OptInventura"), QStringLiteral(" Inventura"));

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
    m_options->setExclusive(false);
    for (QRadioButton *option : {m_optRacun, m_optArtikal, m_optDokument, m_optInventura})
        option->setChecked(false);
    m_options->setExclusive(true);
}

void FrmIzvjestaj::cmdIzvjestaj_Click()
{
    runReport();
}

void FrmIzvjestaj::runReport()
{
    if (m_datOd->text().isEmpty() && m_datDo->text().isEmpty()) {
        showMessage(this, QStringLiteral("Kontrole za unos datuma su prazne! Unesite datum."));
        m_datOd->setFocus();
        return;
    }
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
    if (auto chosen = selectedReport(*from, *to))
        showReport(std::move(chosen->first), chosen->second);
}

std::optional<std::pair<reports::Report, QString>> FrmIzvjestaj::selectedReport(const QDate &from,
                                                                                const QDate &to)
{
    namespace q = reports::queries;
    const reports::CallerTexts caller = [this](const QString &name) { return controlText(name); };
    QAbstractButton *chosen = m_options->checkedButton();
    if (chosen == m_optNacinPl)
        return std::pair{reports::activeReport1(caller), q::paymentMethodTurnover(from, to)};
    if (chosen == m_optOperater)
        return std::pair{reports::reportDokument1(caller), q::operatorTurnover(from, to)};
    if (chosen == m_optDokument)
        return std::pair{reports::reportDokument(caller), q::dailyTurnover(from, to)};
    if (chosen == m_optRacun)
        return std::pair{reports::reportKomplet(caller), q::receiptTurnover(from, to)};
    if (chosen == m_optArtikal)
        return std::pair{reports::reportArtikal(caller), q::articleTurnover(from, to)};
    if (chosen == m_optZalihe)
        return std::pair{reports::reportZalihe(), q::stock()};
    if (chosen == m_optInventura)
        return std::pair{reports::reportInventura(caller), q::inventory()};
    return std::nullopt;
}

void FrmIzvjestaj::cmdSpisak_Click()
{
    showReport(reports::reportSpisak(), reports::queries::articleList());
}

void FrmIzvjestaj::cmdCisti_Click()
{
    if (m_datOd->text().isEmpty() && m_datDo->text().isEmpty())
        showMessage(this, QStringLiteral("Kontrole za unos datuma su prazne!"));
    m_datOd->setFocus();
    m_datOd->clear();
    m_datDo->clear();
}

void FrmIzvjestaj::showReport(reports::Report report, const QString &sql)
{
    report.dataControl1().connection = m_db;
    report.dataControl1().source = sql;
    try {
        // A long range takes a moment to read and lay out.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        auto *preview = new ReportPreview(report.run(), this);
        preview->show();
    } catch (const Failure &failure) {
        reportError(this, failure);
    }
}

QString FrmIzvjestaj::controlText(const QString &name) const
{
    const auto *field = findChild<QLineEdit *>(name);
    return field ? field->text() : QString();
}

} // namespace zazo
