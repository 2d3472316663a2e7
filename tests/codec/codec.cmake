perumo_add_test(tst_codec SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_codec.cpp LINKS perumo_codec)
perumo_add_test(tst_ruby SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ruby.cpp LINKS perumo_codec)
perumo_add_test(tst_safefile SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_safefile.cpp LINKS perumo_codec)
