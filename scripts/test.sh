#!/usr/bin/env bash
# Builds and runs every test: on SQLite and on a throwaway PostgreSQL server started
# here, then once more in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh

jobs=$(nproc)
scripts/build.sh build
scripts/build.sh build-sanitize -DZAZO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

. scripts/pg-server.sh

status=0
ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs" || status=1
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-sanitize" --output-on-failure --parallel "$jobs" || status=1
exit $status
