#!/usr/bin/env bash
# A long day's work on the real program: scripts/soak.sh [minutes] [--seed N] [--keep DIR].
# Builds, then drives perumo on an X server of its own with a seeded random mix of every
# user action (scripts/soak.py says which, and the budgets of its verdict), printing
# resident memory, descriptors, threads and actions at intervals. Exits non-zero when the
# verdict fails; the seed it prints replays the run.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-10}
[ $# -gt 0 ] && shift
scripts/setup.sh >/dev/null
scripts/build.sh build >/dev/null
exec python3 scripts/soak.py --binary build/bin/perumo --minutes "$minutes" "$@"
