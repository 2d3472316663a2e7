# The fare checks: the library over a planted-fault feed and fare files of the tests' own.
perumo_add_test(tst_farecheck SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_farecheck.cpp
  LINKS perumo_check perumo_codec)
perumo_add_test(tst_hy3tool_check SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hy3tool_check.cpp
  LINKS perumo_fare perumo_gtfs_testfeeds perumo_testcommon)
target_compile_definitions(tst_hy3tool_check PRIVATE HY3TOOL_PATH="$<TARGET_FILE:hy3tool>")
add_dependencies(tst_hy3tool_check hy3tool)

# The notices in the import dialog, the fare-table window and the console's way to it.
perumo_add_test(tst_checkui SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_checkui.cpp
  LINKS perumo_testmodal perumo_app perumo_check_ui perumo_gtfs_ui perumo_gtfs_testfeeds GUI)
target_include_directories(tst_checkui PRIVATE ${PROJECT_SOURCE_DIR}/tests)
