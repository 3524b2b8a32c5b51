#!/usr/bin/env bash
# Sets up, builds and starts the till on an embedded demo database (created on first run).
# Installs only what building and running needs and builds only the program, in its own
# folder (build-run), apart from the test build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --run
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DZAZO_BENCH=OFF -DZAZO_PRECOMPILED_HEADERS=ON >/dev/null
cmake --build build-run --parallel "$(nproc)" --target zazo
mkdir -p demo
cd demo
exec ../build-run/src/zazo --config zazo-demo.ini --database zazo-demo.db --demo "$@"
