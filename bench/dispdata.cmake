perumo_add_benchmark(bench_dispdata SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_dispdata.cpp
  LINKS perumo_app)
