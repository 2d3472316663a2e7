// Bitmap font files: any bytes either give a face whose every glyph can be drawn or a refusal
// with an offset inside the file.
#include <cstddef>
#include <cstdint>
#include <variant>

#include "panel/DotFont.h"

using namespace panel::dotfont;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Result<Font> parsed = ParsePcf(bytes);
    if (const auto *e = std::get_if<Error>(&parsed)) {
        if (e->offset < 0 || e->offset > qint64(size) || e->message.isEmpty())
            __builtin_trap();
        return 0;
    }
    const Font &font = std::get<Font>(parsed);
    // Every code a face can hold, so that a glyph's bits are read wherever they lie.
    int found = 0;
    for (int code = 0; code <= 0xFFFF && found < 4096; ++code) {
        if (const std::optional<Glyph> g = font.glyph(quint16(code))) {
            ++found;
            if (g->width < 0 || g->width > 32 || g->rows.size() > 64)
                __builtin_trap();
        }
    }
    return 0;
}
