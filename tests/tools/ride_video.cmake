# perumo-ride -o: the video file read back by ffprobe, and what a failure leaves.
perumo_add_test(tst_ride_video SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ride_video.cpp
  LINKS perumo_fare perumo_codec perumo_testcommon Qt6::Gui GUI)
target_compile_definitions(tst_ride_video PRIVATE PERUMO_RIDE_PATH="$<TARGET_FILE:perumo-ride>")
add_dependencies(tst_ride_video perumo-ride)
