#!/usr/bin/env bash
# Sets up, builds and starts the till on an embedded demo database (created on first run).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
mkdir -p demo
cd demo
exec ../build/src/zazo --config zazo-demo.ini --database zazo-demo.db --demo "$@"
