#!/usr/bin/env bash
# Makes the Debian package from a release build folder (default build) and checks it: the
# program, its Access reader, desktop entry, icon, man page, manual, copyright and changelog
# are in it, it declares the Qt packages it needs, each once, and lintian finds no error in
# it. ZAZO_MAINTAINER="Name <address>" in the environment names the package's maintainer.
# Only what the package holds is built: a new folder is configured without the tests and
# benchmarks, and the package's install step builds nothing else in an existing one.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZAZO_BENCH=OFF \
    >/dev/null
fi
settings=(-DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON)
[ -z "${ZAZO_MAINTAINER:-}" ] || settings+=("-DZAZO_MAINTAINER=$ZAZO_MAINTAINER")
cmake -S . -B "$dir" "${settings[@]}" >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target zazo zazo-mdbreader zazo_docs
rm -f "$dir"/zazo_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/zazo_*.deb)
contents=$(dpkg-deb -c "$deb")
depends=$(dpkg-deb -f "$deb" Depends)
status=0
for file in ./usr/bin/zazo ./usr/libexec/zazo/zazo-mdbreader ./usr/share/applications/zazo.desktop \
  ./usr/share/icons/hicolor/scalable/apps/zazo.svg ./usr/share/man/man1/zazo.1.gz \
  ./usr/share/zazo/help/uputstvo.html ./usr/share/doc/zazo/copyright \
  ./usr/share/doc/zazo/changelog.gz; do
  grep -q " $file\$" <<<"$contents" || { echo "$deb lacks $file" >&2; status=1; }
done
for package in libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libqt6sql6-psql libqt6printsupport6 \
  libqt6network6 libqt6svg6 qt6-qpa-plugins qt6-translations-l10n fonts-liberation libseccomp2 \
  libqrencode4; do
  count=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -cx "$package" || true)
  [ "$count" -eq 1 ] || { echo "$deb lists $package $count times in Depends" >&2; status=1; }
done
if command -v lintian >/dev/null; then
  # lintian warns when run as root (the CI's containers are); that is no finding about the package.
  findings=$(lintian "$deb" 2>&1 | grep -v 'running with root privileges' || true)
  [ -z "$findings" ] || echo "$findings"
  if grep -q '^E: ' <<<"$findings"; then
    echo "lintian finds errors in $deb" >&2
    status=1
  fi
else
  echo "lintian is not installed (scripts/install-deps.sh installs it)" >&2
  status=1
fi
[ $status -eq 0 ] && echo "$deb: program, desktop entry, icon, man page, manual, copyright, changelog; lintian clean of errors; depends on $depends"
exit $status
