#include "Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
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
    // Kept for fonts made with a face's own name (a ticket plug-in's, say).
    for (const FaceStandIns &s : kStandIns)
        QFont::insertSubstitutions(
            QString::fromUtf16(s.face),
            {QString::fromLatin1(s.families[0]), QString::fromLatin1(s.families[1])});
}

QString SystemFace(const QString &face)
{
    static QHash<QString, QString> resolved;
    const auto known = resolved.constFind(face);
    if (known != resolved.constEnd())
        return *known;
    QString family = face;
    for (const FaceStandIns &s : kStandIns) {
        if (face != QString::fromUtf16(s.face))
            continue;
        for (const char *candidate : s.families) {
            if (QFontDatabase::hasFamily(QString::fromLatin1(candidate))) {
                family = QString::fromLatin1(candidate);
                break;
            }
        }
    }
    resolved.insert(face, family);
    return family;
}
