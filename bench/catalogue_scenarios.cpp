/*
 * Registers two timed scenarios on the catalogue's windows: typing in the article lookup, and
 * saving an article in its editing window. Each gives the harness an untimed preparation and a
 * timed operation that drives the real widgets and ends in a forced repaint. The lookup is kept
 * open across repetitions and dropped when the shop closes, while the article is loaded again
 * before every save. Registering runs none of this; the harness calls it later.
 */
#include "scenarios.h"

#include "app/childwindow.h"
#include "app/frmmdi.h"
#include "catalogue/frmsifart1.h"
#include "floors.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace zazo::bench {

namespace {

// What the till hands the lookup: its code field, name label and quantity field.
struct LookupOwner
{
    // Must stay the first member: the widgets below take it as parent while they are initialised,
    // and it deletes them with itself.
    QWidget window;
    QLineEdit *code = new QLineEdit(&window);
    QLabel *name = new QLabel(&window);
    QLineEdit *quantity = new QLineEdit(&window);
    FrmSifart1 *dialog = nullptr;
};
std::unique_ptr<LookupOwner> lookup;

// Typing a name fragment one key at a time, then taking the keys back.
const QStringList keystrokes{u"1"_s, u"12"_s, u"123"_s, u"1234"_s, u"123"_s, u"12"_s, u"1"_s,
                             u"s"_s, u"so"_s, u"sok"_s, u"sok "_s, u"sok"_s, u"so"_s, u"s"_s};

void registerLookupKeystroke(BenchEngine engine, ShopSize size, QList<Goal> goals)
{
    // A static initialiser runs once, so the release is registered a single time however many
    // engines and sizes call this function.
    static const bool released = [] {
        whenShopCloses([] { lookup.reset(); });
        return true;
    }();
    Q_UNUSED(released)
    auto typed = std::make_shared<int>(0);
    addScenario(
        {u"lookup: keystroke in the name filter (query, first page, repaint)"_s, std::move(goals),
         60,
         queryFloor(u"the engine's LIKE '%123%' over the codes and names of Artikal"_s,
                    u"SELECT SifArt, NazArt FROM Artikal WHERE SifArt LIKE '%123%' OR NazArt "
                    u"LIKE '%123%'"_s)},
        engine, size,
        [] {
            // Opening the dialog is left to the first repetition; later ones reuse it, so each
            // timed step is a change of filter in an open window.
            if (lookup)
                return;
            lookup = std::make_unique<LookupOwner>();
            lookup->dialog =
                new FrmSifart1(lookup->code, lookup->name, lookup->quantity, &lookup->window);
            lookup->dialog->show();
            QCoreApplication::processEvents();
        },
        [typed] {
            // The list has 14 entries and starts over, so 60 repetitions go through it four times
            // and then take four more. Neighbouring entries differ, also across the wrap, so
            // setText changes the text each time.
            auto *filter = control<QLineEdit>(*lookup->dialog, u"txtNazart"_s);
            filter->setText(keystrokes.at(*typed % keystrokes.size()));
            ++*typed;
            // repaint() paints at once, inside the timed operation; update() would leave the
            // painting to the event loop, after the clock has stopped.
            control<QTableView>(*lookup->dialog, u"MSHFlexGrid2"_s)->viewport()->repaint();
        });
}

QWidget *articleWindow()
{
    QWidget *window = mdi().childWindow(u"frmArtikli"_s);
    return window ? window : mdi().openChildWindow(u"frmArtikli"_s);
}

void registerGridRefill(BenchEngine engine, ShopSize size)
{
    addScenario(
        {u"articles: save a correction and refill the grid"_s,
         {{Goal::Measure::Median, 200.0, u"≤ 200 ms"_s}},
         30,
         commitFloor()},
        engine, size,
        [] {
            // Loads the article through the same keys a user would press, outside the timing.
            // Focus only takes effect in an active window, so the main window is activated first.
            QWidget *window = articleWindow();
            QApplication::setActiveWindow(&mdi());
            auto *code = control<QLineEdit>(*window, u"txtSifra"_s);
            code->setFocus();
            code->setText(articleCode(7));
            QTest::keyClick(code, Qt::Key_Return);
            // Without a loaded article the timed click would measure nothing useful, so the run
            // stops here.
            if (!control<QPushButton>(*window, u"cmdIspravi"_s)->isVisible())
                qFatal("the article did not load for correction");
        },
        [] {
            QWidget *window = articleWindow();
            control<QPushButton>(*window, u"cmdIspravi"_s)->click();
            control<QTableView>(*window, u"MSFlexGrid1"_s)->viewport()->repaint();
        });
}

} // namespace

void registerCatalogueScenarios(BenchEngine engine)
{
    registerLookupKeystroke(engine, referenceSize(),
                            {{Goal::Measure::P95, 20.0, u"p95 ≤ 20 ms"_s}});
    // The growth goal finds its baseline by scenario name and engine, so both registrations must
    // share the name. This size counts as the larger one despite its fewer lines, because articles
    // are compared first.
    registerLookupKeystroke(
        engine, largeCatalogueSize(),
        {{Goal::Measure::GrowthP95, 2.0, u"1 000 000 articles: p95 ≤ 2× the p95 at 100 000"_s}});
    registerGridRefill(engine, referenceSize());
}

} // namespace zazo::bench
