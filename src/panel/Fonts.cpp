#include "Fonts.h"

#include <QFont>
#include <QStringList>

void InstallPanelFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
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
