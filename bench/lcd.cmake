perumo_add_benchmark(bench_lcd SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_lcd.cpp
  LINKS perumo_lcd perumo_panel perumo_fare)
