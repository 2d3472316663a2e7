/*
 * Defines the logging category, with debug messages off by default.
 */
#include "SettingsLog.h"

namespace settings {

Q_LOGGING_CATEGORY(lcSettings, "perumo.settings", QtInfoMsg)

} // namespace settings
