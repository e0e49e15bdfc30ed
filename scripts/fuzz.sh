#!/usr/bin/env bash
# Builds the libFuzzer targets (the `fuzz` preset, clang) and runs each from its seed inputs in
# fuzz/corpus/<target>/ for a bounded time. New inputs go to a scratch copy, never into the
# committed seeds; a crash leaves its input under build/fuzz/findings/<target>/ and fails the run.
#   scripts/fuzz.sh [--seconds S] [--jobs N] [TARGET...]
# --seconds is per target (60 by default); --jobs runs that many targets side by side (1).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=60
jobs=1
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    -*) echo "usage: $0 [--seconds S] [--jobs N] [TARGET...]" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}"

out=build/fuzz/findings
mkdir -p "$out"
run_one() {
  local target="$1" seconds="$2" out="$3"
  local scratch="build/fuzz/corpus/$target"
  mkdir -p "$scratch" "$out/$target"
  [ -d "fuzz/corpus/$target" ] && cp -n fuzz/corpus/"$target"/* "$scratch"/ 2>/dev/null || true
  local log="$out/$target.log"
  build/fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/$target/" "$scratch" >"$log" 2>&1 &
  local pid=$! status=0
  wait "$pid" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$target: FAILED, see $log and $out/$target/"
    tail -n 30 "$log" >&2
    return 1
  fi
  # A target's scratch folders carry its process id; a target that ended by itself removed them.
  local left
  left="$(ls -d /dev/shm/nimbra-*-"$pid" "${TMPDIR:-/tmp}"/nimbra-*-"$pid" 2>/dev/null || true)"
  if [ -n "$left" ]; then
    echo "$target: FAILED, it left behind:" $left
    rm -rf $left
    return 1
  fi
  echo "$target: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs, no crash"
}
export -f run_one
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$out"
