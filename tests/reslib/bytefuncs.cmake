perumo_add_test(tst_bytefuncs SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_bytefuncs.cpp LINKS perumo_reslib)
