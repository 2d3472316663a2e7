perumo_add_benchmark(bench_chimei SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_chimei.cpp
  LINKS perumo_panel)
