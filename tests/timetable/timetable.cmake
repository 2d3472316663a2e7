perumo_add_test(tst_timetable SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_timetable.cpp
  LINKS perumo_timetable)
perumo_add_test(tst_playback SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_playback.cpp
  LINKS perumo_playback)
perumo_add_test(tst_sessionplayback SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sessionplayback.cpp
  LINKS perumo_playback perumo_core perumo_sound perumo_lcdcore perumo_codec)
perumo_add_test(tst_playbackapp SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_playbackapp.cpp
  LINKS perumo_testmodal perumo_app perumo_playback perumo_lcd perumo_gtfs perumo_gtfs_testfeeds GUI)
target_include_directories(tst_playbackapp PRIVATE ${PROJECT_SOURCE_DIR}/tests)
