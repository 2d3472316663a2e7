# The real program under its own X server; needs Xvfb, xdotool and ImageMagick's import.
# tst_e2e_twm runs it again under twm, a window manager that frames the windows;
# tst_e2e_openbox runs the window drag under openbox, which moves windows itself.
find_package(X11 REQUIRED)
perumo_add_test(tst_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_e2e.cpp ${CMAKE_CURRENT_LIST_DIR}/XWindows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/XWindows.h
  LINKS perumo_fare perumo_settingsfile perumo_codec perumo_gtfs perumo_gtfs_testfeeds Qt6::Gui
    X11::X11
  TIMEOUT 240)
target_compile_definitions(tst_e2e PRIVATE PERUMO_BINARY="$<TARGET_FILE:perumo>")
add_dependencies(tst_e2e perumo)
add_test(NAME tst_e2e_twm COMMAND tst_e2e)
get_test_property(tst_e2e ENVIRONMENT _e2e_env)
set_tests_properties(tst_e2e_twm PROPERTIES ENVIRONMENT "${_e2e_env};PERUMO_E2E_WM=twm"
  TIMEOUT 240)
add_test(NAME tst_e2e_openbox COMMAND tst_e2e quickClickLeavesTheWindowAlone)
set_tests_properties(tst_e2e_openbox PROPERTIES ENVIRONMENT "${_e2e_env};PERUMO_E2E_WM=openbox"
  TIMEOUT 240)
