#pragma once
// Number reading and writing shared by the reader, the templates and the bar code.

#include <QString>
#include <QStringView>

#include <optional>

namespace ticket {

// Strict decimal: optional minus sign and at most seven digits, so nothing overflows.
inline std::optional<int> parseInt(QStringView s)
{
    bool negative = false;
    if (s.startsWith(u'-')) {
        negative = true;
        s = s.mid(1);
    }
    if (s.isEmpty() || s.size() > 7)
        return std::nullopt;
    int v = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
    }
    return negative ? -v : v;
}

inline int digitCount(int v)
{
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

inline QString padded(qint64 v, int width)
{
    QString s = QString::number(v < 0 ? -v : v).rightJustified(width, u'0');
    return v < 0 ? QStringLiteral("-") + s : s;
}

} // namespace ticket
