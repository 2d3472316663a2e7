perumo_add_test(tst_degit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_degit.cpp LINKS perumo_panel GUI)
