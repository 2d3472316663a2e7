#pragma once
// The settings library's logging category, "perumo.settings": failures that no window shows, for
// whoever runs the program from a terminal (QT_LOGGING_RULES="perumo.*=true" shows all).

#include <QLoggingCategory>

namespace settings {

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

} // namespace settings
