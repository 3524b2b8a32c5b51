# Sourced by the test and benchmark scripts: starts a throwaway PostgreSQL cluster on a
# Unix socket in a temporary folder, exports where it is, and stops it on exit.
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
pgdir=$(mktemp -d /tmp/zazo-pg.XXXXXX)
pgport=${ZAZO_PG_PORT:-55432}
pg_as_owner=()
pguser=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  # PostgreSQL refuses to run as root.
  chown postgres "$pgdir"
  pg_as_owner=(runuser -u postgres --)
  pguser=postgres
fi
stop_pg() {
  "${pg_as_owner[@]}" "$pgbin/pg_ctl" -D "$pgdir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$pgdir"
}
trap stop_pg EXIT
"${pg_as_owner[@]}" "$pgbin/initdb" -D "$pgdir/data" -A trust -U "$pguser" -E UTF8 --no-locale >/dev/null
"${pg_as_owner[@]}" "$pgbin/pg_ctl" -D "$pgdir/data" -l "$pgdir/log" -w \
  -o "-k $pgdir -p $pgport -c listen_addresses='' -c fsync=on -c max_connections=200" start >/dev/null
export ZAZO_TEST_PG_HOST=$pgdir ZAZO_TEST_PG_PORT=$pgport ZAZO_TEST_PG_USER=$pguser
