# What several tests share, built once: running a command-line tool, a ride tool's route.
add_library(perumo_testcommon STATIC ${CMAKE_CURRENT_LIST_DIR}/ToolRun.h
  ${CMAKE_CURRENT_LIST_DIR}/ToolRun.cpp ${CMAKE_CURRENT_LIST_DIR}/RideRoute.h
  ${CMAKE_CURRENT_LIST_DIR}/RideRoute.cpp)
target_include_directories(perumo_testcommon PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(perumo_testcommon PUBLIC Qt6::Core PRIVATE perumo_fare perumo_codec)
target_compile_options(perumo_testcommon PRIVATE ${PERUMO_WARNINGS})

# For tests of windows: closing modal dialogs and answering message boxes.
add_library(perumo_testmodal STATIC ${CMAKE_CURRENT_LIST_DIR}/ModalHelpers.h
  ${CMAKE_CURRENT_LIST_DIR}/ModalHelpers.cpp)
target_include_directories(perumo_testmodal PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(perumo_testmodal PUBLIC Qt6::Widgets Qt6::Test)
target_compile_options(perumo_testmodal PRIVATE ${PERUMO_WARNINGS})
