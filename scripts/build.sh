#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given as $1, with extra cmake arguments,
# such as -DPERUMO_BENCH=ON or -DPERUMO_WERROR=ON).
# PERUMO_JOBS limits the parallel jobs (default: all cores); PERUMO_TARGETS (space-separated)
# builds those targets alone instead of everything.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
# ccache keeps rebuilds of several work trees of the same code cheap.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$dir" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=${PERUMO_BUILD_TYPE:-RelWithDebInfo} \
  "$@" >/dev/null
targets=()
[ -n "${PERUMO_TARGETS:-}" ] && read -r -a targets <<<"--target $PERUMO_TARGETS"
cmake --build "$dir" --parallel "${PERUMO_JOBS:-$(nproc)}" "${targets[@]}"
