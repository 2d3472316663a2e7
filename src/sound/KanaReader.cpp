#include "KanaReader.h"

#include "DictionaryPaths.h"
#include "NativeLibs.h"
#include "codec/Ruby.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <mutex>
#include <vector>

namespace sound {

namespace {

constexpr std::array<const char16_t *, 10> kDigits = {
    u"ゼロ", u"イチ", u"ニ", u"サン", u"ヨン", u"ゴ", u"ロク", u"ナナ", u"ハチ", u"キュウ"};

QString Digit(int d)
{
    return QString::fromUtf16(kDigits[size_t(d)]);
}

// 1..9999; beforeBigUnit for a group followed by マン, オク or チョウ (イッセンマン).
QString ReadGroup(int q, bool beforeBigUnit)
{
    QString r;
    const int th = q / 1000, h = q / 100 % 10, t = q / 10 % 10, o = q % 10;
    if (th == 1)
        r += beforeBigUnit ? u"イッセン" : u"セン";
    else if (th == 3)
        r += u"サンゼン";
    else if (th == 8)
        r += u"ハッセン";
    else if (th)
        r += Digit(th) + QStringLiteral("セン");
    if (h == 1)
        r += u"ヒャク";
    else if (h == 3)
        r += u"サンビャク";
    else if (h == 6)
        r += u"ロッピャク";
    else if (h == 8)
        r += u"ハッピャク";
    else if (h)
        r += Digit(h) + QStringLiteral("ヒャク");
    if (t == 1)
        r += u"ジュウ";
    else if (t)
        r += Digit(t) + QStringLiteral("ジュウ");
    if (o)
        r += Digit(o);
    return r;
}

// Small っ before a counter that begins with k, s, t or h: イチ→イッ, ジュウ→ジュッ...
bool Geminate(QString *r, bool six, bool hundred)
{
    struct Change
    {
        const char16_t *from;
        const char16_t *to;
    };
    static const Change always[] = {{u"イチ", u"イッ"}, {u"ハチ", u"ハッ"}, {u"ジュウ", u"ジュッ"}};
    for (const Change &c : always) {
        const QString from = QString::fromUtf16(c.from);
        if (r->endsWith(from)) {
            r->chop(from.size());
            *r += QString::fromUtf16(c.to);
            return true;
        }
    }
    if (six && r->endsWith(u"ロク")) {
        r->chop(1);
        *r += u'ッ';
        return true;
    }
    if (hundred && r->endsWith(u"ャク")) {
        r->chop(1);
        *r += u'ッ';
        return true;
    }
    return false;
}

QString ReadInteger(quint64 v)
{
    if (v == 0)
        return Digit(0);
    struct Big
    {
        quint64 unit;
        const char16_t *name;
    };
    static const Big bigs[] = {
        {1000000000000ull, u"チョウ"}, {100000000ull, u"オク"}, {10000ull, u"マン"}};
    QString r;
    for (const Big &b : bigs) {
        const quint64 q = v / b.unit;
        if (!q)
            continue;
        QString g = ReadGroup(int(q), true);
        if (b.unit == 1000000000000ull)
            Geminate(&g, false, false); // イッチョウ, ハッチョウ, ジュッチョウ
        r += g + QString::fromUtf16(b.name);
        v %= b.unit;
    }
    if (v)
        r += ReadGroup(int(v), false);
    return r;
}

enum class CounterKind {
    Plain, // no change
    KRow,  // っ after 1, 6, 8, 10, 100 (回, 個, 階)
    SRow,  // っ after 1, 8, 10 (歳, 丁目)
    HRow,  // っ and p after 1, 6, 8, 10, 100; its own form after ン (分, 本)
};

struct Counter
{
    const char16_t *surface;
    const char16_t *reading;
    CounterKind kind = CounterKind::Plain;
    const char16_t *afterSmallTsu = nullptr; // HRow: プン
    const char16_t *afterSan = nullptr;      // HRow: after サン
    const char16_t *afterN = nullptr;        // HRow: after other ン
    const char16_t *four = nullptr;          // what 4 reads as before it (ヨ)
    const char16_t *seven = nullptr;
    const char16_t *nine = nullptr;
};

// One table for every counter whose sound changes we know; others read plainly.
const Counter kCounters[] = {
    {u"円", u"エン", CounterKind::Plain, nullptr, nullptr, nullptr, u"ヨ"},
    {u"番", u"バン"},
    {u"番線", u"バンセン"},
    {u"番地", u"バンチ"},
    {u"番目", u"バンメ"},
    {u"番台", u"バンダイ"},
    {u"号", u"ゴウ"},
    {u"号車", u"ゴウシャ"},
    {u"号線", u"ゴウセン"},
    {u"号室", u"ゴウシツ"},
    {u"時", u"ジ", CounterKind::Plain, nullptr, nullptr, nullptr, u"ヨ", u"シチ", u"ク"},
    {u"時間", u"ジカン", CounterKind::Plain, nullptr, nullptr, nullptr, u"ヨ", nullptr, u"ク"},
    {u"人", u"ニン", CounterKind::Plain, nullptr, nullptr, nullptr, u"ヨ"},
    {u"名", u"メイ"},
    {u"月", u"ガツ", CounterKind::Plain, nullptr, nullptr, nullptr, u"シ", u"シチ", u"ク"},
    {u"日", u"ニチ"},       // read by DayReading
    {u"日間", u"ニチカン"}, // read by DayReading
    {u"つ", u"ツ"},         // 1..9 only, read by NativeCount
    {u"年", u"ネン", CounterKind::Plain, nullptr, nullptr, nullptr, u"ヨ"},
    {u"枚", u"マイ"},
    {u"台", u"ダイ"},
    {u"両", u"リョウ"},
    {u"便", u"ビン"},
    {u"度", u"ド"},
    {u"秒", u"ビョウ"},
    {u"キロ", u"キロ"},
    {u"メートル", u"メートル"},
    {u"パーセント", u"パーセント"},
    {u"回", u"カイ", CounterKind::KRow},
    {u"階", u"カイ", CounterKind::KRow},
    {u"個", u"コ", CounterKind::KRow},
    {u"か所", u"カショ", CounterKind::KRow},
    {u"ヶ所", u"カショ", CounterKind::KRow},
    {u"カ所", u"カショ", CounterKind::KRow},
    {u"ヶ月", u"カゲツ", CounterKind::KRow},
    {u"か月", u"カゲツ", CounterKind::KRow},
    {u"系統", u"ケイトウ", CounterKind::KRow},
    {u"件", u"ケン", CounterKind::KRow},
    {u"区", u"ク", CounterKind::KRow},
    {u"歳", u"サイ", CounterKind::SRow},
    {u"才", u"サイ", CounterKind::SRow},
    {u"丁目", u"チョウメ", CounterKind::SRow},
    {u"通", u"ツウ", CounterKind::SRow},
    {u"分", u"フン", CounterKind::HRow, u"プン", u"プン", u"プン"},
    {u"分間", u"フンカン", CounterKind::HRow, u"プンカン", u"プンカン", u"プンカン"},
    {u"本", u"ホン", CounterKind::HRow, u"ポン", u"ボン", u"ホン"},
    {u"杯", u"ハイ", CounterKind::HRow, u"パイ", u"バイ", u"ハイ"},
    {u"泊", u"ハク", CounterKind::HRow, u"パク", u"パク", u"ハク"},
    {u"発", u"ハツ", CounterKind::HRow, u"パツ", u"パツ", u"ハツ"},
};

const Counter *FindCounter(const QString &surface)
{
    for (const Counter &c : kCounters) {
        if (surface == QString::fromUtf16(c.surface))
            return &c;
    }
    return nullptr;
}

void ReplaceEnding(QString *r, const char16_t *from, const char16_t *to)
{
    const QString f = QString::fromUtf16(from);
    if (to && r->endsWith(f)) {
        r->chop(f.size());
        *r += QString::fromUtf16(to);
    }
}

QChar ToKatakana(QChar c)
{
    // ぁ..ゖ and ゝゞ sit 0x60 below their katakana.
    if ((c >= QChar(0x3041) && c <= QChar(0x3096)) || c == QChar(0x309D) || c == QChar(0x309E))
        return QChar(c.unicode() + 0x60);
    return c;
}

bool IsKana(QChar c)
{
    return (c >= QChar(0x3041) && c <= QChar(0x309F)) || (c >= QChar(0x30A0) && c <= QChar(0x30FF));
}

QString LetterName(QChar c)
{
    static const char16_t *names[26] = {
        u"エー",   u"ビー",       u"シー",     u"ディー", u"イー",  u"エフ",   u"ジー",
        u"エイチ", u"アイ",       u"ジェー",   u"ケー",   u"エル",  u"エム",   u"エヌ",
        u"オー",   u"ピー",       u"キュー",   u"アール", u"エス",  u"ティー", u"ユー",
        u"ブイ",   u"ダブリュー", u"エックス", u"ワイ",   u"ゼット"};
    const char16_t u = c.toUpper().unicode();
    if (u >= 'A' && u <= 'Z')
        return QString::fromUtf16(names[u - 'A']);
    return {};
}

int KanjiDigit(QChar c)
{
    static const QString digits = QStringLiteral("〇一二三四五六七八九");
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'０' && c <= u'９')
        return c.unicode() - u'０';
    return int(digits.indexOf(c));
}

quint64 KanjiUnit(QChar c)
{
    switch (c.unicode()) {
    case u'十':
        return 10;
    case u'百':
        return 100;
    case u'千':
        return 1000;
    case u'万':
        return 10000;
    case u'億':
        return 100000000ull;
    case u'兆':
        return 1000000000000ull;
    default:
        return 0;
    }
}

bool IsNumberChar(QChar c)
{
    return KanjiDigit(c) >= 0 || KanjiUnit(c) != 0;
}

struct Token
{
    QString surface;
    QStringList feature;
    QString pron;
    bool spaceBefore = false;

