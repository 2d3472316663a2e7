#!/usr/bin/env bash
# Builds every libFuzzer target with clang into build-fuzz/ and runs each for a bounded time
# (seconds per target: $1, default 60), as many at once as there are cores (or PERUMO_JOBS).
# Crashes, leaks and hangs fail the run; their inputs are kept in build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${PERUMO_JOBS:-$(nproc)}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPERUMO_FUZZ=ON -DPERUMO_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzz_all --parallel "$jobs"

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_one() {
  local target=$1 name work findings
  name=$(basename "$target")
  work=build-fuzz/corpus/$name
  findings=build-fuzz/findings/$name
  mkdir -p "$work" "$findings"
  if [ -d "fuzz/corpus/${name#fuzz_}" ]; then
    cp -n "fuzz/corpus/${name#fuzz_}"/* "$work"/ 2>/dev/null || true
  fi
  if "$target" "$work" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/" -print_final_stats=1 >"build-fuzz/$name.log" 2>&1; then
    echo "== $name: $(grep -oE 'stat::number_of_executed_units: [0-9]+' "build-fuzz/$name.log" \
      | grep -oE '[0-9]+$') inputs in ${seconds}s, no finding"
  else
    echo "!! $name found a problem; see build-fuzz/$name.log and $findings/"
    tail -40 "build-fuzz/$name.log"
    return 1
  fi
}

status=0
running=0
for target in build-fuzz/bin/fuzz_*; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  run_one "$target" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
