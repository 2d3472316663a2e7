# The real program under its own X server; needs Xvfb, xdotool and ImageMagick's import.
find_package(X11 REQUIRED)
perumo_add_test(tst_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_e2e.cpp ${CMAKE_CURRENT_LIST_DIR}/XClose.cpp
    ${CMAKE_CURRENT_LIST_DIR}/XClose.h
  LINKS perumo_fare perumo_settingsfile perumo_codec Qt6::Gui X11::X11
  TIMEOUT 240)
target_compile_definitions(tst_e2e PRIVATE PERUMO_BINARY="$<TARGET_FILE:perumo>")
add_dependencies(tst_e2e perumo)
