perumo_add_fuzzer(fuzz_farefile SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_farefile.cpp
  LINKS perumo_fare perumo_codec)
