#!/usr/bin/env bash
# The server load run on both engines: a throwaway PostgreSQL cluster for the second one.
#   bench/server_load.sh [--clients N] [--seconds S]
set -euo pipefail
cd "$(dirname "$0")/.."
tool=build/release/bench/nimbra_server_load
[ -x "$tool" ] || cmake --build --preset release -j 4 --target nimbra_server_load
state="$(mktemp -u /tmp/nimbra-load-pg.XXXXXX)"
trap 'bash scripts/pg_cluster.sh stop "$state"' EXIT
bash scripts/pg_cluster.sh start "$state" >/dev/null
if [ -f "$state" ]; then
  "$tool" --postgres "$(sed -n 2p "$state")" "$@"
else
  "$tool" "$@"
fi
