/*
 * Converts between an 8-bit indexed image and a small uncompressed byte layout. Encoding writes
 * the header, the palette and the rows without padding; decoding checks the header and the total
 * size first, then expands the indices to RGB32. Both return an empty result for input they
 * refuse.
 */
#include "PanelPixels.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace panel {

namespace {

constexpr char kMagic[4] = {'P', 'I', 'X', '8'};
// Four magic bytes and three 16-bit numbers: 4 + 3 * 2 = 10.
constexpr qsizetype kHeader = 10;

void PutU16(QByteArray &out, quint16 v)
{
    const quint16 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&le), 2);
}

} // namespace

QByteArray EncodePanelPixels(const QImage &indexed)
{
    if (indexed.format() != QImage::Format_Indexed8 || indexed.width() > 0xFFFF ||
        indexed.height() > 0xFFFF)
        return {};
    const QList<QRgb> palette = indexed.colorTable();
    QByteArray out(kMagic, 4);
    PutU16(out, quint16(indexed.width()));
    PutU16(out, quint16(indexed.height()));
    PutU16(out, quint16(palette.size()));
    for (QRgb c : palette) {
        const quint32 le = qToLittleEndian(quint32(c));
        out.append(reinterpret_cast<const char *>(&le), 4);
    }
    // Copied row by row because QImage pads scan lines to 4 bytes: a row 5 pixels wide takes 8
    // bytes in memory but 5 here.
    for (int y = 0; y < indexed.height(); ++y)
        out.append(reinterpret_cast<const char *>(indexed.constScanLine(y)), indexed.width());
    return out;
}

QImage DecodePanelPixels(const QByteArray &data)
{
    if (data.size() < kHeader || std::memcmp(data.constData(), kMagic, 4) != 0)
        return {};
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    const int width = qFromLittleEndian<quint16>(p + 4);
    const int height = qFromLittleEndian<quint16>(p + 6);
    const int colours = qFromLittleEndian<quint16>(p + 8);
    // The size must match exactly, which keeps the reads below inside the data: 3 x 2 pixels in 2
    // colours need 10 + 8 + 6 = 24 bytes.
    if (width == 0 || height == 0 || colours == 0 || colours > 256 ||
        data.size() != kHeader + qsizetype(colours) * 4 + qsizetype(width) * height)
        return {};
    // Entries past the palette stay 0, the only ones without an opaque alpha.
    std::array<QRgb, 256> palette{};
    for (int i = 0; i < colours; ++i)
        palette[size_t(i)] = qFromLittleEndian<quint32>(p + kHeader + i * 4) | 0xFF000000u;
    const uchar *pixels = p + kHeader + colours * 4;
    QImage out(width, height, QImage::Format_RGB32);
    uchar *bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    // Gathers the AND of the pixels, so one entry with alpha 0 clears the top byte and a single
    // test after the loop finds it.
    QRgb every = 0xFFFFFFFFu;
    for (int y = 0; y < height; ++y) {
        const uchar *row = pixels + qsizetype(y) * width;
        auto *dest = reinterpret_cast<QRgb *>(bits + y * stride);
        for (int x = 0; x < width; ++x) {
            const QRgb c = palette[row[x]];
            dest[x] = c;
            every &= c;
        }
    }
    // An index past the palette is corrupt data, not a colour.
    if ((every & 0xFF000000u) != 0xFF000000u)
        return {};
    return out;
}

} // namespace panel
