# What scripts/run.sh builds, read from the build's own rules.
perumo_add_test(tst_runscript SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_runscript.cpp)
target_compile_definitions(tst_runscript PRIVATE PERUMO_BINARY_DIR="${CMAKE_BINARY_DIR}"
  PERUMO_GENERATOR="${CMAKE_GENERATOR}" PERUMO_MAKE_PROGRAM="${CMAKE_MAKE_PROGRAM}")
