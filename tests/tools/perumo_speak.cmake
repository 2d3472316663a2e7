perumo_add_test(tst_perumo_speak SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_perumo_speak.cpp
  LINKS perumo_testcommon Qt6::Core)
target_compile_definitions(tst_perumo_speak PRIVATE
  PERUMO_SPEAK_PATH="$<TARGET_FILE:perumo-speak>")
add_dependencies(tst_perumo_speak perumo-speak)
