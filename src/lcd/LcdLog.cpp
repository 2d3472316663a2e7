#include "LcdLog.h"

namespace lcd {

Q_LOGGING_CATEGORY(lcLcd, "perumo.lcd", QtInfoMsg)

} // namespace lcd
