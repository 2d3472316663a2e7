#include "codec/Ruby.h"

namespace codec::ruby {

namespace {

constexpr char16_t kStart = u'｜';
constexpr char16_t kOpen = u'《';
constexpr char16_t kClose = u'》';

// Kanji as e-texts count them for a base without ｜: the ideographs and the marks that
// stand for one (々 〆 〇 ヶ ヵ 仝).
bool isKanji(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF) || c == U'々' ||
           c == U'〆' || c == U'〇' || c == U'ヶ' || c == U'ヵ' || c == U'仝';
}

// Start of the run of kanji that ends at end (exclusive); end itself when there is none.
qsizetype kanjiRunStart(const QString &text, qsizetype from, qsizetype end)
{
    qsizetype i = end;
    while (i > from) {
        qsizetype prev = i - 1;
        char32_t c = text.at(prev).unicode();
        if (text.at(prev).isLowSurrogate() && prev > from && text.at(prev - 1).isHighSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(prev - 1), text.at(prev));
            --prev;
        }
        if (!isKanji(c))
            break;
        i = prev;
    }
    return i;
}

void appendPlain(QList<Span> &spans, const QString &text)
{
    if (text.isEmpty())
        return;
    if (!spans.isEmpty() && !spans.last().annotated)
        spans.last().base += text;
    else
        spans.append(Span{text, {}, false});
}

} // namespace

QList<Span> Parse(const QString &text)
{
    QList<Span> spans;
    qsizetype done = 0; // text before this is in spans
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(kOpen, pos);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(kClose, open + 1);
        if (close < 0)
            break;
        // A 《 inside the reading starts nothing: the reading runs to the first 》.
        qsizetype baseStart = -1;
        qsizetype markStart = -1;
        const qsizetype bar = text.lastIndexOf(kStart, open - 1 < done ? done : open - 1);
        if (open > done && bar >= done && bar < open) {
            baseStart = bar + 1;
            markStart = bar;
        } else {
            const qsizetype run = kanjiRunStart(text, done, open);
            if (run < open) {
                baseStart = run;
                markStart = run;
            }
        }
        if (baseStart < 0 || baseStart == open) {
            // No base: the 《 is an ordinary character.
            pos = open + 1;
            continue;
        }
        appendPlain(spans, text.mid(done, markStart - done));
        spans.append(Span{text.mid(baseStart, open - baseStart),
                          text.mid(open + 1, close - open - 1), true});
        done = pos = close + 1;
    }
    appendPlain(spans, text.mid(done));
    return spans;
}

QString Spoken(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const Span &s : Parse(text))
        out += (s.annotated && !s.reading.isEmpty()) ? s.reading : s.base;
    return out;
}

QString Shown(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const Span &s : Parse(text))
        out += s.base;
    return out;
}

QString Annotate(const QString &base, const QString &reading)
{
    QString r = reading;
    r.remove(kOpen);
    r.remove(kClose);
    if (base.isEmpty() || r.isEmpty() || r == base)
        return base;
    return QString(kStart) + base + kOpen + r + kClose;
}

} // namespace codec::ruby
