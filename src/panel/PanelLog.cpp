/*
 * Defines the logging category, with debug messages off by default.
 */
#include "PanelLog.h"

namespace panel {

Q_LOGGING_CATEGORY(lcPanel, "perumo.panel", QtInfoMsg)

} // namespace panel
