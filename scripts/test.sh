#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs every test through CTest.
# Usage: scripts/test.sh [preset]   (release by default; debug and asan also exist)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"

bash scripts/deps.sh

# --- portability: the sources the phone build shares use nothing Linux- or POSIX-only ---
bash scripts/check_portable.sh

jobs="$(nproc 2>/dev/null || echo 2)"
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
