#include "scenarios.h"

#include "data/connection.h"
#include "floors.h"
#include "maintenance/stockcounters.h"

using namespace Qt::StringLiterals;

namespace zazo::bench {

void registerMaintenanceScenarios(BenchEngine engine)
{
    const QString goal = engine == BenchEngine::Sqlite ? u"≤ 5 s"_s : u"≤ 10 s"_s;
    addScenario({u"maintenance: recompute Promet"_s, floorRecompute, goal, 3}, engine,
                referenceSize(), nullptr, [] { stock::recomputeSold(prepareConnection()); });
}

} // namespace zazo::bench
