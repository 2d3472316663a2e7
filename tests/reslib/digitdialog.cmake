perumo_add_test(tst_digitdialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_digitdialog.cpp
  LINKS perumo_testmodal perumo_reslib GUI)
