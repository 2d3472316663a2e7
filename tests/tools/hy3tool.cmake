perumo_add_test(tst_hy3tool SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hy3tool.cpp LINKS perumo_fare perumo_testcommon)
target_compile_definitions(tst_hy3tool PRIVATE HY3TOOL_PATH="$<TARGET_FILE:hy3tool>")
add_dependencies(tst_hy3tool hy3tool)
