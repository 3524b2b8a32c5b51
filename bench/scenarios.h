#pragma once

#include "harness.h"

#include <QWidget>

namespace zazo {
class FrmMDI;
}

// The measured cashier's actions, one file per area. Each registers its scenarios for one
// engine at the reference size and, where the goal compares growth, at a small size too.
namespace zazo::bench {

void registerTillScenarios(BenchEngine engine);
void registerCatalogueScenarios(BenchEngine engine);
void registerReportScenarios(BenchEngine engine);
void registerMaintenanceScenarios(BenchEngine engine);
void registerJournalScenarios(BenchEngine engine);

// The program's main window, shared by the scenarios that open its windows.
FrmMDI &mdi();
// Closes it with the windows it holds; the probes close it before they end.
void closeMainWindow();

template <typename Control> Control *control(QWidget &window, const QString &name)
{
    auto *found = window.findChild<Control *>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

// The child process of the till memory figure: opens the shop and the till, enters lines
// and prints the peak resident memory in MB. Returns the exit code.
int probeTillMemory(BenchEngine engine, ShopSize size);
// The child process of the preview memory figure: opens the shop and the year's receipts in
// the preview until complete, then closes it; prints the pages and the resident memory in
// MB with the preview open and once closed. Returns the exit code.
int probePreviewMemory(BenchEngine engine, ShopSize size);

} // namespace zazo::bench
