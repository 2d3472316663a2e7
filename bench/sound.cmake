perumo_add_benchmark(bench_sound SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_sound.cpp
  LINKS perumo_sound PkgConfig::SDL2_MIXER)
