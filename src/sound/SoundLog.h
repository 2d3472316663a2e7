#pragma once
// The sound library's logging category, "perumo.sound": failures that no window shows, for
// whoever runs the program from a terminal (QT_LOGGING_RULES="perumo.*=true" shows all).

#include <QLoggingCategory>

namespace sound {

Q_DECLARE_LOGGING_CATEGORY(lcSound)

} // namespace sound
