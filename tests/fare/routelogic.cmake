perumo_add_test(tst_routelogic SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_routelogic.cpp
  LINKS perumo_fare)
