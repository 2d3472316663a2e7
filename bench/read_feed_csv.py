# What Python's csv module takes to read the same tables of a feed folder as the importer
# does (every row of every table, nothing kept): the figure scripts/bench.sh prints beside
# the importer's.
import csv
import os
import sys
import time

TABLES = ["stops.txt", "routes.txt", "trips.txt", "stop_times.txt",
          "fare_attributes.txt", "fare_rules.txt", "translations.txt"]

start = time.perf_counter()
rows = 0
for name in TABLES:
    path = os.path.join(sys.argv[1], name)
    if not os.path.exists(path):
        continue
    with open(path, newline="", encoding="utf-8-sig") as f:
        for _ in csv.reader(f):
            rows += 1
print(f"{time.perf_counter() - start:.3f} {rows}")
