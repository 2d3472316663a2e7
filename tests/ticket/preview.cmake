perumo_add_test(tst_preview SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_preview.cpp LINKS perumo_testmodal perumo_app GUI)