    QString pos(int i) const { return i < feature.size() ? feature[i] : QString(); }
    bool isNumber() const
    {
        if (pos(0) != u"名詞" || pos(1) != u"数" || surface.isEmpty())
            return false;
        for (QChar c : surface) {
            if (!IsNumberChar(c))
                return false;
        }
        return true;
    }
};

// How a run of number characters reads: a value, or digit by digit.
struct NumberText
{
    bool digitByDigit = false;
    quint64 value = 0;
};

NumberText ParseNumber(const QString &s)
{
    NumberText n;
    bool hasUnit = false;
    for (QChar c : s)
        hasUnit = hasUnit || KanjiUnit(c);
    // A leading zero (an 05 or a phone number), or digits too many to be a count.
    if (!hasUnit && s.size() > 1 && KanjiDigit(s[0]) == 0) {
        n.digitByDigit = true;
        return n;
    }
    if (!hasUnit && s.size() > 16) {
        n.digitByDigit = true;
        return n;
    }
    quint64 total = 0, section = 0, cur = 0;
    bool haveCur = false;
    for (QChar c : s) {
        const int d = KanjiDigit(c);
        if (d >= 0) {
            cur = cur * 10 + quint64(d);
            haveCur = true;
            continue;
        }
        const quint64 u = KanjiUnit(c);
        if (u < 10000) {
            section += (haveCur ? cur : 1) * u;
        } else {
            section += cur;
            total += (section ? section : 1) * u;
            section = 0;
        }
        cur = 0;
        haveCur = false;
    }
    n.value = total + section + cur;
    return n;
}

QString DigitsOneByOne(const QString &s)
{
    QString r;
    for (QChar c : s) {
        const int d = KanjiDigit(c);
        if (d >= 0)
            r += Digit(d);
    }
    return r;
}

class Output
{
public:
    struct Mark
    {
        qsizetype start = 0; // where the piece's kana begins in the text
        QString surface;
        bool ours = true;
        int token = -1; // first token of the piece, while its part is being read
    };

