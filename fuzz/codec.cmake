perumo_add_fuzzer(fuzz_codec SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_codec.cpp LINKS perumo_codec)
