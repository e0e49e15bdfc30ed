#!/usr/bin/env bash
# The server load run on both engines: a throwaway PostgreSQL cluster for the second one.
#   bench/server_load.sh [--clients N] [--seconds S]
#   bench/server_load.sh --outage [--clients N] [--seconds S]
# --outage runs PostgreSQL only and stops it for a while in the middle of the run (from a third
# of the way in, for a sixth of the run): requests must fail cleanly while it is down, the server
# must serve again by itself once it is back, and no update may be lost or doubled.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=build/release/bench/nimbra_server_load
[ -x "$tool" ] || cmake --build --preset release -j 4 --target nimbra_server_load
state="$(mktemp -u /tmp/nimbra-load-pg.XXXXXX)"
trap 'bash scripts/pg_cluster.sh stop "$state"' EXIT
bash scripts/pg_cluster.sh start "$state" >/dev/null
outage=0
args=()
seconds=5
while [ $# -gt 0 ]; do
  case "$1" in
    --outage) outage=1; shift ;;
    --seconds) seconds="$2"; args+=("$1" "$2"); shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
if [ "$outage" = 1 ]; then
  [ -f "$state" ] || { echo "the outage run needs PostgreSQL (Debian package postgresql)" >&2; exit 1; }
  at="$(awk -v s="$seconds" 'BEGIN { print s / 3 }')"
  down="$(awk -v s="$seconds" 'BEGIN { print s / 6 }')"
  "$tool" --postgres "$(sed -n 2p "$state")" "${args[@]}" --outage-at "$at" \
    --outage-seconds "$down" --outage-command "bash scripts/pg_cluster.sh {} $state"
elif [ -f "$state" ]; then
  "$tool" --postgres "$(sed -n 2p "$state")" "${args[@]}"
else
  "$tool" "${args[@]}"
fi
