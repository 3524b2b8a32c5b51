#!/usr/bin/env bash
# Runs the benchmarks at the reference sizes on SQLite and on a throwaway PostgreSQL
# server, and writes the results to docs/performance.md. Generated SQLite shops are
# kept in bench-data/ between runs. The two engines run side by side, each in a process
# of its own; their tables are joined into one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release
# A server already named in ZAZO_TEST_PG_* keeps its generated shops between runs.
if [ -z "${ZAZO_TEST_PG_HOST:-}" ]; then
  . scripts/pg-server.sh
fi
work=$(mktemp -d)
started=$(date -u +%H:%M)
pids=()
for engine in sqlite postgres; do
  QT_QPA_PLATFORM=offscreen build-release/bench/zazo_bench --engine "$engine" \
    --output "$work/$engine.md" "$@" > "$work/$engine.log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || { tail -n 20 "$work"/*.log; exit 1; }
done
# Each table file holds the scenarios' table, a blank line, then the figures' table.
join_tables() {
  local part=$1 first=1
  for engine in sqlite postgres; do
    awk -v part="$part" -v skip=$((first ? 0 : 2)) '
      /^$/ { block++; next }
      block == part { if (++row > skip) print }' "$work/$engine.md"
    first=0
  done
}
{
  echo "# Performance"
  echo
  echo "Measured by \`scripts/bench.sh\` on $(date -u +%Y-%m-%d) from $started to $(date -u +%H:%M) UTC,"
  echo "$(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1), SQLite and"
  echo "PostgreSQL side by side. Each repetition is one operation; its floor, the bare engine"
  echo "work, runs in the same loop just before it. Times are noisy on shared machines: compare"
  echo "ratios and growth."
  echo
  join_tables 0
  echo
  join_tables 1
  if [ -f docs/performance-notes.md ]; then echo; cat docs/performance-notes.md; fi
} > docs/performance.md
rm -rf "$work"
echo "wrote docs/performance.md"
