# The fare checks: the library over a planted-fault feed and fare files of the tests' own.
perumo_add_test(tst_farecheck SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_farecheck.cpp
  LINKS perumo_check perumo_codec)
perumo_add_test(tst_hy3tool_check SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hy3tool_check.cpp
  LINKS perumo_fare perumo_gtfs_testfeeds)
target_compile_definitions(tst_hy3tool_check PRIVATE HY3TOOL_PATH="$<TARGET_FILE:hy3tool>")
add_dependencies(tst_hy3tool_check hy3tool)
