perumo_add_test(tst_chimei SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_chimei.cpp LINKS perumo_panel GUI)
