perumo_add_test(tst_settingsfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settingsfile.cpp
  LINKS perumo_settingsfile)
