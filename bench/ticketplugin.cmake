perumo_add_benchmark(bench_ticketplugin SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_ticketplugin.cpp
  LINKS perumo_reslib)
