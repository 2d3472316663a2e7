#!/usr/bin/env bash
# Sets up, checks that every C++ source is in the project's style (.clang-format), then
# builds, and runs every test twice: a normal build in build/ and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/, with a 2-minute soak of the
# real program between them; then runs every file reader under libFuzzer for 60 s each
# (build-fuzz/). PERUMO_JOBS limits the parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=${PERUMO_JOBS:-$(nproc)}

# The style check: any file clang-format would change fails the run, with the places shown.
# The committed sources when this is a git checkout, else every source under the tree.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t sources < <(find src tests bench fuzz tools -name '*.cpp' -o -name '*.h')
fi
echo "clang-format: $(clang-format --version)"
clang-format --dry-run --Werror "${sources[@]}"

# Line tables are all the debug information these builds need (the sanitizers' reports name
# file and line from them); full debug information made compiling a fifth slower and every
# object twice the size on 2 cores.
lines_only=-g1

# Warnings are errors here and in CI (which runs this script), and the benchmarks are built.
scripts/build.sh build -DPERUMO_WERROR=ON -DPERUMO_BENCH=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 $lines_only -DNDEBUG"
(cd build && ctest --output-on-failure --parallel "$jobs")

# Two minutes of a day's work on the real program (scripts/soak.sh): a leak that fast fails
# its verdict.
python3 scripts/soak.py --binary build/bin/perumo --minutes 2

PERUMO_BUILD_TYPE=Debug scripts/build.sh build-asan -DPERUMO_WERROR=ON -DPERUMO_SANITIZE=ON \
  -DPERUMO_BENCH=OFF "-DCMAKE_CXX_FLAGS_DEBUG=$lines_only"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure --parallel "$jobs")

# Each fuzzer for 60 s where the cores let them all run at once; on a small machine each
# gets less, so that the fuzzing takes about three minutes and the whole run stays in its
# half hour (at least 20 s each).
targets=$(find fuzz -maxdepth 1 -name 'fuzz_*.cpp' | wc -l)
[ "$targets" -gt 0 ] || targets=1
seconds=$(( 180 * jobs / targets ))
[ "$seconds" -le 60 ] || seconds=60
[ "$seconds" -ge 20 ] || seconds=20
scripts/fuzz.sh "$seconds"
