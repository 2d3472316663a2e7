#include "reslib.h"

#include <QSysInfo>

#include "codec/Cp932.h"

namespace reslib {

QByteArray GetOsInfo()
{
    return codec::toCp932(QSysInfo::prettyProductName());
}

int LenB_ASCII(const QByteArray &text)
{
    return int(text.size());
}

QByteArray MidB_ASCII(const QByteArray &text, int start, int length)
{
    return codec::byteRange(text, start, length);
}

} // namespace reslib
