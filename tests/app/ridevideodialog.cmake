# The console's video export dialog driving perumo-ride on a short route of the test's own.
perumo_add_test(tst_ridevideodialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ridevideodialog.cpp
  LINKS perumo_app perumo_testcommon GUI)
target_compile_definitions(tst_ridevideodialog PRIVATE
  PERUMO_RIDE_PATH="$<TARGET_FILE:perumo-ride>")
add_dependencies(tst_ridevideodialog perumo-ride)
