#!/usr/bin/env bash
# Sets up, builds and starts perumo on the bundled sample route.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
cd samples
exec ../build/bin/perumo
