perumo_add_test(tst_farefile SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_farefile.cpp LINKS perumo_fare)
