#!/usr/bin/env python3
"""Writes the sample route 1: samples/fare/1.csv, and samples/fare/1.hy3 built from it.

A town route of 16 stops with zone fares: the route is cut into fare zones, and the fare
from one stop to another follows from the number of zone boundaries between them. Stop r
issues boarding ticket r; in the row of stop r, fare cell i holds the fare from ticket i to
stop r, and cells of tickets not yet issued (i >= r) hold 0.

Usage: tools/samples/make_sample_route.py [--hy3tool build/bin/hy3tool]
"""

import argparse
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]

# Name and fare zone of each stop, in route order.
STOPS = [
    ("駅前", 0),
    ("本町一丁目", 0),
    ("市役所前", 0),
    ("中央図書館入口", 1),
    ("辻", 1),
    ("県立病院", 2),
    ("スポーツセンター前", 2),
    ("新町（東）", 2),
    ("髙田町", 3),
    ("高校前", 3),
    ("浜通り", 4),
    ("旭ヶ丘団地", 4),
    ("北小学校前", 5),
    ("営業所前", 6),
    ("東山口", 6),
    ("港ターミナル", 7),
]

# Yen by the number of zone boundaries crossed.
FARES = [170, 190, 220, 250, 280, 310, 340, 370]

VALUES = 150  # data values per stop; 1..72 are the fare cells


def rows():
    for r, (name, zone) in enumerate(STOPS, start=1):
        values = [0] * VALUES
        for i in range(1, r):
            values[i - 1] = FARES[zone - STOPS[i - 1][1]]
        yield name, r, values


def csv_text():
    header = ["name", "ticket"] + [f"v{i}" for i in range(1, VALUES + 1)]
    lines = [",".join(header)]
    for name, ticket, values in rows():
        # The names need no quoting: no comma, quote, line break or edge blank.
        assert not any(c in name for c in ',"\r\n') and name == name.strip()
        lines.append(",".join([name, str(ticket)] + [str(v) for v in values]))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--hy3tool", default=str(ROOT / "build" / "bin" / "hy3tool"))
    args = parser.parse_args()

    out = ROOT / "samples" / "fare"
    out.mkdir(parents=True, exist_ok=True)
    csv_path = out / "1.csv"
    csv_path.write_bytes(csv_text().encode("utf-8"))
    result = subprocess.run([args.hy3tool, "build", str(csv_path), "-o", str(out / "1.hy3")])
    return result.returncode


if __name__ == "__main__":
    sys.exit(main())
