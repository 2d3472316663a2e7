perumo_add_test(tst_session SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_session.cpp
  LINKS perumo_core perumo_sound perumo_lcdcore perumo_codec)
