#include "PanelLog.h"

Q_LOGGING_CATEGORY(lcPanel, "perumo.panel", QtInfoMsg)
