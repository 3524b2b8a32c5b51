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

// Sizes of this run: the reference sizes, or tiny ones for the smoke run in CI.
void setSmokeRun(bool on);
bool smokeRun();
ShopSize referenceSize();
ShopSize smallSize();

// Runs every registered benchmark and writes the markdown table to `outputPath`.
int runAll(int argc, char **argv, const QString &outputPath);

} // namespace zazo::bench
