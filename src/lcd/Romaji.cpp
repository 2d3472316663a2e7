/*
 * Turns the kana reading of a stop name into Latin letters, keeping letters and digits that the
 * name itself writes. StopName takes 丁目 and 前 off the end first, hands names with Latin runs to
 * KeepLatin, and leaves the rest to FromKana. KeepLatin turns the name into a pattern, matches it
 * against the reading, and romanises what lies between the Latin runs through FromKana. FromKana
 * splits the reading into tokens and joins them by looking at their neighbours. An empty string
 * means failure throughout, and callers either try the next way or pass it on.
 */
#include "Romaji.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace lcd::romaji {
namespace {

// Syllables from あ (U+3041) to ゖ (U+3096); small kana are marked by a leading '_'.
const char *const kKana[] = {
    "_a", "a",   "_i", "i",   "_u", "u",   "_e",  "e",  "_o",   "o",   "ka", "ga", "ki",
    "gi", "ku",  "gu", "ke",  "ge", "ko",  "go",  "sa", "za",   "shi", "ji", "su", "zu",
    "se", "ze",  "so", "zo",  "ta", "da",  "chi", "ji", "_tsu", "tsu", "zu", "te", "de",
    "to", "do",  "na", "ni",  "nu", "ne",  "no",  "ha", "ba",   "pa",  "hi", "bi", "pi",
    "fu", "bu",  "pu", "he",  "be", "pe",  "ho",  "bo", "po",   "ma",  "mi", "mu", "me",
    "mo", "_ya", "ya", "_yu", "yu", "_yo", "yo",  "ra", "ri",   "ru",  "re", "ro", "_wa",
    "wa", "i",   "e",  "o",   "n",  "vu",  "_ka", "_ke"};
// The table is indexed by code point minus 0x3041, so an entry left out or added would shift every
// syllable after it.
static_assert(std::size(kKana) == 0x3096 - 0x3041 + 1);

constexpr char16_t kSmallTsu = u'っ';
constexpr char16_t kN = u'ん';

// Knows lower case only, the form the syllable table is in; capitals are set at the very end by
// capitalise.
bool isVowel(QChar c)
{
    return c == u'a' || c == u'i' || c == u'u' || c == u'e' || c == u'o';
}

// Katakana ァ to ヶ lie 0x60 above their hiragana, so ヴ (U+30F4) becomes ゔ (U+3094). The long-vowel
// mark ー lies outside the range and stays, and the length of the text does not change.
QString toHiragana(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() >= 0x30A1 && c.unicode() <= 0x30F6)
            c = QChar(c.unicode() - 0x60);
    }
    return out;
}

// One token: a syllable in Latin letters, or a marker for っ, ん, the long-vowel mark and
// text taken over as it stands.
struct Token
{
    // Only Syllable and Literal carry text. The other kinds are spelled, or left out, by FromKana
    // once it knows what stands around them.
    enum Kind { Syllable, SmallTsu, N, Long, Literal } kind;
    QString text;
};

