#!/usr/bin/env bash
# Sets up, builds, and runs every test twice: a normal build in build/ and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/; then runs every file reader
# under libFuzzer for 60 s each (build-fuzz/). PERUMO_JOBS limits the parallel jobs
# (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=${PERUMO_JOBS:-$(nproc)}

# Warnings are errors here and in CI (which runs this script), and the benchmarks are built.
scripts/build.sh build -DPERUMO_WERROR=ON -DPERUMO_BENCH=ON
(cd build && ctest --output-on-failure --parallel "$jobs")

PERUMO_BUILD_TYPE=Debug scripts/build.sh build-asan -DPERUMO_WERROR=ON -DPERUMO_SANITIZE=ON \
  -DPERUMO_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure --parallel "$jobs")

scripts/fuzz.sh 60
