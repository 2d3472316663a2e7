# The helpers' own test runs a program whose checks fail on purpose; that program is no test.
perumo_add_executable(modalhelpers_failing SOURCES ${CMAKE_CURRENT_LIST_DIR}/modalhelpers_failing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModalHelpers.h LINKS perumo_testmodal Qt6::Widgets Qt6::Test)
perumo_add_test(tst_modalhelpers SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_modalhelpers.cpp
  LINKS Qt6::Core GUI TIMEOUT 120)
target_compile_definitions(tst_modalhelpers PRIVATE
  PERUMO_FAILING="$<TARGET_FILE:modalhelpers_failing>")
add_dependencies(tst_modalhelpers modalhelpers_failing)
