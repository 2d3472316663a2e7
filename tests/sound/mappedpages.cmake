perumo_add_test(tst_mappedpages SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mappedpages.cpp
  LINKS perumo_sound)