    // Each rule applied to a part of the text starts a piece; its kana is what it added.
    void begin(int token) { m_marks.push_back({m_text.size(), QString(), true, token}); }
    void begin(const QString &surface) { m_marks.push_back({m_text.size(), surface, true, -1}); }
    // The piece is read as the dictionary has it.
    void fromDictionary() { m_marks.back().ours = false; }
    // Gives the pieces of a part their surfaces, now that their ends are known.
    template<class Tokens> void endPart(const Tokens &toks)
    {
        size_t end = toks.size();
        for (auto m = m_marks.rbegin(); m != m_marks.rend() && m->token >= 0; ++m) {
            for (size_t t = size_t(m->token); t < end; ++t)
                m->surface += toks[t].surface;
            end = size_t(m->token);
            m->token = -1;
        }
    }
    std::vector<KanaReader::Piece> pieces() const
    {
        const QString all = text();
        std::vector<KanaReader::Piece> r;
        for (size_t i = 0; i < m_marks.size(); ++i) {
            const qsizetype from = qMin(m_marks[i].start, all.size());
            const qsizetype to =
                i + 1 < m_marks.size() ? qMin(m_marks[i + 1].start, all.size()) : all.size();
            r.push_back({m_marks[i].surface, all.mid(from, to - from), m_marks[i].ours});
        }
        return r;
    }

