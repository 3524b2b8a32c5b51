#include "floors.h"
#include "harness.h"
#include "scenarios.h"

#include "data/settings.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <cstring>
#include <vector>

using namespace zazo::bench;

// zazo_bench [--smoke] [--engine sqlite|postgres] [--output FILE] [Google Benchmark options]
// zazo_bench --probe-till-memory ENGINE ARTICLES LINES: the till's peak memory, in MB.
// zazo_bench --probe-preview-memory ENGINE ARTICLES LINES: the memory held with the year's
// receipts in the preview and once it is closed, in MB.
int main(int argc, char **argv)
{
    std::vector<char *> rest;
    QString output = QStringLiteral("docs/performance-table.md");
    QStringList probe;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            setSmokeRun(true);
        else if ((std::strcmp(argv[i], "--probe-till-memory") == 0 ||
                  std::strcmp(argv[i], "--probe-preview-memory") == 0) &&
                 i + 3 < argc) {
            for (int k = 0; k <= 3; ++k)
                probe << QString::fromLocal8Bit(argv[i + k]);
            i += 3;
        } else if (std::strcmp(argv[i], "--engine") == 0 && i + 1 < argc)
            selectEngine(QString::fromLocal8Bit(argv[++i]));
        else if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc)
            output = QString::fromLocal8Bit(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());
    QApplication app(restCount, rest.data());
    QTemporaryDir settingsFolder;
    zazo::AppSettings::initialise(settingsFolder.filePath(QStringLiteral("bench.ini")));
    // The printouts of the till scenarios go with the settings, not into the working folder.
    for (const char *file : {"receipt", "closing"})
        zazo::AppSettings::store().setValue(
            u"files/" + QString::fromLatin1(file),
            settingsFolder.filePath(u"printout-" + QString::fromLatin1(file) + u".txt"));

    if (!probe.isEmpty()) {
        const BenchEngine engine = probe.at(1) == engineName(BenchEngine::Postgres)
                                       ? BenchEngine::Postgres
                                       : BenchEngine::Sqlite;
        const ShopSize size{probe.at(2).toInt(), probe.at(3).toInt()};
        return probe.at(0) == u"--probe-preview-memory" ? probePreviewMemory(engine, size)
                                                        : probeTillMemory(engine, size);
    }
    useBenchSettings(settingsFolder.path());
    for (BenchEngine engine : availableEngines()) {
        registerTillScenarios(engine);
        registerCatalogueScenarios(engine);
        registerReportScenarios(engine);
        registerMaintenanceScenarios(engine);
        registerJournalScenarios(engine);
    }
    return runAll(restCount, rest.data(), output);
}
