perumo_add_test(tst_options SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_options.cpp LINKS perumo_testmodal perumo_settings perumo_panel perumo_app GUI)
