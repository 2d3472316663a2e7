perumo_add_benchmark(bench_gtfs SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_gtfs.cpp
  LINKS perumo_gtfs perumo_check)
# The generated feeds scripts/bench.sh times the importer on.
perumo_add_executable(gtfs_feedgen SOURCES ${CMAKE_CURRENT_LIST_DIR}/gtfs_feedgen.cpp)
