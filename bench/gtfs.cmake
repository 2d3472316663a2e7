perumo_add_benchmark(bench_gtfs SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_gtfs.cpp
  LINKS perumo_gtfs perumo_check)