    void kana(const QString &k)
    {
        if (!k.isEmpty())
            m_text += k;
    }
    void pause(QChar p)
    {
        if (m_text.isEmpty())
            return;
        const QChar last = m_text.back();
        if (last == u'、' || last == u'。') {
            if (p == u'。')
                m_text.back() = p;
            return;
        }
        m_text += p;
    }
    // A pause at the very end says nothing.
    QString text() const { return m_text.endsWith(u'、') ? m_text.chopped(1) : m_text; }

private:
    QString m_text;
    std::vector<Mark> m_marks;
};

bool IsNumberSeparator(const QString &s)
{
    return s == u"," || s == u"，" || s == u"." || s == u"．";
}

// A run of digits with thousands separators and a decimal point, then its counter.
QString ReadCountedAs(quint64 value, const QString &counter, bool dayCount, bool *counterRead);

// dayCount: a 日 that counts days rather than naming one (1日乗車券 イチニチ).
void ReadNumberRun(QString raw, const QString &counter, bool *counterRead, Output *out,
                   bool dayCount = false)
{
    *counterRead = false;
    raw.replace(u'，', u',');
    raw.replace(u'．', u'.');
    const qsizetype point = raw.indexOf(u'.');
    QString whole = point < 0 ? raw : raw.left(point);
    const QString fraction = point < 0 ? QString() : raw.mid(point + 1);
    const QStringList groups = whole.split(u',');
    bool thousands = groups.size() > 1 && !groups.front().isEmpty();
    for (qsizetype g = 1; g < groups.size(); ++g)
        thousands = thousands && groups[g].size() == 3;
    if (groups.size() > 1 && !thousands) {
        // Not a number with separators: the parts one after another.
        for (const QString &part : groups) {
            ReadNumberRun(part, QString(), counterRead, out);
            out->pause(u'、');
        }
        return;
    }
    whole.remove(u',');
    if (fraction.contains(u'.') || fraction.contains(u',')) {
        out->kana(DigitsOneByOne(raw));
        return;
    }
    const NumberText n = ParseNumber(whole);
    if (n.digitByDigit) {
        out->kana(DigitsOneByOne(whole));
    } else if (!fraction.isEmpty()) {
        out->kana(ReadInteger(n.value) + QStringLiteral("テン") + DigitsOneByOne(fraction));
    } else {
        out->kana(ReadCountedAs(n.value, counter, dayCount, counterRead));
    }
}

// What a punctuation mark or symbol does: a pause, or nothing.
QChar PauseFor(QChar c)
{
    switch (c.unicode()) {
    case u'、':
    case u',':
    case u'，':
    case u'・':
    case u';':
    case u':':
    case u'(':
    case u'（': // 新町（東）: a breath before the bracket, none after
        return u'、';
    case u'。':
    case u'.':
    case u'．':
    case u'!':
    case u'！':
    case u'?':
    case u'？':
        return u'。';
    default:
        return QChar();
    }
}

bool IsKatakanaWord(const QString &s)
{
    for (QChar c : s) {
        if (c < QChar(0x30A0) || c > QChar(0x30FF))
            return false;
    }
    return !s.isEmpty();
}

// Character by character for a part no dictionary entry reads. Letters nothing can read
// are reported; signs without a reading are silent.
void ReadUnknown(const QString &surface, Output *out, QStringList *unreadable)
{
    QString bad;
    // Half-width kana and full-width letters come out as the forms read below.
    const QString folded = surface.normalized(QString::NormalizationForm_KC);
    for (QChar c : folded) {
        if (IsKana(c)) {
            out->kana(QString(ToKatakana(c)));
        } else if (const QString name = LetterName(c); !name.isEmpty()) {
            out->kana(name);
        } else if (KanjiDigit(c) >= 0 && c.unicode() < 128) {
            out->kana(Digit(KanjiDigit(c)));
        } else if (c == u'%') {
            out->kana(QStringLiteral("パーセント"));
        } else if (c == u'&') {
            out->kana(QStringLiteral("アンド"));
        } else if (const QChar p = PauseFor(c); !p.isNull()) {
            out->pause(p);
        } else if (!c.isLetter()) {
            // brackets, quotes and signs are silent
        } else {
            bad += c;
            continue;
        }
        if (!bad.isEmpty()) {
            unreadable->append(bad);
            bad.clear();
        }
    }
    if (!bad.isEmpty())
        unreadable->append(bad);
}

QString Pron(const QString &pron)
{
    QString r = pron;
    // The object particle is spoken オ.
    r.replace(u'ヲ', u'オ');
    return r;
}

bool IsDirectionWord(const QString &s)
{
    static const QStringList words = {
        QStringLiteral("前"),     QStringLiteral("後ろ"),   QStringLiteral("奥"),
        QStringLiteral("中"),     QStringLiteral("後"),     QStringLiteral("右"),
        QStringLiteral("左"),     QStringLiteral("上"),     QStringLiteral("下"),
        QStringLiteral("手前"),   QStringLiteral("先"),     QStringLiteral("こちら"),
        QStringLiteral("そちら"), QStringLiteral("あちら"), QStringLiteral("どちら"),
        QStringLiteral("窓側"),   QStringLiteral("通路側")};
    return words.contains(s);
}

// Compatibility kanji become their standard forms; the variants of names that code page
// 932 carries (髙田, 﨑) read as the standard kanji do, which the dictionary knows.
QString Standardised(const QString &text)
{
    static const std::pair<char16_t, char16_t> variants[] = {
        {u'髙', u'高'}, {u'﨑', u'崎'}, {u'德', u'徳'}, {u'濵', u'浜'}, {u'槗', u'橋'}};
    QString t = text.normalized(QString::NormalizationForm_C);
    for (const auto &[from, to] : variants)
        t.replace(QChar(from), QChar(to));
    return t;
}

// 日 after a number, as a date (4月1日 ツイタチ) or a count of days (3日間 ミッカカン): the
// old native forms up to ten, ハツカ, and ヨッカ for every ending in four. dayCount keeps
// one day イチニチ (1日乗車券, 1日間).
QString DayReading(quint64 v, bool dayCount)
{
    static const char16_t *native[] = {nullptr,   u"ツイタチ", u"フツカ", u"ミッカ",
                                       u"ヨッカ", u"イツカ",   u"ムイカ", u"ナノカ",
                                       u"ヨウカ", u"ココノカ", u"トオカ"};
    if (v == 1 && dayCount)
        return QStringLiteral("イチニチ");
    if (v >= 1 && v <= 10)
        return QString::fromUtf16(native[v]);
    if (v == 20)
        return QStringLiteral("ハツカ");
    QString r = ReadInteger(v);
    if (r.endsWith(u"ヨン")) {
        r.chop(2);
        return r + QStringLiteral("ヨッカ");
    }
    ReplaceEnding(&r, u"ナナ", u"シチ");
    ReplaceEnding(&r, u"キュウ", u"ク");
    return r + QStringLiteral("ニチ");
}

// The native counter つ: ヒトツ .. ココノツ; there is no native form past nine.
QString NativeCount(quint64 v)
{
    static const char16_t *native[] = {nullptr,   u"ヒトツ", u"フタツ", u"ミッツ", u"ヨッツ",
                                       u"イツツ", u"ムッツ", u"ナナツ", u"ヤッツ", u"ココノツ"};
    return v >= 1 && v <= 9 ? QString::fromUtf16(native[v]) : QString();
}

QString ReadCountedAs(quint64 value, const QString &counter, bool dayCount, bool *counterRead)
{
    QString r = ReadInteger(value);
    const Counter *c = counter.isEmpty() ? nullptr : FindCounter(counter);
    if (c && c->surface == std::u16string_view(u"つ") && NativeCount(value).isEmpty())
        c = nullptr;
    if (counterRead)
        *counterRead = c != nullptr;
    if (!c)
        return r;
    if (c->surface == std::u16string_view(u"人") && (value == 1 || value == 2))
        return value == 1 ? QStringLiteral("ヒトリ") : QStringLiteral("フタリ");
    if (c->surface == std::u16string_view(u"日"))
        return DayReading(value, dayCount);
    if (c->surface == std::u16string_view(u"日間"))
        return DayReading(value, true) + QStringLiteral("カン");
    if (c->surface == std::u16string_view(u"つ"))
        return NativeCount(value);
    ReplaceEnding(&r, u"ヨン", c->four);
    ReplaceEnding(&r, u"ナナ", c->seven);
    ReplaceEnding(&r, u"キュウ", c->nine);
    switch (c->kind) {
    case CounterKind::Plain:
        return r + QString::fromUtf16(c->reading);
    case CounterKind::KRow:
        Geminate(&r, true, true);
        if (c->surface == std::u16string_view(u"階") && r.endsWith(u"サン"))
            return r + QStringLiteral("ガイ");
        return r + QString::fromUtf16(c->reading);
    case CounterKind::SRow:
        Geminate(&r, false, false);
        return r + QString::fromUtf16(c->reading);
    case CounterKind::HRow:
        if (Geminate(&r, true, true))
            return r + QString::fromUtf16(c->afterSmallTsu);
        if (r.endsWith(u"サン"))
            return r + QString::fromUtf16(c->afterSan);
        if (r.endsWith(u'ン'))
            return r + QString::fromUtf16(c->afterN);
        return r + QString::fromUtf16(c->reading);
    }
    return r;
}

} // namespace

