perumo_add_fuzzer(fuzz_ticketplugin SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_ticketplugin.cpp
  LINKS perumo_ticket)
