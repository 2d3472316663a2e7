perumo_add_test(tst_routetimes SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_routetimes.cpp
  LINKS perumo_gtfs perumo_timetable perumo_gtfs_testfeeds)
