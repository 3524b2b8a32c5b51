/*
 * Registers the catalogue's benchmarks: typing in the article lookup's name filter, at two
 * catalogue sizes, and saving an article correction that refills the grid. Each registration gives
 * the harness an untimed preparation and a timed operation, which run in turn on the open shop.
 * The lookup dialog is shared state: the first preparation builds it, later keystrokes reuse it,
 * and a release hook destroys it when the shop changes. The timed parts drive the real widgets
 * through key events and clicks, and force a repaint so that painting is counted.
 */
#include "scenarios.h"

#include "app/childwindow.h"
#include "app/frmmdi.h"
#include "catalogue/frmsifart1.h"
#include "data/connection.h"
#include "data/recordset.h"
#include "floors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace zazo::bench {

namespace {

// What the till hands the lookup: its code field, name label and quantity field.
struct LookupOwner
{
    // Declared first because the initialisers below take its address as parent; destroying the
    // window destroys those fields.
    QWidget window;
    QLineEdit *code = new QLineEdit(&window);
    QLabel *name = new QLabel(&window);
    QLineEdit *quantity = new QLineEdit(&window);
    FrmSifart1 *dialog = nullptr;
};
std::unique_ptr<LookupOwner> lookup;

// What is typed into the name filter: fragments of 1 to 6 letters cut from the names and
// codes of articles drawn from the catalogue, with a fixed seed, typed one key at a time and
// taken back with Backspace. Each step is the filter's text after one key.
QStringList typedFilterTexts(int articles)
{
    QRandomGenerator random(20270105);
    QVariantList ids;
    // Ids run from 1 to `articles`. A number drawn twice yields one row, so fewer than 40 articles
    // may come back.
    for (int i = 0; i < 40; ++i)
        ids << 1 + random.bounded(articles);
    QStringList texts;
    // ORDER BY matters here: each row uses up random draws, so another row order would give other
    // fragments from the same seed.
    for (RecordSet rows =
             RecordSet::open(prepareConnection(),
                             u"SELECT SifArt, NazArt FROM Artikal WHERE id IN (" +
                                 QStringList(ids.size(), u"?"_s).join(u", ") + u") ORDER BY id",
                             ids);
         !rows.eof(); rows.moveNext()) {
        const QString source = random.bounded(2) == 0 ? rows.value(u"SifArt"_s).toString()
                                                      : rows.value(u"NazArt"_s).toString();
        const int length =
            std::min(1 + static_cast<int>(random.bounded(6)), static_cast<int>(source.size()));
        // Keeps the whole fragment inside the source: with 7 characters and a length of 4, the
        // start is 0 to 3.
        const int from = random.bounded(static_cast<int>(source.size()) - length + 1);
        const QString fragment =
            random.bounded(2) == 0 ? source.mid(from, length).toLower() : source.mid(from, length);
        for (int typed = 1; typed <= length; ++typed)
            texts << fragment.left(typed);
        // The fragment "abc" gives a, ab, abc, ab, a and the empty text. Ending empty lets the
        // next fragment, or a new round of the list, start with a single letter.
        for (int kept = length - 1; kept >= 0; --kept)
            texts << fragment.left(kept);
    }
    return texts;
}

// One key pressed in the filter, as the keyboard sends it: the letter that takes the text
// from `before` to `after`, or Backspace.
void pressKeyToward(QLineEdit *filter, const QString &before, const QString &after)
{
    // Holds only when the two texts differ by one character at the end. A letter travels as the
    // event's text, so its key code is not needed.
    const bool erase = after.size() < before.size();
    const QString text = erase ? QString() : after.right(1);
    const auto key = erase ? Qt::Key_Backspace : Qt::Key_unknown;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(filter, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(filter, &release);
}

void registerLookupKeystroke(BenchEngine engine, ShopSize size, QList<Goal> goals)
{
    // The function runs once per engine and size, but the static initialiser adds the release hook
    // a single time.
    static const bool released = [] {
        whenShopCloses([] { lookup.reset(); });
        return true;
    }();
    Q_UNUSED(released)
    auto texts = std::make_shared<QStringList>();
    // Shared pointers, because the lambdas run long after this function has returned and must see
    // the same counters. Each registration has its own set.
    auto typed = std::make_shared<int>(0);
    // Each keystroke's time by the length of the fragment it leaves in the filter.
    auto byLength = std::make_shared<std::map<int, std::vector<double>>>();
    const Scenario scenario{
        u"lookup: keystroke in the name filter (key, query, first page, painted)"_s,
        std::move(goals), 120,
        queryFloor(u"the engine's LIKE '%123%' over the codes and names of Artikal"_s,
                   u"SELECT SifArt, NazArt FROM Artikal WHERE SifArt LIKE '%123%' OR NazArt "
                   u"LIKE '%123%'"_s)};
    const int repetitions = repetitionsOf(scenario);
    addScenario(
        scenario, engine, size,
        [texts, size] {
            // Filled here and not at registration, since reading the articles needs the shop to be
            // open.
            if (texts->isEmpty())
                *texts = typedFilterTexts(size.articles);
            if (lookup)
                return;
            lookup = std::make_unique<LookupOwner>();
            lookup->dialog =
                new FrmSifart1(lookup->code, lookup->name, lookup->quantity, &lookup->window);
            lookup->dialog->show();
            // Lets the pending show and paint events run now, so that the first keystroke is not
            // charged for them.
            QCoreApplication::processEvents();
        },
        [texts, typed, byLength, repetitions, engine, size] {
            auto *filter = control<QLineEdit>(*lookup->dialog, u"txtNazart"_s);
            const QString after = texts->at(*typed % texts->size());
            const double ms = millisecondsOf([&] {
                pressKeyToward(filter, filter->text(), after);
                // repaint() paints at once, where update() would leave the painting to a later
                // event, outside the time.
                control<QTableView>(*lookup->dialog, u"MSHFlexGrid2"_s)->viewport()->repaint();
            });
            // Stops the run if the filter did not take the key, since every later keystroke builds
            // on this text.
            if (filter->text() != after)
                qFatal("the filter holds \"%s\", not \"%s\"", qPrintable(filter->text()),
                       qPrintable(after));
            (*byLength)[static_cast<int>(after.size())].push_back(ms);
            // The figure is written once, after the last repetition, when all the times are in.
            if (++*typed < repetitions)
                return;
            QStringList figures;
            for (auto &[length, times] : *byLength) {
                std::sort(times.begin(), times.end());
                // Rounds down to a measured time without interpolating: for 20 times, 19 * 95 /
                // 100 gives index 18, the second largest.
                const size_t at = (times.size() - 1) * 95 / 100;
                figures << QString::number(length) + u": " + QString::number(times[at], 'f', 2) +
                               u" (" + QString::number(times.size()) + u')';
            }
            addFigure(u"lookup keystroke, p95 (ms) by the fragment's letters left in the filter "
                      u"(keystrokes)"_s,
                      engine, size, figures.join(u", "), u"each within the row's goal"_s);
        });
}

// Reuses the window when it is already open, so repetitions do not pay for opening it again.
QWidget *articleWindow()
{
    QWidget *window = mdi().childWindow(u"frmArtikli"_s);
    return window ? window : mdi().openChildWindow(u"frmArtikli"_s);
}

void registerGridRefill(BenchEngine engine, ShopSize size)
{
    addScenario(
        {u"articles: save a correction and refill the grid"_s,
         {{Goal::Measure::P95, 200.0, u"p95 ≤ 200 ms"_s}},
         50,
         commitFloor()},
        engine, size,
        [] {
            QWidget *window = articleWindow();
            // A widget gets the keyboard focus only in the active window, so this comes before
            // setFocus.
            QApplication::setActiveWindow(&mdi());
            auto *code = control<QLineEdit>(*window, u"txtSifra"_s);
            code->setFocus();
            code->setText(articleCode(7));
            QTest::keyClick(code, Qt::Key_Return);
            // The visible button is the sign that the article was loaded; without it the timed
            // click would not measure a save.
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

// Both lookup registrations share one scenario name, which lets the table show the growth from the
// reference catalogue to the large one.
void registerCatalogueScenarios(BenchEngine engine)
{
    registerLookupKeystroke(engine, referenceSize(),
                            {{Goal::Measure::P95, 10.0, u"p95 ≤ 10 ms"_s}});
    registerLookupKeystroke(engine, largeCatalogueSize(),
                            {{Goal::Measure::P95, 20.0, u"1 000 000 articles: p95 ≤ 20 ms"_s}});
    registerGridRefill(engine, referenceSize());
}

} // namespace zazo::bench
