/*
 * Works out what the name pane shows for one stop in each language. ReadingsFromAnnouncements runs
 * ReadingInText over the announcement texts to collect one kana reading per name, and PaneTexts
 * falls back on that list when the names file gives no reading. Entries and readings are looked up
 * by stop index, so the lists must keep the same stop order.
 */
#include "StopNames.h"

#include "Romaji.h"
#include "codec/Ruby.h"

namespace lcd {
namespace {

bool isKana(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x3041 && u <= 0x3096) || (u >= 0x30A1 && u <= 0x30FC) || u == u'・';
}

// Katakana ァ to ヶ sit 0x60 above their hiragana: ア 0x30A2 becomes あ 0x3042. The marks ー and ・ lie
// past that range and stay as they are.
QString hiragana(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() >= 0x30A1 && c.unicode() <= 0x30F6)
            c = QChar(c.unicode() - 0x60);
    }
    return text;
}

} // namespace

QString ReadingInText(const QString &text, const QString &name)
{
    if (name.isEmpty())
        return {};
    const QList<codec::ruby::Span> spans = codec::ruby::Parse(text);
    // Shown text, spoken text, and where each shown character begins in the spoken one; an
    // annotated base maps only at its two ends.
    QString shown, spoken;
    // With 新橋 annotated しんばし, startAt is 0, -1 and endAt is -1, 4: the name 新橋 cuts out all four
    // kana, while 橋 alone would start inside the base and is passed over.
    QList<int> startAt, endAt; // per shown position: spoken index, -1 inside a base
    for (const codec::ruby::Span &s : spans) {
        if (!s.annotated || s.reading.isEmpty()) {
            for (const QChar c : s.base) {
                startAt.append(int(spoken.size()));
                shown += c;
                spoken += c;
                endAt.append(int(spoken.size()));
            }
            continue;
        }
        for (qsizetype k = 0; k < s.base.size(); ++k) {
            startAt.append(k == 0 ? int(spoken.size()) : -1);
            endAt.append(-1);
        }
        shown += s.base;
        spoken += s.reading;
        endAt.last() = int(spoken.size());
    }
    for (qsizetype at = shown.indexOf(name); at >= 0; at = shown.indexOf(name, at + 1)) {
        const int from = startAt[at];
        const int to = endAt[at + name.size() - 1];
        if (from < 0 || to < 0)
            continue;
        const QString reading = spoken.mid(from, to - from);
        if (reading == name)
            continue; // nothing in it was annotated
        // A digit or bare kanji left in the reading rejects this occurrence only; a later one may
        // still pass.
        if (std::all_of(reading.begin(), reading.end(), isKana))
            return hiragana(reading);
    }
    return {};
}

std::vector<QString> ReadingsFromAnnouncements(const std::vector<AnnouncementEntry> &entries,
                                               const std::vector<QString> &names)
{
    std::vector<QString> out(names.size());
    for (const AnnouncementEntry &e : entries) {
        if (!e.AnnounceText.contains(u'《'))
            continue;
        for (size_t i = 0; i < names.size(); ++i) {
            // A filled name is not searched again, so the earliest entry with a reading wins.
            if (out[i].isEmpty())
                out[i] = ReadingInText(e.AnnounceText, names[i]);
        }
    }
    return out;
}

std::array<QString, kLanguages> PaneTexts(const QString &name, size_t i,
                                          const std::vector<fare::routenames::Entry> &names,
                                          const std::vector<QString> &readings)
{
    std::array<QString, kLanguages> t;
    const QString shown = codec::ruby::Shown(name);
    t[0] = shown;
    // On a mismatch e stays null, which leaves the Chinese and Korean empty.
    const fare::routenames::Entry *e =
        i < names.size() && names[i].name == name ? &names[i] : nullptr;
    QString reading = e ? hiragana(e->reading.trimmed()) : QString();
    if (reading.isEmpty() && i < readings.size())
        reading = readings[i];
    // all_of holds for an empty text, hence the emptiness test before it.
    if (reading.isEmpty() && !shown.isEmpty() && std::all_of(shown.begin(), shown.end(), isKana))
        reading = hiragana(shown);
    // A name without kanji needs no second spelling in kana.
    const bool kanji = std::any_of(shown.begin(), shown.end(), [](QChar c) {
        return (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) || c == u'々';
    });
    if (kanji)
        t[1] = reading;
    t[2] = e && !e->en.trimmed().isEmpty() ? e->en.trimmed() : romaji::StopName(shown, reading);
    if (e) {
        t[3] = e->zh.trimmed();
        t[4] = e->ko.trimmed();
    }
    return t;
}

} // namespace lcd
