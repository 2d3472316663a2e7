perumo_add_benchmark(bench_degit SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_degit.cpp
  LINKS perumo_panel)
