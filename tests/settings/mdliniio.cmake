perumo_add_test(tst_mdliniio SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mdliniio.cpp
  LINKS perumo_testmodal perumo_settings GUI)