// Small kana are merged into the syllable token before them, so one token may stand for two
// characters. Returns false at the first character it has no rule for, such as a kanji, with
// tokens filled up to there.
bool tokenize(const QString &hiragana, QList<Token> &tokens)
{
    for (const QChar c : hiragana) {
        const char16_t u = c.unicode();
        // っ and ん also lie within the table's range, so they must be tested before it; otherwise
        // they would come out as plain syllables and lose their dependence on the next sound.
        if (u == kSmallTsu) {
            tokens.append(Token{Token::SmallTsu, {}});
        } else if (u == kN) {
            tokens.append(Token{Token::N, {}});
        } else if (u == u'ー') {
            tokens.append(Token{Token::Long, {}});
        } else if (u >= 0x3041 && u <= 0x3096) {
            QString r = QString::fromLatin1(kKana[u - 0x3041]);
            if (!r.startsWith(u'_')) {
                tokens.append(Token{Token::Syllable, r});
                continue;
            }
            r.remove(0, 1);
            Token *prev = tokens.isEmpty() ? nullptr : &tokens.last();
            // A small kana at the start, or after ん, っ, ー or a literal, has no syllable to join
            // and is written as its full-size sound.
            if (!prev || prev->kind != Token::Syllable) {
                tokens.append(Token{Token::Syllable, r});
                continue;
            }
            QString &p = prev->text;
            // The size test keeps a lone い from losing its only letter: いゃ stays "i" and "ya".
            // With き, "ki" is cut to "k" and becomes "kya".
            if (r.startsWith(u'y') && p.endsWith(u'i') && p.size() >= 2) {
                // きゃ kya, しゃ sha, ちゃ cha, じゃ ja
                p.chop(1);
                // sh, ch and j already hold the y sound, so しゃ goes from "shi" to "sh" and then
                // "sha", not "shya".
                if (p == u"sh" || p == u"ch" || p == u"j")
                    r.remove(0, 1);
                p += r;
            } else if (r.size() == 1 && isVowel(r[0])) {
                // ふぁ fa, てぃ ti, うぇ we, ヴァ va
                if (p == u"u")
                    p = u"w"_s;
                else if (isVowel(p.back()))
                    p.chop(1);
                // The small vowel replaces the syllable's own: "fu" is cut to "f" and gives "fa",
                // while a bare "u" has turned into "w" and gives "we".
                p += r;
            } else {
                // What is left, such as ゎ or a small ゃ after a syllable not ending in i, stands by
                // itself: くゎ gives "kuwa".
                tokens.append(Token{Token::Syllable, r});
            }
        } else if (u == u'・' || u == u'　' || u == u' ') {
            tokens.append(Token{Token::Literal, QStringLiteral(" ")});
        } else if (u >= 0xFF10 && u <= 0xFF19) {
            tokens.append(Token{Token::Literal, QString(QChar(u - 0xFF10 + u'0'))});
        } else if ((u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A)) {
            // One offset serves both cases, because full-width small letters lie 0x20 above the
            // capitals just as in ASCII.
            tokens.append(Token{Token::Literal, QString(QChar(u - 0xFF21 + u'A'))});
        } else if (u < 0x80 && (c.isLetterOrNumber() || u == u'-' || u == u'.')) {
            tokens.append(Token{Token::Literal, QString(c)});
        } else {
            return false;
        }
    }
    return true;
}

QString capitalise(QString text)
{
    bool start = true;
    for (QChar &c : text) {
        if (start && c.isLetter())
            c = c.toUpper();
        // Only a space starts a new word, so a letter after a hyphen, an apostrophe or a digit
        // keeps its case.
        start = c == u' ';
    }
    return text;
}

// Readings of a number before ちょうめ, longest first where they overlap.
QStringList numberReadings(int v)
{
    static const QStringList kUnits[10] = {{u""_s},
                                           {u"いっ"_s, u"いち"_s},
                                           {u"に"_s},
                                           {u"さん"_s},
                                           {u"よん"_s, u"し"_s},
                                           {u"ご"_s},
                                           {u"ろく"_s},
                                           {u"なな"_s, u"しち"_s},
                                           {u"はっ"_s, u"はち"_s},
                                           {u"きゅう"_s, u"く"_s}};
    // The empty list also tells KeepLatin that the number has no known reading and must match as
    // an unknown part.
    if (v < 1 || v > 99)
        return {};
    if (v < 10)
        return kUnits[v];
    const int tens = v / 10, units = v % 10;
    QStringList heads;
    // The clipped forms じゅっ and じっ occur only when nothing follows the ten, so 20 gives にじゅっ, にじっ
    // and にじゅう, while 21 gives にじゅういっ and にじゅういち.
    const QStringList tenWords =
        units == 0 ? QStringList{u"じゅっ"_s, u"じっ"_s, u"じゅう"_s} : QStringList{u"じゅう"_s};
    // Ten itself is read without a leading one, so 10 to 19 start straight from じゅう.
    const QStringList lead = tens == 1 ? QStringList{u""_s} : kUnits[tens];
    for (const QString &l : lead)
        for (const QString &t : tenWords)
            heads.append(l + t);
    if (units == 0)
        return heads;
    QStringList all;
    for (const QString &h : heads)
        for (const QString &u : kUnits[units])
            all.append(h + u);
    return all;
}

