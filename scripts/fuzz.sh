#!/usr/bin/env bash
# Builds every libFuzzer target with clang into build-fuzz/ and runs each for a bounded time
# (seconds per target: $1, default 60). Crashes, leaks and hangs fail the run; their inputs
# are kept in build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPERUMO_FUZZ=ON -DPERUMO_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzz_all --parallel "$(nproc)"

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
status=0
for target in build-fuzz/bin/fuzz_*; do
  name=$(basename "$target")
  corpus_src=fuzz/corpus/${name#fuzz_}
  work=build-fuzz/corpus/$name
  findings=build-fuzz/findings/$name
  mkdir -p "$work" "$findings"
  [ -d "$corpus_src" ] && cp -n "$corpus_src"/* "$work"/ 2>/dev/null || true
  echo "== $name for ${seconds}s"
  if ! "$target" "$work" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/" -print_final_stats=1 2>"build-fuzz/$name.log"; then
    echo "!! $name found a problem; see build-fuzz/$name.log and $findings/"
    tail -40 "build-fuzz/$name.log"
    status=1
  else
    grep -E 'stat::number_of_executed_units|Done' "build-fuzz/$name.log" | tail -2
  fi
done
exit $status
