#!/usr/bin/env bash
# Builds and runs every test: on SQLite and on a throwaway PostgreSQL server started
# here, then once more in a build with AddressSanitizer and UndefinedBehaviorSanitizer;
# last it makes the Debian package and checks its contents.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh

jobs=$(nproc)
# Most of the time of a run goes into compiling: the Qt headers are parsed once per kind of
# target, and gold links the GCC trees' tests in half the time of the default linker.
speedups=(-DZAZO_PRECOMPILED_HEADERS=ON -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=gold)
# Every test links the whole program, so with full debug information the two trees took
# 10 GB and a run failed on a nearly full disk. Line tables (-g1) keep file and line in
# every stack a test or a sanitizer prints, and the sanitizer tree's tests share one copy
# of the program's libraries: 2.3 GB in all.
scripts/build.sh build "${speedups[@]}" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
scripts/build.sh build-sanitize -DZAZO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug "${speedups[@]}" \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DZAZO_SHARED_LIBRARIES=ON
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZAZO_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAZO_PRECOMPILED_HEADERS=ON >/dev/null
fuzzers=(fuzz_regional fuzz_mdbframes fuzz_settings fuzz_typedinput fuzz_mdbreader)
cmake --build build-fuzz --parallel "$jobs" --target "${fuzzers[@]}"

. scripts/pg-server.sh

# The tests mostly wait for the database server and for the processes they start, so more
# of them run at once than there are cores; the longest start first (their COST).
test_jobs=$((jobs * 3))
status=0
ctest --test-dir "$root/build" --output-on-failure --parallel "$test_jobs" || status=1
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-sanitize" --output-on-failure --parallel "$test_jobs" || status=1
# A short fuzz run of every target, from the corpus kept in the repo (scripts/fuzz.sh runs
# them for long). The Access library loops and floods its memory on some inputs, which in
# the program only the limited reader process meets; its direct target goes on past them,
# but a crash or a sanitizer report fails the run.
# Each run lasts a set time on one core, so as many run at once as there are cores.
fuzz_briefly() {
  local target=$1 fuzzwork log seconds=5 options=(-timeout=1 -rss_limit_mb=2048) result=0
  fuzzwork=$(mktemp -d)
  log=$(mktemp)
  case $target in
  fuzz_regional) seconds=20 ;;
  fuzz_mdbreader) options=(-timeout=1 -rss_limit_mb=512 -fork=1 -ignore_ooms=1 -ignore_timeouts=1) ;;
  esac
  if [ "$target" = fuzz_mdbreader ]; then
    cp tests/data/mdb/DateTestDatabase.mdb "$fuzzwork"/
  else
    cp tests/fuzz/corpus/"${target#fuzz_}"/* "$fuzzwork"/
  fi
  (cd "$fuzzwork" && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$root/build-fuzz/tests/fuzz/$target" -max_total_time=$seconds "${options[@]}" "$fuzzwork" \
    >"$log" 2>&1) || result=1
  # A clean run shows its last figures; a finding shows all but the progress lines, so the
  # report, its stack and the input stay in the log.
  if [ $result -eq 0 ]; then
    tail -n 2 "$log"
  else
    grep -v '^#[0-9]' "$log"
  fi
  rm -rf "$fuzzwork" "$log"
  return $result
}
fuzzlogs=$(mktemp -d)
running=0
for target in "${fuzzers[@]}"; do
  if [ $running -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  fuzz_briefly "$target" >"$fuzzlogs/$target" 2>&1 &
  running=$((running + 1))
done
for ((; running > 0; running--)); do
  wait -n || status=1
done
for target in "${fuzzers[@]}"; do
  cat "$fuzzlogs/$target"
done
rm -rf "$fuzzlogs"
# The Debian package of the release build holds the program, its desktop entry and icon.
scripts/package.sh build || status=1
exit $status
