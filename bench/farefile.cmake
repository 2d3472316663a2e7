perumo_add_benchmark(bench_farefile SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_farefile.cpp
  LINKS perumo_fare)
