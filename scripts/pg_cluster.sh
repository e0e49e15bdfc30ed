#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the server tests and the load run.
#   scripts/pg_cluster.sh start STATE   starts one in a new temporary folder, writes STATE
#                                       (line 1: the folder, line 2: a libpq URL)
#   scripts/pg_cluster.sh stop STATE    stops it and removes the folder and STATE
#   scripts/pg_cluster.sh down STATE    stops the database but keeps it (an outage)
#   scripts/pg_cluster.sh up STATE      starts it again after "down", same data and address
# PostgreSQL refuses to run as root, so under root the cluster belongs to the user "nobody".
# It listens on a unix socket inside its folder only. Without the PostgreSQL server programs
# "start" says so and writes no STATE, and the PostgreSQL tests report themselves skipped.
set -euo pipefail
action="${1:?start or stop}"
state="${2:?state file}"

stop_cluster() {
  [ -f "$state" ] || return 0
  local dir
  dir="$(sed -n 1p "$state")"
  if [ -d "$dir/data" ]; then
    as_owner "$dir" "$bindir/pg_ctl" stop -D "$dir/data" -m immediate -s >/dev/null 2>&1 || true
  fi
  case "$dir" in /tmp/nimbra-pg.*) rm -rf "$dir" ;; esac
  rm -f "$state"
}

as_owner() {
  local dir="$1"
  shift
  if [ "$(id -u)" -eq 0 ]; then
    (cd "$dir" && runuser -u nobody -- "$@")
  else
    (cd "$dir" && "$@")
  fi
}

bindir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)"
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  if [ "$action" = start ]; then
    echo "PostgreSQL server programs not found (Debian package postgresql):" \
      "the PostgreSQL tests will be SKIPPED" >&2
    rm -f "$state"
  fi
  exit 0
fi

start_server() {
  local dir="$1"
  as_owner "$dir" "$bindir/pg_ctl" start -D "$dir/data" -w -s -l "$dir/server.log" \
    -o "-k $dir -c listen_addresses= -c fsync=off -c full_page_writes=off -c synchronous_commit=off -c max_connections=200" ||
    { cat "$dir/server.log" >&2; exit 1; }
}

case "$action" in
  start)
    stop_cluster
    dir="$(mktemp -d /tmp/nimbra-pg.XXXXXX)"
    [ "$(id -u)" -eq 0 ] && chown nobody "$dir"
    as_owner "$dir" "$bindir/initdb" -D "$dir/data" -U nimbra --auth=trust -E UTF8 \
      --no-sync --no-instructions >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    start_server "$dir"
    printf '%s\npostgresql://nimbra@/postgres?host=%s\n' "$dir" "$dir" >"$state"
    echo "PostgreSQL test cluster running in $dir"
    ;;
  stop)
    stop_cluster
    ;;
  down)
    # A fast shutdown: open connections are cut, as when the database's machine goes away.
    dir="$(sed -n 1p "$state")"
    as_owner "$dir" "$bindir/pg_ctl" stop -D "$dir/data" -m fast -w -s
    ;;
  up)
    start_server "$(sed -n 1p "$state")"
    ;;
  *)
    echo "usage: $0 start|stop|down|up STATE" >&2
    exit 2
    ;;
esac
