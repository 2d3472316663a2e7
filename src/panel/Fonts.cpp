#include "Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <QtDebug>

static void InstallDigitFonts()
{
    // The panel library is static: without this the linker drops the unreferenced fonts.
    Q_INIT_RESOURCE(digitfonts);
    static const char *const faces[] = {"M_DegitA", "M_DegitB", "M_DegitC"};
    for (const char *face : faces) {
        const QString family = QString::fromLatin1(face);
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/digitfonts/%1.ttf")
                                                             .arg(family));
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
    const QString gothic = QStringLiteral("IPAGothic");
    const QString mincho = QStringLiteral("IPAMincho");
    const QString pgothic = QStringLiteral("IPAPGothic");
    const QString notoSans = QStringLiteral("Noto Sans CJK JP");
    const QString notoSerif = QStringLiteral("Noto Serif CJK JP");
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"), {gothic, notoSans});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ 明朝"), {mincho, notoSerif});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), {pgothic, notoSans});
    QFont::insertSubstitutions(QStringLiteral("カナリエ数字平体"), {gothic, notoSans});
}
