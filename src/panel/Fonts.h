#pragma once
// The faces the displays ask for by name, mapped onto fonts that exist here.

#include <QString>

namespace panel {

// Registers the bundled digit fonts and the substitutions for the Japanese system faces,
// and returns once they are in place. Safe to call more than once, from the GUI thread.
void InstallPanelFonts();

// Puts the substitutions in place and starts registering the digit fonts on a thread of its
// own, returning at once: registering them is the first use of the font configuration,
// whose reading is the bulk of start-up, and it can run on the other core while the
// windows are made. Needs the application object. Whoever starts it calls
// InstallPanelFonts() before anything is shown and before the application object goes;
// a digit cell calls it before its first drawing.
void StartInstallingPanelFonts();

// Starts reading the system's font configuration on a thread of its own, before the
// application object exists; the registration above waits for it. At the very start of
// the program, once.
void StartReadingFontConfiguration();

// The family that stands in for one of the Japanese system faces ("ＭＳ ゴシック", "ＭＳ 明朝",
// "ＭＳ Ｐゴシック", "カナリエ数字平体"), its IPA font, which falls back to Noto CJK where it is
// not installed; any other face as it is. Fonts are made with this name rather than the
// face's: the font database would otherwise search every installed font for the missing
// face before taking the substitute, at every new font, which costs more than the rest of
// start-up's text together.
QString SystemFace(const QString &face);

} // namespace panel
