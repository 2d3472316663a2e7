#pragma once
// The lcd library's logging category, "perumo.lcd": failures that no window shows, for
// whoever runs the program from a terminal (QT_LOGGING_RULES="perumo.*=true" shows all).

#include <QLoggingCategory>

namespace lcd {

Q_DECLARE_LOGGING_CATEGORY(lcLcd)

} // namespace lcd
