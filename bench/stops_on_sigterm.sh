#!/bin/sh
# A time-out's SIGTERM ends the benchmarks even after one of them has opened SDL's video (SDL
# would turn the signal into a quit event that nothing reads). usage: stops_on_sigterm.sh BENCH
"$1" --benchmark_filter='[Rr]ender' --benchmark_repetitions=100000 >/dev/null 2>&1 &
pid=$!
sleep 3
kill -0 $pid 2>/dev/null || { echo "the bench ended before the signal"; exit 1; }
kill -TERM $pid
i=0
while kill -0 $pid 2>/dev/null; do
  i=$((i+1))
  if [ $i -gt 100 ]; then kill -KILL $pid; echo "still running 10 s after SIGTERM"; exit 1; fi
  sleep 0.1
done
wait $pid; rc=$?
[ $rc -eq 143 ] || { echo "ended with $rc, not by SIGTERM"; exit 1; }
echo "stopped on SIGTERM"
