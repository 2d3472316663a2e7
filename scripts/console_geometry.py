#!/usr/bin/env python3
"""The console's controls as the program lays them out: `perumo --console-geometry` prints
each control's rectangle inside the console window, by its name in the code, and the soak
and the benchmarks click and read by it.

As a command: console_geometry.py BINARY NAME... prints "x y", the middle of each control
named, one line each (for the shell scripts).
"""

import json
import os
import subprocess
import sys


def load(binary):
    """{name: (x, y, w, h)} of the console's controls, from the program itself."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([binary, "--console-geometry"], env=env, check=True, timeout=60,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    return {name: tuple(rect) for name, rect in json.loads(out)["controls"].items()}


def centre(rect):
    x, y, w, h = rect
    return x + w // 2, y + h // 2


def union(*rects):
    left = min(r[0] for r in rects)
    top = min(r[1] for r in rects)
    right = max(r[0] + r[2] for r in rects)
    bottom = max(r[1] + r[3] for r in rects)
    return left, top, right - left, bottom - top


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    places = load(argv[1])
    for name in argv[2:]:
        if name not in places:
            print(f"console_geometry.py: no control named {name}", file=sys.stderr)
            return 1
        print(*centre(places[name]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
