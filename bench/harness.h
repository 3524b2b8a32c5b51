#pragma once

#include "data/settings.h"
#include "shopgenerator.h"

#include <QString>

#include <functional>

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

struct Scenario
{
    QString name;  // "line entry"
    QString floor; // name of the floor scenario it is compared with, or empty
    QString goal;  // shown in the table
    int repetitions = 50;
};

// Registers one measured operation: `prepare` runs untimed before each repetition,
// `operation` is the timed work. Each repetition is one operation, so the median and
// p95 are those of single operations.
void addScenario(const Scenario &scenario, BenchEngine engine, ShopSize size,
                 std::function<void()> prepare, std::function<void()> operation);
// How many repetitions the scenario gets in this run.
int repetitionsOf(const Scenario &scenario);

// Windows and record sets that hold the shop's connection register how to let it go: they
// run before another shop is opened and before the results are written.
void whenShopCloses(std::function<void()> release);

// A figure that is not a time (peak memory, scans found), listed under the table.
void addFigure(const QString &what, BenchEngine engine, ShopSize size, const QString &value,
               const QString &goal);

// Resident memory of this process from /proc/self/status, in MB: VmHWM (peak) or VmRSS.
double residentMegabytes(bool peak);

// Sizes of this run: the reference sizes, or tiny ones for the smoke run in CI.
void setSmokeRun(bool on);
bool smokeRun();
ShopSize referenceSize();
ShopSize smallSize();
// The till opening is compared with a shop of 10 000 lines.
ShopSize openingSmallSize();

// Runs every registered benchmark and writes the markdown table to `outputPath`.
int runAll(int argc, char **argv, const QString &outputPath);

} // namespace zazo::bench
