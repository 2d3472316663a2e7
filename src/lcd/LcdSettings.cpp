#include "LcdSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include "codec/FileNames.h"
#include "codec/SafeFile.h"

#include <cctype>

namespace lcd {
namespace {

constexpr const char *kLanguageKeys[kLanguages] = {"Kanji", "Hiragana", "English", "Chinese",
                                                   "Korean"};
constexpr const char *kThemes[] = {"White", "Black", "Night"};
constexpr const char *kNumberings[] = {"Panel", "NoTicketFirst", "FromZero"};
constexpr const char *kSixNines[] = {"Plain", "Underline", "Kanji", "SkipNine"};

template<class E, size_t N> E named(const QString &text, const char *const (&names)[N], E fallback)
{
    for (size_t i = 0; i < N; ++i) {
        if (text == QLatin1StringView(names[i]))
            return E(i);
    }
    return fallback;
}

QString key(const char *group, const char *name)
{
    return QLatin1StringView(group) + u'/' + QLatin1StringView(name);
}

// A text value as QSettings reads it back whole: quoted (commas stay in the text), a leading
// @ doubled, backslash escapes for quotes, backslashes and control characters.
QByteArray iniText(const QString &text)
{
    QByteArray out = "\"";
    if (text.startsWith(u'@'))
        out += '@';
    const QByteArray utf8 = text.toUtf8();
    bool afterHex = false; // a hex escape runs on over hex digits: escape them too
    for (const char c : utf8) {
        const bool control = uchar(c) < 0x20 || c == 0x7F;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (control || (afterHex && std::isxdigit(uchar(c)))) {
            out += "\\x" + QByteArray::number(uchar(c), 16);
            afterHex = true;
            continue;
        } else {
            out += c;
        }
        afterHex = false;
    }
    return out + '"';
}

} // namespace

QString DefaultSettingsPath()
{
    return codec::OwnSettingsPath(QStringLiteral(".display.ini"));
}

LcdSettings LoadSettings(const QString &path)
{
    LcdSettings r;
    // QSettings reads the file itself: a FIFO or a device in its place would hold it up, or
    // be read without end. Such a file gives the defaults, as a missing one does.
    constexpr qint64 kMaxBytes = 1024 * 1024;
    if (codec::CheckRegularFile(path, kMaxBytes))
        return r;
    const QSettings s(path, QSettings::IniFormat);
    const QString style = s.value(key("Display", "Style")).toString();
    if (style == u"LCD")
        r.style = DisplayStyle::Lcd;
    bool ok = false;
    const int zoom = s.value(key("Display", "Zoom"), r.zoom).toInt(&ok);
    if (ok && zoom >= 1 && zoom <= 4)
        r.zoom = zoom;
    for (int l = 0; l < kLanguages; ++l) {
        const QVariant v = s.value(key("Lcd", kLanguageKeys[l]));
        if (v.isValid())
            r.languages[size_t(l)] = v.toBool();
    }
    const int interval = s.value(key("Lcd", "IntervalMs"), r.intervalMs).toInt(&ok);
    if (ok && interval >= 1000 && interval <= 20000)
        r.intervalMs = interval;
    const QString theme = s.value(key("Lcd", "Theme")).toString();
    for (int t = 0; t < 3; ++t) {
        if (theme == QLatin1StringView(kThemes[t]))
            r.theme = Theme(t);
    }
    r.nightFollowsBacklight = s.value(key("Lcd", "NightFollowsBacklight"), false).toBool();
    r.showNotice = s.value(key("Lcd", "ShowNotice"), false).toBool();
    r.notice = s.value(key("Lcd", "Notice")).toString();
    r.stopChime = s.value(key("Lcd", "StopChime"), r.stopChime).toString();
    r.ledBitmapFace = s.value(key("Led", "StopNameFace")).toString() == u"Bitmap16";
    const int pages = s.value(key("Lcd", "PageIntervalMs"), r.pageIntervalMs).toInt(&ok);
    if (ok && pages >= 2000 && pages <= 30000)
        r.pageIntervalMs = pages;
    r.childRow = s.value(key("Lcd", "ChildRow"), false).toBool();
    r.numbering = named(s.value(key("Lcd", "Numbering")).toString(), kNumberings, r.numbering);
    r.sixNine = named(s.value(key("Lcd", "SixNine")).toString(), kSixNines, r.sixNine);
    r.shortForm = s.value(key("Lcd", "ShortForm"), false).toBool();
    const QSettings &routes = s;
    for (const QString &k : routes.allKeys()) {
        if (!k.startsWith(u"RouteLanguages/"))
            continue;
        const QList<int> order = ParseLanguageCodes(routes.value(k).toStringList().join(u','));
        const QString route = k.mid(int(sizeof "RouteLanguages/") - 1);
        if (!order.isEmpty() && !route.isEmpty())
            r.routeLanguages.insert(route, order);
    }
    const QVariant position = s.value(key("Lcd", "Position"));
    if (position.canConvert<QPoint>() && position.typeId() == QMetaType::QPoint) {
        r.lcdPlaced = true;
        r.lcdPosition = position.toPoint();
    }
    return r;
}

QString SaveSettings(const LcdSettings &settings, const QString &path)
{
    // Written by hand in the form QSettings reads, so that the bytes go through the checked
    // writer: QSettings's own write does not report a flush that a full disk cut short.
    QByteArray ini = "[Display]\r\n";
    const auto put = [&ini](const char *name, const QByteArray &value) {
        ini += QByteArray(name) + '=' + value + "\r\n";
    };
    const auto flag = [](bool on) { return on ? QByteArray("true") : QByteArray("false"); };
    put("Style", settings.style == DisplayStyle::Lcd ? "LCD" : "LED");
    put("Zoom", QByteArray::number(settings.zoom));
    ini += "\r\n[Lcd]\r\n";
    for (int l = 0; l < kLanguages; ++l)
        put(kLanguageKeys[l], flag(settings.languages[size_t(l)]));
    put("IntervalMs", QByteArray::number(settings.intervalMs));
    put("Theme", kThemes[int(settings.theme)]);
    put("NightFollowsBacklight", flag(settings.nightFollowsBacklight));
    put("ShowNotice", flag(settings.showNotice));
    put("Notice", iniText(settings.notice));
    put("StopChime", iniText(settings.stopChime));
    put("PageIntervalMs", QByteArray::number(settings.pageIntervalMs));
    put("ChildRow", flag(settings.childRow));
    put("Numbering", kNumberings[int(settings.numbering)]);
    put("SixNine", kSixNines[int(settings.sixNine)]);
    put("ShortForm", flag(settings.shortForm));
    if (settings.lcdPlaced)
        put("Position", "@Point(" + QByteArray::number(settings.lcdPosition.x()) + ' ' +
                            QByteArray::number(settings.lcdPosition.y()) + ')');
    if (!settings.routeLanguages.isEmpty()) {
        ini += "\r\n[RouteLanguages]\r\n";
        for (auto it = settings.routeLanguages.begin(); it != settings.routeLanguages.end(); ++it) {
            // A key is a route's file number; anything else would need the INI's escapes.
            static const QRegularExpression kPlain(QStringLiteral("^[A-Za-z0-9_]+$"));
            if (!kPlain.match(it.key()).hasMatch())
                continue;
            QStringList codes;
            for (int l : it.value())
                codes.append(LanguageCode(l));
            // Quoted: a bare list with commas would read back as a list of its own.
            ini += it.key().toLatin1() + "=\"" + codes.join(u',').toLatin1() + "\"\r\n";
        }
    }
    ini += "\r\n[Led]\r\n";
    put("StopNameFace", settings.ledBitmapFace ? "Bitmap16" : "Outline");
    if (const auto e = codec::WriteFileAtomically(path, ini))
        return e->text();
    return {};
}

} // namespace lcd