// The number written at the end of name (digits or kanji numerals up to 99) and how many
// characters it takes; 0 characters when there is none.
std::pair<int, int> trailingNumber(const QString &name)
{
    static const QString kKanji = QStringLiteral("〇一二三四五六七八九");
    int i = int(name.size());
    int value = 0, scale = 1;
    // Reads digits from the right, ASCII or full-width: for "12" it adds 2 × 1, then 1 × 10.
    // Larger numbers are returned too, and numberReadings then has no reading for those above 99.
    while (i > 0) {
        const QChar c = name[i - 1];
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c.unicode() - u'0';
        else if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            d = c.unicode() - 0xFF10;
        if (d < 0)
            break;
        value += d * scale;
        scale *= 10;
        --i;
    }
    if (i < name.size())
        return {value, int(name.size()) - i};
    // 二十三, 十五, 三
    int units = 0, tens = 0, used = 0;
    int j = int(name.size());
    // The position in kKanji is the digit's value; testing for more than 0 rejects both 〇 and a
    // character not found. 二十三 is taken from the right as 三, 十, 二, giving 23 and 3 characters.
    if (j > 0 && kKanji.indexOf(name[j - 1]) > 0) {
        units = int(kKanji.indexOf(name[j - 1]));
        --j;
        ++used;
    }
    if (j > 0 && name[j - 1] == u'十') {
        --j;
        ++used;
        tens = 1;
        // A 一 before 十 is not taken as part of the number and stays with the name.
        if (j > 0 && kKanji.indexOf(name[j - 1]) > 1) {
            tens = int(kKanji.indexOf(name[j - 1]));
            --j;
            ++used;
        }
    }
    return {tens * 10 + units, used};
}

bool isAsciiAlnum(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The middle dot U+30FB is left out, so it does not count as kana, while the long-vowel mark
// U+30FC does.
bool isKana(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x3041 && u <= 0x3096) || (u >= 0x30A1 && u <= 0x30FA) || u == 0x30FC;
}

// Full-width letters and digits as their ASCII selves.
QString narrowed(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
            c = QChar(c.unicode() - 0xFEE0);
    }
    return out;
}

// How letters are read out, so that a run of them in a name can be found in the reading.
QString letterPattern(const QString &run)
{
    // Each letter becomes a non-capturing group of its readings, so "AB" gives (?:えー|えい)(?:びー|びい).
    // Any character other than a letter, as in "3-1" or "N.H.K", makes the whole result empty, and
    // the caller treats the run as of unknown reading.
    static const char16_t *const kLetters[26] = {u"えー|えい",
                                                 u"びー|びい",
                                                 u"しー|しい",
                                                 u"でぃー|でぃ|でー",
                                                 u"いー|いい",
                                                 u"えふ",
                                                 u"じー|じい",
                                                 u"えいち|えっち|えいちー",
                                                 u"あい",
                                                 u"じぇい|じぇー",
                                                 u"けー|けい",
                                                 u"える",
                                                 u"えむ",
                                                 u"えぬ",
                                                 u"おー|おう",
                                                 u"ぴー|ぴい",
                                                 u"きゅー|きゅう",
                                                 u"あーる|あある",
                                                 u"えす",
                                                 u"てぃー|てぃ|てー",
                                                 u"ゆー|ゆう",
                                                 u"ぶい|ゔぃー",
                                                 u"だぶりゅー|だぶる",
                                                 u"えっくす|えくす",
                                                 u"わい",
                                                 u"ぜっと|ぜっど|ぜーと"};
    QString out;
    for (const QChar c : run) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            return {};
        out += u"(?:"_s + QString::fromUtf16(kLetters[u - u'A']) + u')';
    }
    return out;
}

} // namespace

