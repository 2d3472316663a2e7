perumo_add_test(tst_route SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_route.cpp LINKS perumo_app perumo_lcd GUI)
