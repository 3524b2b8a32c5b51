#pragma once

#include "harness.h"

namespace zazo::bench {

// The bare database work each scenario cannot avoid, measured in the same run.
inline const QString floorCommit = QStringLiteral("floor: one durable insert and commit");
inline const QString floorLikeScan = QStringLiteral("floor: bare LIKE '%x%' scan of Artikal");
inline const QString floorReportQuery = QStringLiteral("floor: bare report query, one year");
inline const QString floorRecompute = QStringLiteral("floor: set-based recompute of Promet");

void registerFloors(BenchEngine engine, ShopSize size);

} // namespace zazo::bench
