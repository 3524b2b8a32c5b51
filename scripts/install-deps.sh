#!/usr/bin/env bash
# Installs the Debian 12 packages the till needs, when missing, and any more packages named
# as arguments. With --run first: only what building and running the program needs;
# otherwise also what the tests, the benchmarks, the fuzzer and the package check need.
set -euo pipefail

run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-qpa-plugins qt6-translations-l10n
  libgl-dev libsqlite3-dev libpq-dev libicu-dev mdbtools-dev libseccomp-dev fonts-dejavu-core
  fonts-liberation libqt6svg6 libqrencode-dev
)
if [ "${1:-}" = "--run" ]; then
  shift
  packages=("${run_packages[@]}" "$@")
else
  packages=(
    "${run_packages[@]}"
    libqt6sql6-psql sqlite3 clang libclang-rt-14-dev
    postgresql postgresql-contrib libbenchmark-dev
    dpkg-dev lintian xvfb
    "$@"
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq || true
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