QString ReadCounted(quint64 value, const QString &counter, bool *counterRead)
{
    return ReadCountedAs(value, counter, false, counterRead);
}

struct KanaReader::Impl
{
    const sound::MecabLib *lib = nullptr;
    mecab_model_t *model = nullptr;
    mecab_t *tagger = nullptr;
    mecab_lattice_t *lattice = nullptr;
    mutable std::mutex mutex;

    ~Impl()
    {
        if (lattice)
            lib->mecab_lattice_destroy(lattice);
        if (tagger)
            lib->mecab_destroy(tagger);
        if (model)
            lib->mecab_model_destroy(model);
    }

    // The analyser tries every word starting at every character, and an unknown run of one
    // kind (digits) as a word from each of its characters to the run's end: a long run costs
    // the square of its length. Runs of digits are cut before they get that long; the pieces
    // join up again as one number.
    static constexpr qsizetype kLongestDigitRun = 64;

    std::vector<Token> tokens(const QString &text, qint64 *span) const
    {
        std::vector<Token> out;
        qsizetype from = 0, run = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            const bool digit = (c >= u'0' && c <= u'9') || (c >= u'０' && c <= u'９');
            run = digit ? run + 1 : 0;
            if (run > kLongestDigitRun) {
                parse(text.mid(from, i - from), &out, span);
                from = i;
                run = 1;
            }
        }
        parse(text.mid(from), &out, span);
        return out;
    }

    void parse(const QString &text, std::vector<Token> *out, qint64 *span) const
    {
        const QByteArray utf8 = text.toUtf8();
        lib->mecab_lattice_set_sentence2(lattice, utf8.constData(), size_t(utf8.size()));
        if (!lib->mecab_parse_lattice(tagger, lattice))
            return;
        for (qsizetype pos = 0; pos < utf8.size(); ++pos) {
            for (const mecab_node_t *n = lib->mecab_lattice_get_begin_nodes(lattice, size_t(pos));
                 n; n = n->bnext)
                *span += n->length;
        }
        for (const mecab_node_t *n = lib->mecab_lattice_get_bos_node(lattice); n; n = n->next) {
            if (n->stat != MECAB_NOR_NODE && n->stat != MECAB_UNK_NODE)
                continue;
            Token t;
            t.surface = QString::fromUtf8(n->surface, int(n->length));
            t.feature = QString::fromUtf8(n->feature).split(u',');
            t.pron = t.pos(8);
            if (t.pron == u"*")
                t.pron.clear();
            t.spaceBefore = n->rlength > n->length;
            out->push_back(std::move(t));
        }
    }
};

