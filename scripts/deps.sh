#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only the missing ones.
# Safe to run again: it does nothing when everything is there.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev libsqlite3-dev nlohmann-json3-dev libcli11-dev libtomlplusplus-dev
  libcurl4-openssl-dev libpolyclipping-dev libfreetype-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core librsvg2-bin
  # scripts/screenshots.sh seeds a store for the pictures of the map.
  sqlite3
  # nimbra-server: HTTP(S), PostgreSQL client, picture checks; the PostgreSQL server programs
  # and openssl for its tests (a throwaway cluster, a certificate made on the spot). The game's
  # HTTP tests use cpp-httplib and openssl the same way for their canned-reply servers.
  libcpp-httplib-dev libssl-dev libpq-dev libpng-dev libjpeg-dev postgresql openssl
  # The locale sources a test builds a Turkish locale from (typing must not follow the locale).
  locales
  # GL through EGL and Mesa: the offscreen renderer draws real pictures with these (llvmpipe).
  libegl1 libgles2 libgl1 libgl1-mesa-dri
  # The packages' checks (scripts/package_check.sh): dpkg-shlibdeps, lintian, the validators of
  # the desktop entry and the AppStream metadata.
  dpkg-dev lintian desktop-file-utils appstream
  # The fuzz targets (the `fuzz` preset, scripts/fuzz.sh): clang and its libFuzzer runtime.
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "error: need root (or sudo) to install: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
