/*
 * Holds the single definition behind the header's declared log category.
 */
#include "SoundLog.h"

namespace sound {

// Debug messages stay off unless logging rules enable them.
Q_LOGGING_CATEGORY(lcSound, "perumo.sound", QtInfoMsg)

} // namespace sound
