#include "scenarios.h"

#include "data/connection.h"
#include "data/transactionguard.h"
#include "floors.h"
#include "maintenance/stockcounters.h"

using namespace Qt::StringLiterals;

namespace zazo::bench {

void registerMaintenanceScenarios(BenchEngine engine)
{
    const double limit = engine == BenchEngine::Sqlite ? 5000.0 : 10000.0;
    addScenario(
        {u"maintenance: recompute Promet"_s,
         {{Goal::Measure::P95, limit, engine == BenchEngine::Sqlite ? u"≤ 5 s"_s : u"≤ 10 s"_s}},
         50,
         recomputeFloor()},
        engine, referenceSize(), nullptr, [] { stock::recomputeSold(prepareConnection()); },
        [engine] {
            // Each recompute rewrites every article, and PostgreSQL keeps the old rows'
            // room: fifty of them would leave the catalogue fifty times its size for every
            // later reading of it, in this run and the next.
            if (engine == BenchEngine::Postgres)
                runStatement(prepareConnection(), u"VACUUM FULL ANALYZE Artikal"_s);
        });
}

} // namespace zazo::bench
