// Code page 932 in both directions and the byte-wise cuts the stop-name display makes.
#include <cstddef>
#include <cstdint>

#include "codec/Cp932.h"
#include "codec/LeIo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = codec::fromCp932(bytes);
    bool ok = false;
    const QByteArray back = codec::toCp932(text, &ok);
    // Whatever decodes without a replacement character must encode again and decode to the
    // same text (the bytes may differ: some characters have two codes, and one is preferred).
    if (!text.contains(QChar(0xFFFD)) && (!ok || codec::fromCp932(back) != text))
        __builtin_trap();
    for (qsizetype i = 1; i <= bytes.size() + 1; i += 2)
        (void)codec::fromCp932(codec::byteRange(bytes, i, 2));
    // The UTF-16 side: the same bytes read as UTF-16 text.
    const QString utf16(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
    (void)codec::toCp932(utf16);
    codec::LeReader r(bytes);
    QString t;
    while (r.readText(t)) {
    }
    return 0;
}
