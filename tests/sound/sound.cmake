perumo_add_test(tst_sound SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiskAudio.h
  LINKS perumo_sound ENVIRONMENT SDL_AUDIODRIVER=disk TIMEOUT 120)
perumo_add_test(tst_speech SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_speech.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiskAudio.h
  LINKS perumo_testmodal perumo_sound Qt6::Widgets GUI ENVIRONMENT SDL_AUDIODRIVER=disk TIMEOUT 120)
perumo_add_test(tst_kanareader SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_kanareader.cpp
  LINKS perumo_sound)
