#include "floors.h"
#include "harness.h"

#include "data/settings.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstring>
#include <vector>

using namespace zazo::bench;

// zazo_bench [--smoke] [--output FILE] [Google Benchmark options]
int main(int argc, char **argv)
{
    std::vector<char *> rest;
    QString output = QStringLiteral("docs/performance-table.md");
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            setSmokeRun(true);
        else if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc)
            output = QString::fromLocal8Bit(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());
    QApplication app(restCount, rest.data());
    QTemporaryDir settingsFolder;
    zazo::AppSettings::initialise(settingsFolder.filePath(QStringLiteral("bench.ini")));

    for (BenchEngine engine : availableEngines()) {
        for (ShopSize size : {smallSize(), referenceSize()})
            registerFloors(engine, size);
    }
    return runAll(restCount, rest.data(), output);
}
