perumo_add_test(tst_romaji SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_romaji.cpp LINKS perumo_lcdcore)
perumo_add_test(tst_lcdmodel SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lcdmodel.cpp
  LINKS perumo_lcdcore)
perumo_add_test(tst_lcdpanel SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lcdpanel.cpp
  LINKS perumo_lcd GUI)
perumo_add_test(tst_lcddisplay SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lcddisplay.cpp
  LINKS perumo_lcd perumo_panel perumo_fare perumo_codec GUI)
