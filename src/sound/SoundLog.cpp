#include "SoundLog.h"

Q_LOGGING_CATEGORY(lcSound, "perumo.sound", QtInfoMsg)
