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
# target, and gold links the tests in half the time of the default linker.
speedups=(-DZAZO_PRECOMPILED_HEADERS=ON -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=gold)
scripts/build.sh build "${speedups[@]}"
scripts/build.sh build-sanitize -DZAZO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug "${speedups[@]}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZAZO_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "${speedups[@]}" >/dev/null
cmake --build build-fuzz --parallel "$jobs" --target fuzz_regional

. scripts/pg-server.sh

# The tests mostly wait for the database server and for the processes they start, so more
# of them run at once than there are cores; the longest start first (their COST).
test_jobs=$((jobs * 3))
status=0
ctest --test-dir "$root/build" --output-on-failure --parallel "$test_jobs" || status=1
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-sanitize" --output-on-failure --parallel "$test_jobs" || status=1
# A short fuzz run of the regional readers and formats, from the corpus kept in the repo.
fuzzwork=$(mktemp -d)
cp tests/fuzz/corpus/regional/* "$fuzzwork"/
build-fuzz/tests/fuzz/fuzz_regional -max_total_time=20 "$fuzzwork" 2>&1 | tail -n 2 || status=1
rm -rf "$fuzzwork"
# The Debian package of the release build holds the program, its desktop entry and icon.
scripts/package.sh build || status=1
exit $status
