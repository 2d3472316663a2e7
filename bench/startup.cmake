# Start-up against a bare Qt program, timed by startwatch until the windows are mapped
# (scripts/bench.sh runs them on its own X server).
find_package(X11 REQUIRED)
perumo_add_executable(startwatch SOURCES ${CMAKE_CURRENT_LIST_DIR}/startwatch.cpp LINKS X11::X11)
perumo_add_executable(bare_two_windows SOURCES ${CMAKE_CURRENT_LIST_DIR}/bare_two_windows.cpp
  LINKS Qt6::Widgets)
