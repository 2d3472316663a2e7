#pragma once
// Where the reading's and the voice's dictionaries are looked for when the settings name
// none, in the order tried: Debian's places first, then other usual ones.

#include <QString>
#include <QStringList>

namespace sound {

// The UTF-8 IPA dictionary the kana reader reads with (a folder holding sys.dic).
inline QStringList IpaDictionaryDirs()
{
    return {QStringLiteral("/var/lib/mecab/dic/ipadic-utf8"),
            QStringLiteral("/usr/lib/x86_64-linux-gnu/mecab/dic/ipadic-utf8"),
            QStringLiteral("/usr/lib/mecab/dic/ipadic-utf8"),
            QStringLiteral("/usr/local/lib/mecab/dic/ipadic-utf8"),
            QStringLiteral("/usr/share/mecab/dic/ipadic-utf8")};
}

// Open JTalk's own dictionary (a folder holding sys.dic).
inline QStringList OpenJTalkDictionaryDirs()
{
    return {QStringLiteral("/var/lib/mecab/dic/open-jtalk/naist-jdic"),
            QStringLiteral("/usr/share/open-jtalk/dic")};
}

// Open JTalk's voice.
inline QStringList OpenJTalkVoiceFiles()
{
    return {QStringLiteral(
        "/usr/share/hts-voice/nitech-jp-atr503-m001/nitech_jp_atr503_m001.htsvoice")};
}

// Our compiled dictionary of bus vocabulary, relative to the program's folder: beside it in
// a build, in the shared data folder when installed.
inline QString BusDictionaryBeside(const QString &programDir)
{
    return programDir + QStringLiteral("/perumo-bus.dic");
}
inline QString BusDictionaryInstalled(const QString &programDir)
{
    return programDir + QStringLiteral("/../share/perumo/perumo-bus.dic");
}

} // namespace sound
