# Every reader of outside input given a FIFO, a device or a folder in a file's place.
perumo_add_test(tst_specialfiles SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_specialfiles.cpp
  LINKS perumo_testmodal perumo_fare perumo_sound perumo_settings perumo_lcd perumo_timetable GUI)
target_compile_definitions(tst_specialfiles PRIVATE HY3TOOL_PATH="$<TARGET_FILE:hy3tool>")
add_dependencies(tst_specialfiles hy3tool)
