#pragma once
// The panel library's logging category, "perumo.panel": failures that no window shows, for
// whoever runs the program from a terminal (QT_LOGGING_RULES="perumo.*=true" shows all).

#include <QLoggingCategory>

namespace panel {

Q_DECLARE_LOGGING_CATEGORY(lcPanel)

} // namespace panel
