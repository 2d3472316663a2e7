#pragma once
// The faces the displays ask for by name, mapped onto fonts that exist here.

#include <QString>

// Registers the bundled digit fonts and the substitutions for the Japanese system faces.
// Safe to call more than once.
void InstallPanelFonts();

// The family that stands in for one of the Japanese system faces ("ＭＳ ゴシック", "ＭＳ 明朝",
// "ＭＳ Ｐゴシック", "カナリエ数字平体"), its IPA font, which falls back to Noto CJK where it is
// not installed; any other face as it is. Fonts are made with this name rather than the
// face's: the font database would otherwise search every installed font for the missing
// face before taking the substitute, at every new font, which costs more than the rest of
// start-up's text together.
QString SystemFace(const QString &face);
