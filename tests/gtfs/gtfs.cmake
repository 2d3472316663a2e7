# The feed reader on feeds the tests make themselves; zips are written with libzip too.
pkg_check_modules(TEST_LIBZIP REQUIRED IMPORTED_TARGET libzip)
add_library(perumo_gtfs_testfeeds STATIC ${CMAKE_CURRENT_LIST_DIR}/TestFeeds.h
  ${CMAKE_CURRENT_LIST_DIR}/TestFeeds.cpp)
target_include_directories(perumo_gtfs_testfeeds PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(perumo_gtfs_testfeeds PUBLIC Qt6::Core PRIVATE PkgConfig::TEST_LIBZIP)
target_compile_options(perumo_gtfs_testfeeds PRIVATE ${PERUMO_WARNINGS})

perumo_add_test(tst_gtfs SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_gtfs.cpp
  LINKS perumo_gtfs perumo_announcefile perumo_gtfs_testfeeds)
perumo_add_test(tst_hy3tool_gtfs SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hy3tool_gtfs.cpp
  LINKS perumo_fare perumo_gtfs_testfeeds perumo_testcommon)
target_compile_definitions(tst_hy3tool_gtfs PRIVATE HY3TOOL_PATH="$<TARGET_FILE:hy3tool>")
add_dependencies(tst_hy3tool_gtfs hy3tool)

perumo_add_test(tst_gtfsimport SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_gtfsimport.cpp
  LINKS perumo_testmodal perumo_gtfs_ui perumo_gtfs_testfeeds GUI)
target_include_directories(tst_gtfsimport PRIVATE ${PROJECT_SOURCE_DIR}/tests)

# The import as the program offers it: from the options page to a route set on the console.
perumo_add_test(tst_gtfsapp SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_gtfsapp.cpp
  LINKS perumo_testmodal perumo_app perumo_gtfs_ui perumo_gtfs_testfeeds GUI)
target_include_directories(tst_gtfsapp PRIVATE ${PROJECT_SOURCE_DIR}/tests)
# The zip readers without libzip: a library name that does not exist; the test writes its
# stored zip by hand, with zlib's checksum.
find_package(ZLIB REQUIRED)
perumo_add_test(tst_ziplibmissing SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ziplibmissing.cpp
  LINKS perumo_gtfs perumo_gtfs_testfeeds ZLIB::ZLIB)
