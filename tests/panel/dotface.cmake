perumo_add_test(tst_dotface SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dotface.cpp
  LINKS perumo_panel perumo_dotfont GUI)
