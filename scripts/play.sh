#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts the game with the given options,
# e.g. scripts/play.sh --headless --script my_run.txt
# The program itself says plainly what it can and cannot show in this build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake --preset release
cmake --build --preset release -j"$(nproc 2>/dev/null || echo 2)"
exec build/release/nimbra "$@"
