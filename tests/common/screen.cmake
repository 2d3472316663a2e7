# perumo_test_screen(test width height): the test runs offscreen on one screen of that size,
# for windows and zooms larger than the platform's default of 800 x 600. In place of GUI.
function(perumo_test_screen test width height)
  set(_config ${CMAKE_BINARY_DIR}/tests/offscreen-${width}x${height}.json)
  file(CONFIGURE OUTPUT ${_config} CONTENT [[{
  "screens": [
    {"name": "test", "x": 0, "y": 0, "width": @width@, "height": @height@, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
  ]
}
]] @ONLY)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen:configfile=${_config}")
endfunction()
