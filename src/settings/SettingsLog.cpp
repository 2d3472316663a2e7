#include "SettingsLog.h"

Q_LOGGING_CATEGORY(lcSettings, "perumo.settings", QtInfoMsg)
