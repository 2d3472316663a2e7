#include "LcdSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#include "codec/FileNames.h"

namespace lcd {
namespace {

constexpr const char *kLanguageKeys[kLanguages] = {"Kanji", "Hiragana", "English", "Chinese",
                                                   "Korean"};
constexpr const char *kThemes[] = {"White", "Black", "Night"};

QString key(const char *group, const char *name)
{
    return QLatin1StringView(group) + u'/' + QLatin1StringView(name);
}

} // namespace

QString DefaultSettingsPath()
{
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return codec::JoinFolder(codec::AppSettingsFolder(), base + QStringLiteral(".display.ini"));
}

LcdSettings LoadSettings(const QString &path)
{
    LcdSettings r;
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
    const QVariant position = s.value(key("Lcd", "Position"));
    if (position.canConvert<QPoint>() && position.typeId() == QMetaType::QPoint) {
        r.lcdPlaced = true;
        r.lcdPosition = position.toPoint();
    }
    return r;
}

bool SaveSettings(const LcdSettings &settings, const QString &path)
{
    QSettings s(path, QSettings::IniFormat);
    // QSettings writes through a temporary file renamed over the old one; never in place.
    s.setAtomicSyncRequired(true);
    s.setValue(key("Display", "Style"),
               settings.style == DisplayStyle::Lcd ? QStringLiteral("LCD") : QStringLiteral("LED"));
    s.setValue(key("Display", "Zoom"), settings.zoom);
    for (int l = 0; l < kLanguages; ++l)
        s.setValue(key("Lcd", kLanguageKeys[l]), settings.languages[size_t(l)]);
    s.setValue(key("Lcd", "IntervalMs"), settings.intervalMs);
    s.setValue(key("Lcd", "Theme"), QLatin1StringView(kThemes[int(settings.theme)]));
    s.setValue(key("Lcd", "NightFollowsBacklight"), settings.nightFollowsBacklight);
    s.setValue(key("Lcd", "ShowNotice"), settings.showNotice);
    s.setValue(key("Lcd", "Notice"), settings.notice);
    s.setValue(key("Lcd", "StopChime"), settings.stopChime);
    if (settings.lcdPlaced)
        s.setValue(key("Lcd", "Position"), settings.lcdPosition);
    else
        s.remove(key("Lcd", "Position"));
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace lcd
