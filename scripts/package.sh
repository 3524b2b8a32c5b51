#!/usr/bin/env bash
# Makes the Debian package from a release build folder (default build) and checks that it
# holds the program, its Access reader, its desktop entry and icon, and declares the Qt
# packages it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
[ -f "$dir/CPackConfig.cmake" ] || scripts/build.sh "$dir"
cmake --build "$dir" --parallel "$(nproc)" --target zazo
rm -f "$dir"/zazo_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/zazo_*.deb)
contents=$(dpkg-deb -c "$deb")
depends=$(dpkg-deb -f "$deb" Depends)
status=0
for file in ./usr/bin/zazo ./usr/libexec/zazo/zazo-mdbreader ./usr/share/applications/zazo.desktop \
  ./usr/share/icons/hicolor/scalable/apps/zazo.svg; do
  grep -q " $file\$" <<<"$contents" || { echo "$deb lacks $file" >&2; status=1; }
done
for package in libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libqt6sql6-psql libqt6printsupport6 \
  libqt6network6 qt6-qpa-plugins; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || { echo "$deb does not depend on $package" >&2; status=1; }
done
[ $status -eq 0 ] && echo "$deb: program, desktop entry, icon; depends on $depends"
exit $status
