perumo_add_test(tst_perumo_ride SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_perumo_ride.cpp
  LINKS perumo_timetable perumo_fare perumo_settingsfile perumo_codec perumo_testcommon Qt6::Gui
  GUI)
target_compile_definitions(tst_perumo_ride PRIVATE PERUMO_RIDE_PATH="$<TARGET_FILE:perumo-ride>")
add_dependencies(tst_perumo_ride perumo-ride)
