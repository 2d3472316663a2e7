#pragma once
// The core library's logging category, "perumo.core": failures that no window shows, for
// whoever runs the program from a terminal (QT_LOGGING_RULES="perumo.*=true" shows all).

#include <QLoggingCategory>

namespace core {

Q_DECLARE_LOGGING_CATEGORY(lcCore)

} // namespace core
