#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts the game with the given options,
# e.g. scripts/play.sh --headless --script my_run.txt
# A local nimbra-server runs beside it on 127.0.0.1 (plain http, which the game accepts for this
# machine only), with its accounts in $XDG_DATA_HOME/nimbra-server; the game is pointed at it
# through a settings file of its own, and the server stops when the game ends. With --settings
# of your own, or NIMBRA_PLAY_SERVER=0, no server is started and your settings apply.
# The program itself says plainly what it can and cannot show in this build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake --preset release
cmake --build --preset release -j"$(nproc 2>/dev/null || echo 2)"

own_settings=0
for arg in "$@"; do
  case "$arg" in --settings | --settings=*) own_settings=1 ;; esac
done
if [ "${NIMBRA_PLAY_SERVER:-1}" = 0 ] || [ "$own_settings" = 1 ]; then
  exec build/release/nimbra "$@"
fi

data="${XDG_DATA_HOME:-$HOME/.local/share}/nimbra-server"
mkdir -p "$data"
run="$(mktemp -d /tmp/nimbra-play.XXXXXX)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Port 0: the server takes a free port and says which one.
build/release/server/nimbra-server --listen 127.0.0.1:0 --data "$data" \
  --access-log "$data/access.log" --error-log "$data/error.log" 2>"$run/server.txt" &
server_pid=$!
port=""
for _ in $(seq 1 100); do
  port="$(sed -n 's|.*serving http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$run/server.txt")"
  [ -n "$port" ] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then break; fi
  sleep 0.05
done
if [ -z "$port" ]; then
  echo "nimbra-server did not start; playing without it:" >&2
  cat "$run/server.txt" "$data/error.log" 2>/dev/null | tail -n 5 >&2
  server_pid=""
  build/release/nimbra "$@"
  exit $?
fi
echo "Local nimbra-server on http://127.0.0.1:$port (accounts in $data)" >&2
cat >"$run/settings.toml" <<TOML
[server]
url = "http://127.0.0.1:$port/android/kesh/"
images_url = "http://127.0.0.1:$port/images/users/kesh/"
TOML
status=0
build/release/nimbra --settings "$run/settings.toml" "$@" || status=$?
exit "$status"
