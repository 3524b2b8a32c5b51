#!/usr/bin/env bash
# Runs the benchmarks at the reference sizes on SQLite and on a throwaway PostgreSQL
# server, and writes the results to docs/performance.md. Generated SQLite shops are
# kept in bench-data/ between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release
# A server already named in ZAZO_TEST_PG_* keeps its generated shops between runs.
if [ -z "${ZAZO_TEST_PG_HOST:-}" ]; then
  . scripts/pg-server.sh
fi
table=$(mktemp)
QT_QPA_PLATFORM=offscreen build-release/bench/zazo_bench --output "$table" "$@"
{
  echo "# Performance"
  echo
  echo "Measured by \`scripts/bench.sh\` on $(date -u +%Y-%m-%d), $(nproc) cores,"
  echo "$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1)."
  echo "Each repetition is one operation; the floor is the bare database work measured in"
  echo "the same run. Times are noisy on shared machines: compare ratios and growth."
  echo
  cat "$table"
  if [ -f docs/performance-notes.md ]; then echo; cat docs/performance-notes.md; fi
} > docs/performance.md
rm -f "$table"
echo "wrote docs/performance.md"
