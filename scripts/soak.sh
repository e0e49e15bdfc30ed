#!/usr/bin/env bash
# The soak: the bot plays one long sitting headless, as fast as it runs — every level, then
# endless runs, pass after pass in one game — until the game time is reached (two hours by
# default). The process's resident memory is sampled every two seconds; after each pass the
# bot prints the world's census at the level map, which must not change after the first pass.
# Fails when a level or run cannot be played through, when the census changes, or when resident
# memory at the end of the last pass exceeds that at the end of the second by more than 10 %
# (the first pass fills caches and the allocator's pools).
#   scripts/soak.sh [--game-minutes M] [--levels A-B] [--endless-runs N] [--seed N] [--out DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=120
levels=4-86
endless=5
seed=1
out=build/soak
while [ $# -gt 0 ]; do
  case "$1" in
    --game-minutes) minutes="$2"; shift 2 ;;
    --levels) levels="$2"; shift 2 ;;
    --endless-runs) endless="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    *) echo "usage: $0 [--game-minutes M] [--levels A-B] [--endless-runs N] [--seed N] [--out DIR]" >&2
       exit 2 ;;
  esac
done
tool=build/release/tools/autoplay
[ -x "$tool" ] || cmake --build --preset release -j 3 --target autoplay
mkdir -p "$out"
log="$out/soak.jsonl"
rss="$out/rss.csv"

start=$(date +%s.%N)
"$tool" --session 1000 --game-minutes "$minutes" --levels "$levels" --endless-runs "$endless" \
  --seed "$seed" --time-limit 90 --quiet >"$log" &
pid=$!
echo "wall_seconds,rss_mb" >"$rss"
while kill -0 "$pid" 2>/dev/null; do
  kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$kb" ] && awk -v t="$(date +%s.%N)" -v s="$start" -v kb="$kb" \
    'BEGIN { printf "%.1f,%.1f\n", t - s, kb / 1024 }' >>"$rss"
  sleep 2
done
status=0
wait "$pid" || status=$?
wall=$(awk -v t="$(date +%s.%N)" -v s="$start" 'BEGIN { printf "%.0f", t - s }')

passes=$(grep -c '"gameMinutes"' "$log" || true)
echo "soak: $(tail -n 1 "$log"), $passes passes in $wall s of wall time"
grep '"gameMinutes"' "$log" | sed 's/^/  /'
awk -F, 'NR > 1 { if ($2 > peak) peak = $2; last = $2 } END { printf "  resident memory: peak %.1f MB, at the end %.1f MB (%s)\n", peak, last, FILENAME }' "$rss"
if grep -q '"error"' "$log"; then
  echo "soak: FAILED, a level or run could not be played:" >&2
  grep '"error"' "$log" >&2
  exit 1
fi
if grep -q "censusDiffers" "$log"; then
  echo "soak: FAILED, a pass left the map holding something the first did not" >&2
  exit 1
fi
if [ "$passes" -ge 3 ]; then
  second=$(grep '"gameMinutes"' "$log" | sed -n 2p | sed 's/.*"rssMb":\([0-9.]*\).*/\1/')
  last=$(grep '"gameMinutes"' "$log" | tail -n 1 | sed 's/.*"rssMb":\([0-9.]*\).*/\1/')
  if ! awk -v a="$second" -v b="$last" 'BEGIN { exit !(b <= a * 1.10) }'; then
    echo "soak: FAILED, resident memory grew from $second MB after the second pass to $last MB" >&2
    exit 1
  fi
fi
[ "$status" -eq 0 ] || echo "soak: the bot did not win every level (exit $status)" >&2
exit 0
