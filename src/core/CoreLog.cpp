#include "CoreLog.h"

Q_LOGGING_CATEGORY(lcCore, "perumo.core", QtInfoMsg)
