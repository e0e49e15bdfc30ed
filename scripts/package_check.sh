#!/usr/bin/env bash
# Makes the .deb packages of a built preset and checks them as a player would get them:
# lintian, the desktop entry and the AppStream metadata validated, the packages' dependencies
# resolvable from the archive, then the game unpacked into a temporary root and run from there
# (`nimbra --version`, `nimbra --headless --frames 60`) with nothing of the build tree in reach.
# The packages are unpacked (dpkg -x), not installed: this machine is shared by other builds,
# and a real install would change the system under them and outlive a run that dies half-way.
# Usage: scripts/package_check.sh [preset]   (release by default; build it first)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
build="build/$preset"
[ -f "$build/CPackConfig.cmake" ] || { echo "package_check: build $build first" >&2; exit 1; }

root="$(mktemp -d "${TMPDIR:-/tmp}/nimbra-package.XXXXXX")"
trap 'rm -rf "$root"' EXIT

echo "== packages"
rm -f "$build"/packages/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
game_deb="$(ls "$build"/packages/nimbra_*.deb)"
server_deb="$(ls "$build"/packages/nimbra-server_*.deb)"
ls -l "$game_deb" "$server_deb"
dpkg-deb -f "$game_deb" Depends

echo "== lintian"
lintian_ok=0
lintian --fail-on error,warning --tag-display-limit 0 "$game_deb" "$server_deb" \
  >"$root/lintian.txt" 2>&1 || lintian_ok=$?
grep -v "running with root privileges" "$root/lintian.txt" || true
[ "$lintian_ok" -eq 0 ] || { echo "package_check: lintian found the problems above" >&2; exit 1; }
echo "ok"

echo "== unpacked into $root"
dpkg-deb -x "$game_deb" "$root"
dpkg-deb -x "$server_deb" "$root"
desktop-file-validate "$root"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml

echo "== dependencies resolvable"
# A simulation only: nothing is installed.
apt-get install --simulate -q "./$game_deb" "./$server_deb" >"$root/apt.txt" 2>&1 ||
  { cat "$root/apt.txt"; exit 1; }
echo "ok"

echo "== the installed game, run from the unpacked root"
# Nothing points the game at the build tree; it has to find $root/usr/share/nimbra by itself.
run=(env -u NIMBRA_ASSETS_DIR HOME="$root/home" XDG_DATA_HOME="$root/home/data")
"${run[@]}" "$root/usr/games/nimbra" --version
"${run[@]}" "$root/usr/games/nimbra" --headless --frames 60 --data-dir "$root/data"
"${run[@]}" "$root/usr/bin/nimbra-server" --help >/dev/null
"${run[@]}" "$root/usr/bin/nimbra-server" --version
echo "package_check: the packages install cleanly and the installed game runs"
