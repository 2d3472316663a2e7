#!/usr/bin/env bash
# Sets up, builds and starts perumo on the bundled sample route. Only what running needs is
# built: the program, its tools and the speech vocabulary, not the tests or benchmarks.
#   scripts/run.sh                  set up, build and start
#   scripts/run.sh --print-targets  print the targets it builds, and stop
set -euo pipefail
cd "$(dirname "$0")/.."
targets=(perumo perumo_bus_dic hy3tool perumo-speak perumo-ticket perumo-ride)
if [ "${1:-}" = --print-targets ]; then
  echo "${targets[@]}"
  exit 0
fi
scripts/setup.sh
PERUMO_TARGETS="${targets[*]}" scripts/build.sh build -DPERUMO_WERROR=OFF
# A first run gets the sample route's settings: folders, sounds and the ticket plug-in.
[ -e build/bin/perumo.in4 ] || cp samples/perumo.in4 build/bin/perumo.in4
[ -e build/bin/perumo.display.ini ] || cp samples/perumo.display.ini build/bin/perumo.display.ini
cd samples
exec ../build/bin/perumo
