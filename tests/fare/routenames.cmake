perumo_add_test(tst_routenames SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_routenames.cpp
  LINKS perumo_fare)
