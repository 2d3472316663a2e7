#pragma once
// The built-in panel face as it is kept beside its GIF: the same palette and pixels,
// uncompressed, so start-up takes the picture without decoding it. "PIX8", then width,
// height and palette size as 16-bit little-endian numbers, the palette as 32-bit ARGB
// values, and one palette index per pixel, row after row.

#include <QByteArray>
#include <QImage>

namespace panel {

// An 8-bit indexed image in that layout.
QByteArray EncodePanelPixels(const QImage &indexed);
// A null image when the data is not in that layout.
QImage DecodePanelPixels(const QByteArray &data);

} // namespace panel
