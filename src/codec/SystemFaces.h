#pragma once
// The Japanese system faces that settings and plug-ins name, and the fonts that stand in for
// them here: fonts ask for the first, the second stands behind it (and behind the first on a
// machine that lacks it).

#include <QString>
#include <QStringList>
#include <QStringView>

namespace codec {

struct FaceStandIns
{
    const char16_t *face;
    const char *families[2];
};

inline constexpr FaceStandIns kFaceStandIns[] = {
    {u"ＭＳ ゴシック", {"IPAGothic", "Noto Sans CJK JP"}},
    {u"ＭＳ 明朝", {"IPAMincho", "Noto Serif CJK JP"}},
    {u"ＭＳ Ｐゴシック", {"IPAPGothic", "Noto Sans CJK JP"}},
    {u"カナリエ数字平体", {"IPAGothic", "Noto Sans CJK JP"}},
};

// The face and its stand-ins, in the order to try them; the face alone when it has none.
inline QStringList FaceAndStandIns(QStringView face)
{
    for (const FaceStandIns &s : kFaceStandIns) {
        if (face == QStringView(s.face))
            return {face.toString(), QString::fromLatin1(s.families[0]),
                    QString::fromLatin1(s.families[1])};
    }
    return {face.toString()};
}

} // namespace codec