// A name with Latin letters or digits in it, romanised around them: the letters and digits
// stay as the name writes them ("JXTG", "21"), the kana and kanji between take their reading.
// The reading is lined up with the name by the kana it shares with it and the ways a number
// is read; a name whose parts cannot be told apart gives nothing.
QString KeepLatin(const QString &name, const QString &reading)
{
    struct Run
    {
        enum Kind { Latin, Kana, Other } kind;
        QString text;
    };
    QList<Run> runs;
    const QString n = narrowed(name);
    for (qsizetype i = 0; i < n.size(); ++i) {
        const QChar c = n[i];
        // A hyphen or a dot between letters or digits belongs to them ("N.H.K", "3-1").
        const bool joiner = (c == u'-' || c == u'.' || c == u'&') && i > 0 && i + 1 < n.size() &&
                            isAsciiAlnum(n[i - 1]) && isAsciiAlnum(n[i + 1]);
        const Run::Kind k = isAsciiAlnum(c) || joiner ? Run::Latin
                            : isKana(c)               ? Run::Kana
                                                      : Run::Other;
        if (!runs.isEmpty() && runs.back().kind == k)
            runs.back().text += c;
        else
            runs.append({k, QString(c)});
    }
    // Without Latin letters or digits there is nothing to keep, and StopName goes on to romanise
    // the plain reading.
    if (std::none_of(runs.begin(), runs.end(), [](const Run &r) { return r.kind == Run::Latin; }))
        return {};

    // First with the letters read out, then, where the reading says them some other way, as
    // parts of unknown reading.
    for (const bool spellLetters : {true, false}) {
        // For 北21条 read きたにじゅういちじょう the pattern is ^(.+?)(?:21|にじゅういっ|にじゅういち)(.+?)$. It captures
        // きた and じょう, and the result is "Kita 21 Jo".
        QString pattern = u"^"_s;
        bool lastLazy = false;
        bool ambiguous = false;
        for (const Run &r : runs) {
            bool lazy = false;
            if (r.kind == Run::Kana) {
                // Name and reading are both brought to hiragana, so the kana match whichever
                // script either is written in.
                pattern += QRegularExpression::escape(toHiragana(r.text));
            } else if (r.kind == Run::Other) {
                // Only these parts may capture: the captures are later handed out in order, one to
                // each Other run. A capturing group added elsewhere in the pattern would shift
                // them.
                pattern += u"(.+?)"_s;
                lazy = true;
            } else {
                bool digits = false;
                const int v = r.text.toInt(&digits);
                QStringList ways = digits ? numberReadings(v) : QStringList();
                const QString letters = spellLetters && !digits ? letterPattern(r.text) : QString();
                if (!letters.isEmpty()) {
                    pattern +=
                        u"(?:"_s + QRegularExpression::escape(r.text) + u'|' + letters + u')';
                } else if (ways.isEmpty()) {
                    pattern += u"(?:.+?)"_s;
                    lazy = true;
                } else {
                    // The reading may also hold the digits as they stand, so the run itself is
                    // allowed beside its spoken forms.
                    ways.prepend(r.text);
                    for (QString &w : ways)
                        w = QRegularExpression::escape(w);
                    pattern += u"(?:"_s + ways.join(u'|') + u')';
                }
            }
            // Two parts of unknown reading side by side could be cut anywhere.
            ambiguous = ambiguous || (lazy && lastLazy);
            lastLazy = lazy;
        }
        // For example, a kanji beside letters of unknown reading: the match would succeed but put
        // the cut in an arbitrary place.
        if (ambiguous)
            continue;
        // Anchored at both ends, so the name has to account for the whole reading; a partial match
        // would drop sounds.
        pattern += u'$';
        const QRegularExpressionMatch m =
            QRegularExpression(pattern).match(toHiragana(reading.trimmed()));
        if (!m.hasMatch())
            continue;

        // Latin runs as written; the kana and kanji between them romanised together.
        QStringList parts;
        QString spoken;
        int group = 1;
        // Romanises the kana gathered since the last Latin run. Nothing gathered counts as
        // success; a reading FromKana refuses makes KeepLatin return empty rather than a name with
        // a gap.
        const auto flush = [&]() {
            if (spoken.isEmpty())
                return true;
            const QString r = FromKana(spoken);
            spoken.clear();
            if (r.isEmpty())
                return false;
            parts.append(r);
            return true;
        };
        for (const Run &r : runs) {
            if (r.kind == Run::Latin) {
                if (!flush())
                    return {};
                parts.append(r.text);
            } else if (r.kind == Run::Kana) {
                // Neighbouring kana and kanji parts are gathered before romanising, so that a long
                // vowel, っ or ん at their border is spelled by the sound that follows.
                spoken += toHiragana(r.text);
            } else {
                spoken += m.captured(group++);
            }
        }
        if (!flush())
            return {};
        return parts.join(u' ');
    }
    return {};
}

