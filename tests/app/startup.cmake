perumo_add_test(tst_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startup.cpp
  LINKS perumo_testmodal perumo_app perumo_lcd GUI)
