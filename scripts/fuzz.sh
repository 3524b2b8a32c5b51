#!/usr/bin/env bash
# Long fuzzing runs on demand: builds the libFuzzer targets (clang, ASan + UBSan) into
# build-fuzz and runs each for SECONDS (default 3600) on ZAZO_FUZZ_WORKERS cores (default 1),
# from the corpus kept in the repo, and prints how many inputs each ran and what it found.
#   [ZAZO_FUZZ_WORKERS=N] scripts/fuzz.sh [SECONDS] [TARGET...]
# Targets: fuzz_regional fuzz_mdbframes fuzz_settings fuzz_typedinput fuzz_mdbreader.
# New inputs that reach new code go to build-fuzz/corpus/<target>, findings to
# build-fuzz/findings/<target>. fuzz_mdbreader runs the Access library in the fuzzer's own
# process, as only the limited reader process does in the program: it runs in fork mode,
# going on past the library's known loops and memory floods, which it counts.
# Several workers share the target's corpus: the others run as libFuzzer jobs, each to the
# end of the time with a log of its own, and their executions are summed; fuzz_mdbreader
# runs its workers as forks and counts the executions of the forks that ended.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-3600}
workers=${ZAZO_FUZZ_WORKERS:-1}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_regional fuzz_mdbframes fuzz_settings fuzz_typedinput fuzz_mdbreader)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZAZO_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --parallel "${ZAZO_FUZZ_BUILD_JOBS:-4}" --target "${targets[@]}"

# Without the stack of every allocation the targets run about a fifth faster; a finding run
# again by hand (ASAN_OPTIONS=detect_leaks=0 build-fuzz/tests/fuzz/TARGET FINDING) shows
# where its memory came from.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:malloc_context_size=0}
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  findings=build-fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  seeds=tests/fuzz/corpus/${target#fuzz_}
  [ "$target" = fuzz_mdbreader ] && seeds=tests/data/mdb/DateTestDatabase.mdb
  cp -r "$seeds"/. "$corpus"/ 2>/dev/null || cp "$seeds" "$corpus"/
  log=build-fuzz/$target.log
  jobs=build-fuzz/jobs/$target
  rm -rf "$jobs"
  mkdir -p "$jobs"
  options=(-max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048
    -artifact_prefix="$root/$findings/" -print_final_stats=1)
  if [ "$target" = fuzz_mdbreader ]; then
    # The sample's first 21 pages hold the catalogue and its one table with every row; the
    # other 46, system tables the reader never opens, would only be copied and mutated.
    options+=(-fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -rss_limit_mb=512
      -max_len=$((21 * 4096)))
  elif [ "$workers" -gt 1 ]; then
    options+=(-jobs="$workers" -workers="$workers")
  fi
  echo "== $target, $seconds s, $workers worker(s)" >&2
  started=$SECONDS
  (cd "$jobs" && "$root/build-fuzz/tests/fuzz/$target" "${options[@]}" "$root/$corpus") >"$log" 2>&1 ||
    true
  elapsed=$((SECONDS - started))
  # The last figure of each run: the final stats, or the fork mode's count of ended forks.
  # Jobs have logs of their own (the main log repeats them as they end).
  runs=0
  logs=("$jobs"/fuzz-*.log)
  [ -f "${logs[0]}" ] || logs=("$log")
  for worker in "${logs[@]}"; do
    ran=$(grep -Eo 'stat::number_of_executed_units: [0-9]+' "$worker" | tail -n 1 | grep -Eo '[0-9]+$' ||
      grep -Eo '^#[0-9]+' "$worker" | tail -n 1 | tr -d '#' || true)
    runs=$((runs + ${ran:-0}))
  done
  found=$(find "$findings" -type f | wc -l)
  echo "$target: ${runs:-?} executions in $elapsed s, $found finding(s) in $findings (log $log)"
done
