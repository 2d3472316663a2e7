perumo_add_test(tst_dialogs SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dialogs.cpp LINKS perumo_testmodal perumo_reslib GUI)
