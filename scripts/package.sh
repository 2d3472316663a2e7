#!/usr/bin/env bash
# Builds the Debian package build-pkg/perumo_<version>_amd64.deb (a release build installed
# under /usr). Install it with: sudo apt install ./build-pkg/perumo_*_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
PERUMO_BUILD_TYPE=Release scripts/build.sh build-pkg -DCMAKE_INSTALL_PREFIX=/usr \
  -DPERUMO_BENCH=OFF -DPERUMO_WERROR=OFF -DBUILD_TESTING=OFF
(cd build-pkg && cpack -G DEB >/dev/null)
ls build-pkg/perumo_*.deb
