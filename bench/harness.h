#pragma once

#include "data/settings.h"
#include "shopgenerator.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace benchmark {
class State;
}

namespace zazo::bench {

enum class BenchEngine { Sqlite, Postgres };

// A database of a given size, generated once per run (SQLite files are kept between
// runs in the bench data folder) and opened as the program's main connection.
void openShop(BenchEngine engine, ShopSize size);
QString engineName(BenchEngine engine);
QList<BenchEngine> availableEngines();

// What a scenario is held against; each goal is judged met or missed in the table.
struct Goal
{
    enum class Measure {
        Median,          // the scenario's median, in ms
        P95,             // its 95th percentile, in ms
        RatioToFloor,    // its median over its floor's median
        RatioToFloorP95, // its 95th percentile over its floor's
        Growth,          // its median over its own median at the smallest size measured
        GrowthP95,       // the same for the 95th percentile
        Described,       // judged elsewhere (a figure below the table), not from the times
    };
    Measure measure = Measure::Described;
    double limit = 0.0;
    QString text;
};

// The bare engine work a scenario cannot avoid. It runs in the scenario's own loop, once
// before each repetition (floor, scenario, floor, …), so both meet the same load of the
// machine. `measure` does the work once and returns how long it took in ms: the engine's
// own figure where the engine gives one.
struct Floor
{
    QString name;
    std::function<double()> measure;
};

struct Scenario
{
    QString name; // "line entry"
    QList<Goal> goals;
    int repetitions = 50;
    Floor floor = {};
};

// Registers one measured operation: `prepare` runs untimed before each repetition,
// `operation` is the timed work, and `finish` runs untimed after the last one. Each
// repetition is one operation, so the median and p95 are those of single operations.
void addScenario(const Scenario &scenario, BenchEngine engine, ShopSize size,
                 std::function<void()> prepare, std::function<void()> operation,
                 std::function<void()> finish = {});
// How many repetitions the scenario gets in this run.
int repetitionsOf(const Scenario &scenario);

// The value below which `fraction` of the values lie (0.5 the median, 0.95 the p95).
double percentile(std::vector<double> values, double fraction);

// The wall-clock time of `work`, in ms.
double millisecondsOf(const std::function<void()> &work);

// Windows and record sets that hold the shop's connection register how to let it go: they
// run before another shop is opened and before the results are written.
void whenShopCloses(std::function<void()> release);

// A figure that is not a time (peak memory, scans found), listed under the table.
// `met` judges the goal where the figure does; nothing when the goal is a description.
void addFigure(const QString &what, BenchEngine engine, ShopSize size, const QString &value,
               const QString &goal, std::optional<bool> met = std::nullopt);

// Resident memory of this process from /proc/self/status, in MB: VmHWM (peak) or VmRSS.
double residentMegabytes(bool peak);

// Sizes of this run: the reference sizes, or tiny ones for the smoke run in CI.
void setSmokeRun(bool on);
bool smokeRun();
ShopSize referenceSize();
ShopSize smallSize();
// The till opening is compared with a shop of 10 000 lines.
ShopSize openingSmallSize();
// The lookup keystroke is measured again in a catalogue ten times larger.
ShopSize largeCatalogueSize();
// Printouts, closing reports and backups of the run go to `folder`, one backup kept.
void useBenchSettings(const QString &folder);
// Only the engines named here run (zazo_bench --engine sqlite|postgres); all by default.
void selectEngine(const QString &name);

// Runs every registered benchmark and writes the markdown table to `outputPath`.
int runAll(int argc, char **argv, const QString &outputPath);

} // namespace zazo::bench