KanaReader::KanaReader(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{}

KanaReader::~KanaReader() = default;

QString KanaReader::DefaultDicDir()
{
    const QStringList candidates = sound::IpaDictionaryDirs();
    for (const QString &dir : candidates) {
        if (QFileInfo::exists(dir + QStringLiteral("/sys.dic")))
            return dir;
    }
    return candidates.front();
}

QString KanaReader::DefaultUserDic()
{
    // Beside the program in a build; in the shared data folder when it is installed.
    const QString dir = QCoreApplication::applicationDirPath();
    const QString beside = sound::BusDictionaryBeside(dir);
    const QString installed = QDir::cleanPath(sound::BusDictionaryInstalled(dir));
    return QFileInfo::exists(beside) || !QFileInfo::exists(installed) ? beside : installed;
}

std::unique_ptr<KanaReader> KanaReader::Create(const QString &dicDir, const QString &userDic,
                                               QString *error)
{
    const QString dir = dicDir.isEmpty() ? DefaultDicDir() : dicDir;
    const QString user = userDic.isEmpty() ? DefaultUserDic() : userDic;
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::unique_ptr<KanaReader>();
    };
    if (!QFileInfo::exists(dir + QStringLiteral("/sys.dic")))
        return fail(QStringLiteral("MeCab dictionary not found: %1").arg(dir));
    if (!QFileInfo(user).isFile())
        return fail(QStringLiteral("user dictionary not found: %1").arg(user));

    // The dictionary's own dicrc stands in for a mecabrc, which need not exist.
    const QByteArray d = QFile::encodeName(dir);
    const QByteArray rc = QFile::encodeName(dir + QStringLiteral("/dicrc"));
    const QByteArray u = QFile::encodeName(user);
    std::array<QByteArray, 7> args = {"perumo", "-d", d, "-r", rc, "-u", u};
    std::array<char *, 7> argv{};
    for (size_t i = 0; i < args.size(); ++i)
        argv[i] = args[i].data();

    QString why;
    const sound::MecabLib *lib = sound::Mecab(&why);
    if (!lib)
        return fail(QStringLiteral("MeCab could not be loaded: %1").arg(why));
    const auto lastError = [lib] { return QString::fromUtf8(lib->mecab_strerror(nullptr)); };
    auto impl = std::make_unique<Impl>();
    impl->lib = lib;
    impl->model = lib->mecab_model_new(int(argv.size()), argv.data());
    if (!impl->model)
        return fail(QStringLiteral("MeCab: %1").arg(lastError()));
    for (const mecab_dictionary_info_t *info = lib->mecab_model_dictionary_info(impl->model); info;
         info = info->next) {
        const QByteArray charset = QByteArray(info->charset).toLower().replace('-', "");
        if (charset != "utf8")
            return fail(QStringLiteral("MeCab dictionary is not UTF-8: %1")
                            .arg(QFile::decodeName(info->filename)));
    }
    impl->tagger = lib->mecab_model_new_tagger(impl->model);
    impl->lattice = lib->mecab_model_new_lattice(impl->model);
    if (!impl->tagger || !impl->lattice)
        return fail(QStringLiteral("MeCab: %1").arg(lastError()));
    return std::unique_ptr<KanaReader>(new KanaReader(std::move(impl)));
}

