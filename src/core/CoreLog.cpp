/*
 * Defines the category; info messages and above pass by default.
 */
#include "CoreLog.h"

namespace core {

Q_LOGGING_CATEGORY(lcCore, "perumo.core", QtInfoMsg)

} // namespace core
