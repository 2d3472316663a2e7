# Thin helpers: one library per src/ folder, tests link the library they test. Every target
# is made by one of these, so warnings, sanitizers and test settings are the same everywhere.

set(PERUMO_WARNINGS -Wall -Wextra -Wpedantic -Werror=switch -Werror=return-type)
if(PERUMO_WERROR)
  list(APPEND PERUMO_WARNINGS -Werror)
endif()

if(PERUMO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PERUMO_FUZZ needs clang")
  endif()
  # Every library is instrumented for coverage; only the fuzz targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(PERUMO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

function(_perumo_check_args prefix)
  if(${prefix}_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "unknown arguments: ${${prefix}_UNPARSED_ARGUMENTS}")
  endif()
endfunction()

# perumo_add_library(name SOURCES ... [PUBLIC_LINKS ...] [LINKS ...])
# PUBLIC_LINKS: what the library's headers need; LINKS: what only its sources need.
function(perumo_add_library name)
  cmake_parse_arguments(_arg "" "" "SOURCES;PUBLIC_LINKS;LINKS" ${ARGN})
  _perumo_check_args(_arg)
  add_library(${name} STATIC ${_arg_SOURCES})
  # Headers are included as "<folder>/<file>.h". Each library shows its own folder alone,
  # through a link in the build tree, so a target sees the headers of what it links and no
  # others: the include graph is the link graph. The bare folder is the library's own.
  get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(_root ${CMAKE_BINARY_DIR}/include/${_folder})
  if(NOT EXISTS ${_root}/${_folder})
    file(MAKE_DIRECTORY ${_root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${_root}/${_folder} SYMBOLIC)
  endif()
  target_include_directories(${name} PUBLIC ${_root} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${PERUMO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${_arg_PUBLIC_LINKS} PRIVATE ${_arg_LINKS})
endfunction()

# perumo_add_executable(name SOURCES ... [LINKS ...] [LINK_OPTIONS ...] [DEFINES ...])
# The programs, tools, benchmarks and fuzz targets.
function(perumo_add_executable name)
  cmake_parse_arguments(_arg "" "" "SOURCES;LINKS;LINK_OPTIONS;DEFINES" ${ARGN})
  _perumo_check_args(_arg)
  add_executable(${name} ${_arg_SOURCES})
  target_compile_options(${name} PRIVATE ${PERUMO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${_arg_LINKS})
  if(_arg_LINK_OPTIONS)
    target_link_options(${name} PRIVATE ${_arg_LINK_OPTIONS})
  endif()
  if(_arg_DEFINES)
    target_compile_definitions(${name} PRIVATE ${_arg_DEFINES})
  endif()
endfunction()

# perumo_add_test(name SOURCES ... [LINKS ...] [GUI] [ENVIRONMENT ...] [TIMEOUT s])
# GUI tests run on the offscreen platform; every test runs with silent SDL audio.
function(perumo_add_test name)
  cmake_parse_arguments(_arg "GUI" "TIMEOUT" "SOURCES;LINKS;ENVIRONMENT" ${ARGN})
  _perumo_check_args(_arg)
  perumo_add_executable(${name} SOURCES ${_arg_SOURCES} LINKS ${_arg_LINKS} Qt6::Test
    DEFINES PERUMO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
      PERUMO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set(env "SDL_AUDIODRIVER=dummy" "TZ=Asia/Tokyo" "LC_ALL=C.UTF-8" ${_arg_ENVIRONMENT})
  if(_arg_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(NOT _arg_TIMEOUT)
    set(_arg_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${_arg_TIMEOUT})
endfunction()
