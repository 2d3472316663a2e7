#pragma once
// Colours as the system stores them (options, settings file, elements): 32 bits 0x00BBGGRR,
// red in the low byte. The one place that turns them into Qt's 0xAARRGGBB and back.

#include <QtGlobal>

using Colorref = quint32; // 0x00BBGGRR

namespace codec {

// Opaque 0xFFRRGGBB, as QColor::fromRgb takes it.
constexpr quint32 ToArgb(Colorref c)
{
    return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

// The alpha is dropped.
constexpr Colorref FromArgb(quint32 argb)
{
    return (argb >> 16 & 0xFFu) | (argb & 0xFF00u) | (argb & 0xFFu) << 16;
}

static_assert(ToArgb(0x00332211) == 0xFF112233u);
static_assert(FromArgb(0x80112233u) == 0x00332211);

} // namespace codec