namespace {

// ¥ and ￥, and the backslash that a yen sign written in code page 932 decodes to.
bool IsYenSign(const QString &s)
{
    return s == u"¥" || s == u"￥" || s == u"\\";
}

// Signs that stand for words.
QString SignReading(const QString &s)
{
    if (s == u"㈱")
        return QStringLiteral("カブシキガイシャ");
    if (s == u"㈲")
        return QStringLiteral("ユウゲンガイシャ");
    return {};
}

// Ⅰ..Ⅻ and ⅰ..ⅻ as the numbers they are; 0 for anything else.
int RomanValue(const QString &s)
{
    if (s.size() != 1)
        return 0;
    const char16_t c = s[0].unicode();
    if (c >= 0x2160 && c <= 0x216B)
        return c - 0x2160 + 1;
    if (c >= 0x2170 && c <= 0x217B)
        return c - 0x2170 + 1;
    return 0;
}

// The value of a run of Arabic digits (half- or full-width) of at most maxLen; -1 otherwise.
int PlainDigits(const QString &s, qsizetype maxLen)
{
    if (s.isEmpty() || s.size() > maxLen)
        return -1;
    int v = 0;
    for (QChar c : s) {
        const bool ascii = c >= u'0' && c <= u'9';
        if (!ascii && !(c >= u'０' && c <= u'９'))
            return -1;
        v = v * 10 + KanjiDigit(c);
    }
    return v;
}

// What follows 1日 when it counts a day instead of naming the first (1日乗車券, 1日中).
bool CountsDays(const QString &next)
{
    static const QStringList words = {QStringLiteral("乗車"), QStringLiteral("乗車券"),
                                      QStringLiteral("券"),   QStringLiteral("中"),
                                      QStringLiteral("目"),   QStringLiteral("分")};
    return words.contains(next);
}

// Consecutive number tokens from i on with no blank between them.
QString NumberTokens(const std::vector<Token> &toks, size_t i, size_t *end)
{
    QString raw;
    while (i < toks.size() && toks[i].isNumber() && (raw.isEmpty() || !toks[i].spaceBefore))
        raw += toks[i++].surface;
    *end = i;
    return raw;
}

// A clock time 9:30 after the hour's digits (tokens up to j): クジサンジュップン. Returns the
// token after the minutes, or 0 when it is no clock time.
size_t ReadClock(const std::vector<Token> &toks, const QString &hour, size_t j, Output *out)
{
    const int h = PlainDigits(hour, 2);
    if (h < 0 || j + 1 >= toks.size() || toks[j].spaceBefore || toks[j + 1].spaceBefore)
        return 0;
    if (toks[j].surface != u":" && toks[j].surface != u"：")
        return 0;
    size_t end = 0;
    const QString minutes = NumberTokens(toks, j + 1, &end);
    const int m = minutes.size() == 2 ? PlainDigits(minutes, 2) : -1;
    if (m < 0 || m > 59)
        return 0;
    out->kana(ReadCounted(quint64(h), QStringLiteral("時")));
    if (m)
        out->kana(ReadCounted(quint64(m), QStringLiteral("分")));
    return end;
}

// A reading given in ruby that is kana alone is spoken as written, not parsed again (a
// parse would turn the は of はこだて into ワ).
bool IsKanaReading(const QString &s)
{
    for (QChar c : s) {
        const char16_t u = c.unicode();
        const bool hira = (u >= 0x3041 && u <= 0x3096) || u == 0x309D || u == 0x309E;
        const bool kata = (u >= 0x30A1 && u <= 0x30FA) || (u >= 0x30FC && u <= 0x30FE);
        if (!hira && !kata)
            return false;
    }
    return !s.isEmpty();
}

void ReadTokens(const std::vector<Token> &toks, Output &out, QStringList *unreadable)
{
    bool yen = false;
    for (size_t i = 0; i < toks.size(); ++i) {
        const Token &t = toks[i];
        out.begin(int(i));
        if (t.spaceBefore)
            out.pause(u'、');

        // ¥200: the amount, then エン.
        if (IsYenSign(t.surface) && i + 1 < toks.size() && toks[i + 1].isNumber() &&
            !toks[i + 1].spaceBefore) {
            yen = true;
            continue;
        }
        if (const QString sign = SignReading(t.surface); !sign.isEmpty()) {
            out.kana(sign);
            continue;
        }
        if (const int roman = RomanValue(t.surface)) {
            const QString counter =
                i + 1 < toks.size() && !toks[i + 1].spaceBefore ? toks[i + 1].surface : QString();
            bool counterRead = false;
            out.kana(ReadCounted(quint64(roman), counter, &counterRead));
            if (counterRead)
                ++i;
            continue;
        }

        if (t.isNumber()) {
            // One number may come in several tokens: 1 2, 百 八 十, 1 , 000, 2 . 5.
            QString raw = t.surface;
            size_t j = i + 1;
            while (j < toks.size() && !toks[j].spaceBefore) {
                if (toks[j].isNumber()) {
                    raw += toks[j++].surface;
                    continue;
                }
                if (j + 1 < toks.size() && IsNumberSeparator(toks[j].surface) &&
                    toks[j + 1].isNumber() && !toks[j + 1].spaceBefore) {
                    raw += toks[j].surface + toks[j + 1].surface;
                    j += 2;
                    continue;
                }
                break;
            }
            if (yen) {
                yen = false;
                bool counterRead = false;
                ReadNumberRun(raw, QStringLiteral("円"), &counterRead, &out);
                if (!counterRead)
                    out.kana(QStringLiteral("エン"));
                i = j - 1;
                continue;
            }
            if (const size_t end = ReadClock(toks, raw, j, &out)) {
                i = end - 1;
                continue;
            }
            const QString counter =
                j < toks.size() && !toks[j].spaceBefore ? toks[j].surface : QString();
            // 1日 counts a day before a number (1日3便) or a word like 乗車券, unless a
            // month names it (4月1日10時, 毎月1日).
            const bool afterMonth = i > 0 && toks[i - 1].surface.endsWith(u'月');
            const bool dayCount = counter == u"日" && !afterMonth && j + 1 < toks.size() &&
                                  !toks[j + 1].spaceBefore &&
                                  (toks[j + 1].isNumber() || CountsDays(toks[j + 1].surface));
            bool counterRead = false;
            ReadNumberRun(raw, counter, &counterRead, &out, dayCount);
            if (counterRead)
                ++j;
            i = j - 1;
            continue;
        }
        if (t.pos(0) == u"記号" && t.surface.trimmed().isEmpty()) {
            out.pause(u'、');
            continue;
        }
        if (t.pos(0) == u"記号") {
            // Signs with a reading of their own (＋, Ω) say it; the others are silent.
            if (IsKatakanaWord(t.pron) && PauseFor(t.surface[0]).isNull()) {
                out.kana(t.pron);
                continue;
            }
            // Characters the dictionary does not know at all (Hangul, emoji) land here too.
            if (t.pron.isEmpty()) {
                ReadUnknown(t.surface, &out, unreadable);
                continue;
            }
            for (QChar c : t.surface) {
                if (const QChar p = PauseFor(c); !p.isNull())
                    out.pause(p);
            }
            continue;
        }

        if (t.pron.isEmpty()) {
            ReadUnknown(t.surface, &out, unreadable);
            continue;
        }

        // 方 after の or な is a person (お降りの方) unless it points somewhere (奥の方へ).
        if (t.surface == u"方" && t.pos(1) == u"非自立") {
            const bool towards = (i + 1 < toks.size() && toks[i + 1].surface == u"へ") ||
                                 (i >= 2 && IsDirectionWord(toks[i - 2].surface));
            out.kana(towards ? QStringLiteral("ホー") : QStringLiteral("カタ"));
            continue;
        }
        out.kana(Pron(t.pron));
        out.fromDictionary();
    }
    out.endPart(toks);
}

} // namespace

KanaReader::Reading KanaReader::Read(const QString &text) const
{
    Reading result;
    Output out;
    auto readText = [&](const QString &part) {
        std::vector<Token> toks;
        {
            std::lock_guard lock(m_impl->mutex);
            toks = m_impl->tokens(Standardised(part), &result.analysedSpan);
        }
        ReadTokens(toks, out, &result.unreadable);
    };
    // A reading given in the text (｜絵鞆2丁目《えともにちょうめ》) is spoken for its base.
    for (const codec::ruby::Span &span : codec::ruby::Parse(text)) {
        if (!span.annotated || span.reading.isEmpty()) {
            readText(span.base);
            continue;
        }
        const QString reading = span.reading.normalized(QString::NormalizationForm_KC);
        if (!IsKanaReading(reading)) {
            readText(reading);
            continue;
        }
        QString kana;
        for (QChar c : reading)
            kana += ToKatakana(c);
        out.begin(span.base);
        out.kana(kana);
    }
    result.kana = out.text();
    result.pieces = out.pieces();
    return result;
}

} // namespace sound
