# Not a Google Benchmark: a figure of how well tesseract reads the stop name in each face.
perumo_add_executable(ocr_stopname SOURCES ${CMAKE_CURRENT_LIST_DIR}/ocr_stopname.cpp
  LINKS perumo_panel)
