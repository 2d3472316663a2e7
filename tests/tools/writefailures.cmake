# Every writer on a disk that takes only a few bytes a file; the tools run as their users run them.
perumo_add_test(tst_writefailures SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_writefailures.cpp
  LINKS perumo_gtfs perumo_lcd perumo_gtfs_testfeeds GUI)
target_compile_definitions(tst_writefailures PRIVATE HY3TOOL_PATH="$<TARGET_FILE:hy3tool>"
  PERUMO_TICKET_PATH="$<TARGET_FILE:perumo-ticket>" PERUMO_SPEAK_PATH="$<TARGET_FILE:perumo-speak>")
add_dependencies(tst_writefailures hy3tool perumo-ticket perumo-speak)
