#!/usr/bin/env bash
# Long fuzzing runs on demand: builds the libFuzzer targets (clang, ASan + UBSan) into
# build-fuzz and runs each for SECONDS (default 3600) on one core, from the corpus kept in
# the repo, and prints how many inputs each ran and what it found.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# Targets: fuzz_regional fuzz_mdbframes fuzz_settings fuzz_typedinput fuzz_mdbreader.
# New inputs that reach new code go to build-fuzz/corpus/<target>, findings to
# build-fuzz/findings/<target>. fuzz_mdbreader runs the Access library in the fuzzer's own
# process, as only the limited reader process does in the program: it runs in fork mode,
# going on past the library's known loops and memory floods, which it counts.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-3600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_regional fuzz_mdbframes fuzz_settings fuzz_typedinput fuzz_mdbreader)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZAZO_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --parallel "${ZAZO_FUZZ_BUILD_JOBS:-4}" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  findings=build-fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  seeds=tests/fuzz/corpus/${target#fuzz_}
  [ "$target" = fuzz_mdbreader ] && seeds=tests/data/mdb/DateTestDatabase.mdb
  cp -r "$seeds"/. "$corpus"/ 2>/dev/null || cp "$seeds" "$corpus"/
  log=build-fuzz/$target.log
  options=(-max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -artifact_prefix="$findings/"
    -print_final_stats=1)
  if [ "$target" = fuzz_mdbreader ]; then
    options+=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -rss_limit_mb=512)
  fi
  echo "== $target, $seconds s" >&2
  started=$SECONDS
  (cd "$root" && "build-fuzz/tests/fuzz/$target" "${options[@]}" "$corpus") >"$log" 2>&1 || true
  elapsed=$((SECONDS - started))
  runs=$(grep -Eo 'stat::number_of_executed_units: [0-9]+' "$log" | tail -n 1 | grep -Eo '[0-9]+$' || true)
  [ -n "$runs" ] || runs=$(grep -Eo '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
  found=$(find "$findings" -type f | wc -l)
  echo "$target: ${runs:-?} executions in $elapsed s, $found finding(s) in $findings (log $log)"
done