// とうきょう becomes the tokens to, u, kyo, u; both u's lengthen an o and are dropped, which leaves
// "Tokyo". One character that tokenize refuses makes the whole result empty.
QString FromKana(const QString &reading)
{
    QList<Token> tokens;
    if (!tokenize(toHiragana(reading.trimmed()), tokens))
        return {};
    QString out;
    // The text that decides how っ or ん is spelled. Long marks are skipped; another っ or ん, or the
    // end, gives an empty text.
    auto nextText = [&](qsizetype i) {
        for (qsizetype j = i + 1; j < tokens.size(); ++j) {
            if (tokens[j].kind == Token::Syllable || tokens[j].kind == Token::Literal)
                return tokens[j].text;
            if (tokens[j].kind != Token::Long)
                return QString();
        }
        return QString();
    };
    bool lastWasSyllable = false;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        switch (t.kind) {
        case Token::SmallTsu: {
            const QString next = nextText(i);
            // っ doubles the next consonant, but before ch it is written t: がっこう gives "Gakko",
            // まっちゃ gives "Matcha". At the end or before a vowel it adds nothing.
            if (next.startsWith(u"ch"))
                out += u't';
            else if (!next.isEmpty() && next[0].isLetter() && !isVowel(next[0]))
                out += next[0];
            lastWasSyllable = false;
            break;
        }
        case Token::N: {
            const QString next = nextText(i);
            // ん is m before b, m and p, as in "Shimbashi". The apostrophe before a vowel or y
            // keeps しんいち, "Shin'ichi", apart from しにち.
            if (next.startsWith(u'b') || next.startsWith(u'm') || next.startsWith(u'p'))
                out += u'm';
            else if (!next.isEmpty() && (isVowel(next[0]) || next[0] == u'y'))
                out += u"n'";
            else
                out += u'n';
            lastWasSyllable = false;
            break;
        }
        // The mark is not written, and lastWasSyllable stays as it was: コーヒー gives "Kohi".
        case Token::Long:
            break;
        case Token::Syllable: {
            // おう, おお and うう are one long vowel, written once.
            const bool longVowel = lastWasSyllable && !out.isEmpty() &&
                                   ((out.back() == u'o' && (t.text == u"u" || t.text == u"o")) ||
                                    (out.back() == u'u' && t.text == u"u"));
            if (!longVowel)
                out += t.text;
            // A dropped vowel ends the long vowel, so a third one is written again: おおおか gives
            // "Ooka".
            lastWasSyllable = !longVowel;
            break;
        }
        case Token::Literal:
            out += t.text;
            lastWasSyllable = false;
            break;
        }
    }
    return capitalise(out.simplified());
}

// Tries the most specific form first. For 栄町二丁目 read さかえまちにちょうめ, the ending, then 二 and its
// reading に come off, 栄町 is romanised by a call to itself, and the result is "Sakaemachi 2-chome".
QString StopName(const QString &name, const QString &reading)
{
    const QString n = name.trimmed();
    const QString r = toHiragana(reading.trimmed());
    static const QString kChome = QStringLiteral("ちょうめ");
    static const QString kMae = QStringLiteral("まえ");
    if (!n.endsWith(u"丁目")) {
        // The size tests leave 前 alone, or a reading of just まえ, as an ordinary name, since
        // nothing would remain before "-mae".
        if (n.size() > 1 && n.endsWith(u'前') && r.size() > kMae.size() && r.endsWith(kMae)) {
            const QString head = KeepLatin(n.chopped(1), r.chopped(kMae.size()));
            if (!head.isEmpty())
                return head + QStringLiteral("-mae");
        } else if (const QString kept = KeepLatin(n, r); !kept.isEmpty()) {
            return kept;
        }
    }
    if (n.endsWith(u"丁目") && r.endsWith(kChome)) {
        const QString headName = n.chopped(2);
        const QString headReading = r.chopped(kChome.size());
        const auto [value, chars] = trailingNumber(headName);
        if (chars > 0) {
            for (const QString &spoken : numberReadings(value)) {
                // The written number is taken off only when the reading ends in one of its spoken
                // forms, so that name and reading stay in step.
                if (!headReading.endsWith(spoken))
                    continue;
                const QString rest = headReading.chopped(spoken.size());
                const QString number = QString::number(value) + QStringLiteral("-chome");
                if (rest.isEmpty())
                    return number;
                // The shorter name goes through all the rules again, so Latin letters in it are
                // kept.
                const QString head = StopName(headName.chopped(chars), rest);
                return head.isEmpty() ? QString() : head + u' ' + number;
            }
        }
        // Reached when the name has no number before 丁目 or the reading does not end in it; the
        // number then stays spelled out as it is read.
        const QString head = FromKana(headReading);
        return head.isEmpty() ? QString() : head + QStringLiteral("-chome");
    }
    // Reached by names in 前 for which KeepLatin gave nothing: 駅前 read えきまえ becomes "Eki-mae".
    if (n.size() > 1 && n.endsWith(u'前') && r.size() > kMae.size() && r.endsWith(kMae)) {
        const QString head = FromKana(r.chopped(kMae.size()));
        return head.isEmpty() ? QString() : head + QStringLiteral("-mae");
    }
    return FromKana(r);
}

} // namespace lcd::romaji
