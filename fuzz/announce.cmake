perumo_add_fuzzer(fuzz_announce SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_announce.cpp
  LINKS perumo_announcefile)
