perumo_add_test(tst_romaji SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_romaji.cpp LINKS perumo_lcdcore)
perumo_add_test(tst_lcdmodel SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lcdmodel.cpp
  LINKS perumo_lcdcore)
perumo_add_test(tst_lcdpanel SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lcdpanel.cpp
  LINKS perumo_lcd GUI)
# On a screen large enough for every zoom the tests use (the offscreen default is 800 x 600).
perumo_add_test(tst_lcddisplay SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lcddisplay.cpp
  LINKS perumo_testmodal perumo_lcd perumo_panel perumo_fare perumo_codec)
perumo_test_screen(tst_lcddisplay 3840 2160)
target_include_directories(tst_lcddisplay PRIVATE ${PROJECT_SOURCE_DIR}/tests)
# The LCD in the real program, on a route imported from a feed of the test's own making.
perumo_add_test(tst_lcdapp SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lcdapp.cpp
  LINKS perumo_testmodal perumo_app perumo_lcd perumo_gtfs perumo_gtfs_testfeeds GUI)
target_include_directories(tst_lcdapp PRIVATE ${PROJECT_SOURCE_DIR}/tests)
# Both styles at zoom 4 on one screen: the LCD is 5120 pixels wide there.
perumo_add_test(tst_hiddendisplay SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hiddendisplay.cpp
  LINKS perumo_lcd perumo_panel perumo_fare)
perumo_test_screen(tst_hiddendisplay 5400 2400)
perumo_add_test(tst_zoomview SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_zoomview.cpp
  LINKS perumo_lcd perumo_panel perumo_fare)
perumo_test_screen(tst_zoomview 5400 2400)
