#include "LcdLog.h"

Q_LOGGING_CATEGORY(lcLcd, "perumo.lcd", QtInfoMsg)
