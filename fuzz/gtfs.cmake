perumo_add_fuzzer(fuzz_gtfscsv SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_gtfscsv.cpp LINKS perumo_gtfs)
perumo_add_fuzzer(fuzz_gtfszip SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_gtfszip.cpp LINKS perumo_gtfs)
perumo_add_fuzzer(fuzz_hy3csv SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_hy3csv.cpp
  ${PROJECT_SOURCE_DIR}/tools/hy3tool/Hy3Csv.cpp LINKS perumo_fare)
target_include_directories(fuzz_hy3csv PRIVATE ${PROJECT_SOURCE_DIR}/tools/hy3tool)
perumo_add_fuzzer(fuzz_routefiles SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_routefiles.cpp
  LINKS perumo_gtfs perumo_announcefile)
