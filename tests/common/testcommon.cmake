# What several tests share, built once: running a command-line tool.
add_library(perumo_testcommon STATIC ${CMAKE_CURRENT_LIST_DIR}/ToolRun.h
  ${CMAKE_CURRENT_LIST_DIR}/ToolRun.cpp)
target_include_directories(perumo_testcommon PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(perumo_testcommon PUBLIC Qt6::Core)
target_compile_options(perumo_testcommon PRIVATE ${PERUMO_WARNINGS})
