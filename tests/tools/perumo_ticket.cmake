perumo_add_test(tst_perumo_ticket SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_perumo_ticket.cpp
  LINKS perumo_ticket GUI)
target_compile_definitions(tst_perumo_ticket PRIVATE
  PERUMO_TICKET_PATH="$<TARGET_FILE:perumo-ticket>")
add_dependencies(tst_perumo_ticket perumo-ticket)
