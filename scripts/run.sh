#!/usr/bin/env bash
# Sets up, builds and starts perumo on the bundled sample route.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DPERUMO_WERROR=OFF
# A first run gets the sample route's settings: folders, sounds and the ticket plug-in.
[ -e build/bin/perumo.in4 ] || cp samples/perumo.in4 build/bin/perumo.in4
[ -e build/bin/perumo.display.ini ] || cp samples/perumo.display.ini build/bin/perumo.display.ini
cd samples
exec ../build/bin/perumo
