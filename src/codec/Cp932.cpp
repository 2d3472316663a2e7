#include "Cp932.h"

#include <cerrno>
#include <iconv.h>

namespace codec {
namespace {

// iconv_open is costly next to a short conversion; keep one descriptor per direction and
// thread.
class Converter
{
public:
    Converter(const char *to, const char *from)
        : m_cd(iconv_open(to, from))
    {}
    ~Converter()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool valid() const { return m_cd != iconv_t(-1); }

    // Converts as much as possible; returns the bytes consumed and stops at the first
    // input that cannot be converted.
    size_t convert(const char *in, size_t inLen, QByteArray &out, bool &stopped)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char *src = const_cast<char *>(in);
        size_t left = inLen;
        stopped = false;
        while (left > 0) {
            char buf[1024];
            char *dst = buf;
            size_t room = sizeof buf;
            size_t r = iconv(m_cd, &src, &left, &dst, &room);
            out.append(buf, dst - buf);
            if (r == size_t(-1) && errno != E2BIG) {
                stopped = true;
                break;
            }
        }
        return inLen - left;
    }

private:
    iconv_t m_cd;
};

Converter &decoder()
{
    thread_local Converter c("UTF-16LE", "CP932");
    return c;
}

Converter &encoder()
{
    thread_local Converter c("CP932", "UTF-16LE");
    return c;
}

bool isLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

} // namespace

QString fromCp932(QByteArrayView bytes)
{
    QString result;
    result.reserve(bytes.size());
    qsizetype pos = 0;
    // Plain ASCII needs no converter.
    while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) < 0x80)
        result.append(QChar(bytes[pos++]));
    if (pos == bytes.size())
        return result;

    Converter &c = decoder();
    while (pos < bytes.size()) {
        QByteArray out;
        bool stopped = false;
        size_t used = c.convert(bytes.data() + pos, bytes.size() - pos, out, stopped);
        result.append(
            QStringView(reinterpret_cast<const char16_t *>(out.constData()), out.size() / 2));
        pos += qsizetype(used);
        if (stopped) {
            result.append(QChar(0xFFFD));
            // Skip the undecodable character: a lead byte takes its trail byte with it,
            // unless the trail is missing, not a trail byte or plain ASCII, which is kept.
            unsigned char b = static_cast<unsigned char>(bytes[pos]);
            qsizetype skip = 1;
            if (isLeadByte(b) && pos + 1 < bytes.size()) {
                unsigned char t = static_cast<unsigned char>(bytes[pos + 1]);
                if (t >= 0x80 && t <= 0xFC)
                    skip = 2;
            }
            pos += skip;
        }
    }
    return result;
}

QByteArray toCp932(QStringView text, bool *ok)
{
    bool allOk = true;
    QByteArray result;
    result.reserve(text.size() * 2);
    qsizetype pos = 0;
    while (pos < text.size() && text[pos].unicode() < 0x80)
        result.append(char(text[pos++].unicode()));
    if (pos < text.size()) {
        Converter &c = encoder();
        while (pos < text.size()) {
            bool stopped = false;
            size_t used = c.convert(reinterpret_cast<const char *>(text.utf16() + pos),
                                    size_t(text.size() - pos) * 2, result, stopped);
            pos += qsizetype(used / 2);
            if (stopped) {
                allOk = false;
                result.append('?');
                // A surrogate pair is one character; a lone surrogate is one too.
                const bool pair = text[pos].isHighSurrogate() && pos + 1 < text.size() &&
                                  text[pos + 1].isLowSurrogate();
                pos += pair ? 2 : 1;
            }
        }
    }
    if (ok)
        *ok = allOk;
    return result;
}

bool canEncodeCp932(QStringView text)
{
    bool ok = false;
    const QByteArray bytes = toCp932(text, &ok);
    // A few characters are written in a look-alike's code (¢ as ￠) and read back as that:
    // what comes back is not what was stored.
    return ok && fromCp932(bytes) == text;
}

qsizetype byteLength(QStringView text)
{
    return toCp932(text).size();
}

QByteArray byteRange(QByteArrayView bytes, qsizetype start, qsizetype count)
{
    if (start < 1 || count <= 0 || start > bytes.size())
        return {};
    qsizetype from = start - 1;
    qsizetype n = std::min(count, bytes.size() - from);
    return bytes.sliced(from, n).toByteArray();
}

} // namespace codec
