perumo_add_fuzzer(fuzz_dotfont SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_dotfont.cpp
  LINKS perumo_dotfont)
