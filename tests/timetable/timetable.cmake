perumo_add_test(tst_timetable SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timetable.cpp
  LINKS perumo_timetable)
