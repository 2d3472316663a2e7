/*
 * Gives the operating system's display name as code page 932 bytes.
 */
#include "reslib.h"

#include <QSysInfo>

#include "codec/Cp932.h"

namespace reslib {

QByteArray GetOsInfo()
{
    return codec::toCp932(QSysInfo::prettyProductName());
}

} // namespace reslib
