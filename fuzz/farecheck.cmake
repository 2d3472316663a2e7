perumo_add_fuzzer(fuzz_farecheck SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_farecheck.cpp
  LINKS perumo_check)
