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

# A PostgreSQL cluster of our own, on a Unix socket in a temporary folder.
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
pgdir=$(mktemp -d /tmp/zazo-pg.XXXXXX)
port=55432
as_owner=()
pguser=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  chown postgres "$pgdir"
  as_owner=(runuser -u postgres --)
  pguser=postgres
fi
stop_pg() {
  "${as_owner[@]}" "$pgbin/pg_ctl" -D "$pgdir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$pgdir"
}
trap stop_pg EXIT
"${as_owner[@]}" "$pgbin/initdb" -D "$pgdir/data" -A trust -U "$pguser" -E UTF8 --no-locale >/dev/null
"${as_owner[@]}" "$pgbin/pg_ctl" -D "$pgdir/data" -l "$pgdir/log" -w \
  -o "-k $pgdir -p $port -c listen_addresses='' -c fsync=on -c max_connections=200" start >/dev/null

export ZAZO_TEST_PG_HOST=$pgdir ZAZO_TEST_PG_PORT=$port ZAZO_TEST_PG_USER=$pguser

status=0
ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs" || status=1
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-sanitize" --output-on-failure --parallel "$jobs" || status=1
exit $status
