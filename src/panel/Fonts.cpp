#include "Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <QtDebug>

namespace {

// Each system face and its stand-ins, the first installed one taken.
struct FaceStandIns
{
    const char16_t *face;
    const char *families[2];
};
constexpr FaceStandIns kStandIns[] = {
    {u"ＭＳ ゴシック", {"IPAGothic", "Noto Sans CJK JP"}},
    {u"ＭＳ 明朝", {"IPAMincho", "Noto Serif CJK JP"}},
    {u"ＭＳ Ｐゴシック", {"IPAPGothic", "Noto Sans CJK JP"}},
    {u"カナリエ数字平体", {"IPAGothic", "Noto Sans CJK JP"}},
};

} // namespace

static void InstallDigitFonts()
{
    // The panel library is static: without this the linker drops the unreferenced fonts.
    Q_INIT_RESOURCE(digitfonts);
    static const char *const faces[] = {"M_DegitA", "M_DegitB", "M_DegitC"};
    for (const char *face : faces) {
        const QString family = QString::fromLatin1(face);
        const int id =
            QFontDatabase::addApplicationFont(QStringLiteral(":/digitfonts/%1.ttf").arg(family));
        // A missing face would silently fall back to some proportional font; say so where
        // a developer will see it.
        if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(family))
            qWarning("digit font %s could not be registered", face);
    }
}

void InstallPanelFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    InstallDigitFonts();
    // Kept for fonts made with a face's own name (a ticket plug-in's, say); the second
    // stand-in also backs the first, for machines that lack it.
    for (const FaceStandIns &s : kStandIns) {
        const QString first = QString::fromLatin1(s.families[0]);
        const QString second = QString::fromLatin1(s.families[1]);
        QFont::insertSubstitutions(QString::fromUtf16(s.face), {first, second});
        QFont::insertSubstitution(first, second);
    }
}

QString SystemFace(const QString &face)
{
    for (const FaceStandIns &s : kStandIns) {
        if (face == QString::fromUtf16(s.face))
            return QString::fromLatin1(s.families[0]);
    }
    return face;
}
