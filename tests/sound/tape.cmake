perumo_add_test(tst_tape SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tape.cpp LINKS perumo_sound perumo_codec)
