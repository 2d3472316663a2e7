perumo_add_test(tst_ticketplugin SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ticketplugin.cpp
  LINKS perumo_reslib GUI)
